#include <gtest/gtest.h>

#include <vector>

#include "game/platform/record_upload.h"

// The upload back-off: the first failure waits the first delay, each further one twice as long,
// never longer than the ceiling.
TEST(RecordUploadTest, TheRetryDelayStartsAtTheFirstDelayDoublesAndStopsAtTheCeiling) {
  struct Case {
    double current, first, max, expected;
  };
  const Case cases[] = {
      {0, 2, 60, 2},      // no retry yet
      {-1, 2, 60, 2},     // a reset below zero also starts over
      {2, 2, 60, 4},      // doubles
      {4, 2, 60, 8},
      {16, 2, 60, 32},
      {32, 2, 60, 60},    // doubling would pass the ceiling
      {60, 2, 60, 60},    // stays there
      {0.05, 0.05, 0.1, 0.1},
      {3, 2, 60, 6},      // doubles what it was given, not a power of the first delay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "current " << c.current << ", first " << c.first << ", max " << c.max);
    EXPECT_DOUBLE_EQ(NextRetryDelay(c.current, c.first, c.max), c.expected);
  }

  std::vector<double> seen;
  double delay = 0;
  for (int i = 0; i < 8; ++i) seen.push_back(delay = NextRetryDelay(delay, 1, 30));
  EXPECT_EQ(seen, (std::vector<double>{1, 2, 4, 8, 16, 30, 30, 30}));
}
