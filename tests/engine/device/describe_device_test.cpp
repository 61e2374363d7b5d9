#include "engine/device/describe_device.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "device_fixture.h"
#include "engine/device/android_bridge.h"

namespace {

using nlohmann::json;

TEST(DescribeDevice, PhoneValuesAndFailingCalls) {
  json doc = fw::testing::FixturePhone();
  // One field throws while the rest answer, so the lines expected after it show that a failing
  // call does not cut the report short.
  doc["android"]["fail"] = {{"android.os.Build$VERSION.SDK_INT", "java.lang.NoSuchFieldError"}};
  // No time passes in this test, so the report must still give 900 MB as the current availMem and
  // list the 380 MB step only as script.
  doc["script"] = json::array({{{"at", 60}, {"availMemMB", 380}}});
  fw::testing::TestContext ctx;
  auto device = fw::testing::AddPhone(ctx, doc);
  std::string text = fw::DescribeDevice(*device.info, *device.bridge);
  for (const char* line : {
           "platform: Android\n",
           "systemMemoryMB: 2048\n",
           "graphicsDeviceName: Mali-G52 MC2\n",
           "screen: 720 x 1600 px\n",
           "android.os.Build$VERSION.SDK_INT: <throws java.lang.NoSuchFieldError: ",
           "android.os.Build.HARDWARE: mt6768\n",
           "android.opengl.GLES20.glGetString(GL_RENDERER): Mali-G52 MC2\n",
           "android.opengl.GLES20.glGetString(GL_VERSION): null\n",
           "java.lang.Runtime.maxMemory: 268435456 (256 MB)\n",
           "ActivityManager$MemoryInfo.availMem: 943718400 (900 MB)\n",
           "ActivityManager$MemoryInfo.lowMemory: false\n",
           "/proc/cpuinfo:\n    processor\t: 0\n",
           "script: at 60 s: availMem 380 MB\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n--- in ---\n" << text;
  // The report reads Java objects along the way; a count above zero means it left a handle behind.
  EXPECT_EQ(device.bridge->liveHandles(), 0u);
}

TEST(DescribeDevice, DesktopSaysThereIsNoAndroid) {
  fw::testing::TestContext ctx;
  auto device = fw::AddDeviceSystems(ctx.engine(), std::nullopt);
  std::string text = fw::DescribeDevice(*device.info, *device.bridge);
  EXPECT_NE(text.find("platform: desktop\n"), std::string::npos) << text;
  EXPECT_NE(text.find("android: not available (java.lang.UnsupportedOperationException"), std::string::npos) << text;
  EXPECT_NE(text.find("graphicsApi: Null\n"), std::string::npos) << text;
  // What the desktop answers itself: a current level, and no GL renderer without one.
  EXPECT_NE(text.find("android.os.Build$VERSION.SDK_INT: 34\n"), std::string::npos) << text;
  EXPECT_NE(text.find("android.opengl.GLES20.glGetString(GL_RENDERER): null\n"), std::string::npos) << text;
  EXPECT_EQ(device.bridge->liveHandles(), 0u);
}

TEST(DescribeDevice, AppPrintsTheProfiledPhoneAndExits) {
  std::string command = std::string(FW_APP_PATH) + " --headless --device-profile phone_2gb_blacklisted_chipset" +
                        " --print-device --offline --state-dir " + FW_TEST_BINARY_DIR + "/print_device_state --data-dir " +
                        FW_TEST_BINARY_DIR + "/print_device_data 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  int status = pclose(pipe);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("android.os.Build$VERSION.SDK_INT: 28\n"), std::string::npos) << out;
  EXPECT_NE(out.find("android.os.Build.BOARD: Qualcomm SDM439\n"), std::string::npos) << out;
  // The classifier's verdict and the chain it would run, from the boot scene's classifier.
  EXPECT_NE(out.find("[QUALITY KILLER] IsLowRam True | IsBlackList True | IsLowMemory False | IsLowSDK True || "
                     "IsLowProcessorCount False\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("chain:  4 runs: solver iterations 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("chain: 11 runs: 30 fps\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("frames "), std::string::npos) << "the game ran instead of exiting";
}

}  // namespace
