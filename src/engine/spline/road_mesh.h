#pragma once
#include "engine/graphics/mesh_data.h"

namespace fw {

class SplineComputer;

/// Extrudes a road along a spline into plain mesh data (world space, the spline's space of
/// evaluation).
///
/// The road is a flat strip `width` wide (times the spline's point size), centred on the spline
/// and lying in the spline frame's right/up plane, cut into `segments` pieces of equal length.
/// Optional parts: inner side walls `wallHeight` high, and a slab `thickness` deep under the
/// road (underside and outer sides; the outer sides also cover the walls' backs). Every part is
/// a strip of its own with hard edges.
///
/// uv: u runs 0..1 across each strip (left to right on the road), v is the distance along the
/// spline divided by `textureLength`, so textures tile in world units.
/// Winding: for every triangle (a, b, c), cross(b - a, c - a) points along the vertex normals.
class RoadMesh {
 public:
  struct Settings {
    float width = 8.0f;          ///< world units
    int segments = 64;           ///< pieces along the spline, >= 1
    float wallHeight = 0.0f;     ///< 0: no walls
    float thickness = 0.0f;      ///< 0: a single top surface
    float textureLength = 1.0f;  ///< world units per texture repeat along the road
  };

  /// Empty data (and a warning naming the spline) for a spline of fewer than two points.
  static MeshData Build(const SplineComputer& spline, const Settings& settings);
};

}  // namespace fw
