// Static state registered for reset is back at its start whenever an engine is constructed.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/run_statics.h"

namespace {

int g_visits = 0;
FW_RESET_WITH_EACH_ENGINE([] { g_visits = 0; });

TEST(RunStatics, EachNewEngineStartsFromTheRegisteredStartValues) {
  g_visits = 3;
  {
    fw::Engine first;
    EXPECT_EQ(g_visits, 0);
    g_visits = 5;  // what a run leaves behind
  }
  EXPECT_EQ(g_visits, 5) << "an engine ending resets nothing: only the next one starting does";
  fw::Engine second;
  EXPECT_EQ(g_visits, 0);
}

}  // namespace
