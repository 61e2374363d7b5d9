#include <gtest/gtest.h>

#include "engine/platform/window.h"

namespace {

// A remembered phone-shaped window on a smaller desktop once opened 796 pixels above the screen.
TEST(WindowPlacement, FitsARememberedSizeAndNeverPlacesTheTitleBarAboveTheScreen) {
  struct Case {
    int width, height;
    bool fit;
    fw::WindowPlacement want;
  };
  const Case cases[] = {
      {1280, 720, true, {0, 0, 1280, 720}},     // exactly the area
      {800, 600, true, {240, 60, 800, 600}},    // centred
      {1080, 2400, true, {478, 0, 324, 720}},   // too tall: scaled down, shape kept, centred
      {2560, 720, true, {0, 180, 1280, 360}},   // too wide
      {1080, 2400, false, {100, 0, 1080, 2400}},  // asked for: kept, top at the screen's top
      {3000, 400, false, {0, 160, 3000, 400}},
      {10, 10, true, {608, 328, 64, 64}},       // the smallest window
  };
  for (const Case& c : cases) {
    fw::WindowPlacement p = fw::PlaceWindow(c.width, c.height, 0, 0, 1280, 720, c.fit);
    EXPECT_EQ(p.x, c.want.x) << c.width << "x" << c.height << " fit " << c.fit;
    EXPECT_EQ(p.y, c.want.y) << c.width << "x" << c.height << " fit " << c.fit;
    EXPECT_EQ(p.width, c.want.width) << c.width << "x" << c.height << " fit " << c.fit;
    EXPECT_EQ(p.height, c.want.height) << c.width << "x" << c.height << " fit " << c.fit;
  }
  // The usable area may start away from the origin (a panel on top) and may be unknown.
  fw::WindowPlacement offset = fw::PlaceWindow(1080, 2400, 0, 40, 1280, 680, true);
  EXPECT_EQ(offset.y, 40);
  EXPECT_EQ(offset.height, 680);
  fw::WindowPlacement unknown = fw::PlaceWindow(1080, 2400, 0, 0, 0, 0, true);
  EXPECT_EQ(unknown.width, 1080);
  EXPECT_EQ(unknown.height, 2400);
}

}  // namespace
