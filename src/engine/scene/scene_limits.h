#pragma once

namespace fw {

/// How far from the origin a position in a scene file may lie, and how large a scale may be: a
/// float keeps about a centimetre at 100 km, and lengths, areas and bounds built from larger
/// values overflow to infinity. Either fails the load with the file and JSON path.
inline constexpr double kMaxSceneCoordinate = 1e5;
inline constexpr double kMaxSceneScale = 1e4;

}  // namespace fw
