/*
 * Each test describes a device, installs it in a fresh context, spawns the checker there and
 * compares its verdict with the expected one. Phones are built as JSON from one neutral
 * description, with only the fields under test changed, while the last test uses the machine it
 * runs on. The log is checked as well as the answer, and the bridge's handle count shows whether a
 * check gave back what it took.
 */
#include "game/performance/blacklist_device_checker.h"

#include <gtest/gtest.h>

#include "../../engine/device/device_fixture.h"
#include "engine/device/android_bridge.h"
#include "engine/device/system_info.h"

namespace {

using nlohmann::json;

// A phone that matches no list: each case changes what it is about.
json PlainPhone() {
  json doc = fw::testing::FixturePhone();
  doc["graphicsDeviceName"] = "Adreno (TM) 740";
  doc["processorType"] = "ARM64 FP ASIMD AES";
  doc["android"]["glRenderer"] = "Adreno (TM) 740";
  doc["android"]["hardware"] = "qcom";
  doc["android"]["board"] = "kalama";
  doc["android"]["cpuinfo"] = json::array({"processor\t: 0", "CPU part\t: 0xd05"});
  return doc;
}

// The case rules differ by descriptor: "cortex-a53" in lower case is no match for the CPU, while
// "ADRENO 610" in capitals still matches the GPU. A chipset needs its maker in the text, so
// "mt6765" alone stays unlisted.
TEST(BlacklistDeviceChecker, ListsMatchWholeEntriesWithTheirCaseRules) {
  struct Case {
    const char* what;
    json android;  // keys laid over the plain phone's android block
    json device;   // keys laid over its top level
    bool listed;
  } cases[] = {
      {"plain phone", json::object(), json::object(), false},
      {"core named in cpuinfo", {{"cpuinfo", "model name\t: Cortex-A53 r0p4"}}, json::object(), true},
      {"core only in lower case", {{"cpuinfo", "model name\t: cortex-a53 r0p4"}}, json::object(), false},
      {"GPU with a core count", {{"glRenderer", "Mali-G52 MC2"}}, json::object(), true},
      {"GPU in capitals", {{"glRenderer", "ADRENO 610"}}, json::object(), true},
      {"chipset in another case", {{"hardware", "MediaTek MT6765"}, {"board", "x"}}, json::object(), true},
      {"chipset without its maker", {{"hardware", "mt6765"}, {"board", "k65v1_64_bsp"}}, json::object(), false},
      {"software rasteriser", {{"glRenderer", "llvmpipe (LLVM 15.0.6, 256 bits)"}}, json::object(), true},
      {"no cpuinfo: the processor type", {{"cpuinfo", nullptr}}, {{"processorType", "Cortex-A55 x8"}}, true},
      {"no GL renderer: the device name", {{"glRenderer", nullptr}}, {{"graphicsDeviceName", "Mali-G57 MC2"}}, true},
      {"empty GL renderer: the device name", {{"glRenderer", ""}}, {{"graphicsDeviceName", "PowerVR GE8320"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json doc = PlainPhone();
    // update replaces whole keys and keeps a null as a value, so a case can blank cpuinfo or
    // glRenderer and force the fallback to the top-level field.
    doc["android"].update(c.android);
    doc.update(c.device);
    fw::testing::TestContext ctx;
    auto device = fw::testing::AddPhone(ctx, doc);
    auto* checker = ctx.SpawnWith<BlacklistDeviceChecker>("Checker");
    EXPECT_EQ(checker->IsTargetDevice(), c.listed);
    // This line is logged for unlisted devices only, so its presence must be the opposite of the
    // verdict.
    EXPECT_EQ(ctx.log().Contains("Yehi nai ha → CPU: "), !c.listed);
    EXPECT_EQ(device.bridge->liveHandles(), 0u);
  }
}

TEST(BlacklistDeviceChecker, LogsTheThreeDescriptorsAndItsFallBacks) {
  json doc = PlainPhone();
  doc["android"]["cpuinfo"] = "processor\t: 0";
  // The failing Build class leaves the chipset unreadable, which is why both expected lines end in
  // "SoC: Unknown".
  doc["android"]["fail"] = {{"android.os.Build", "java.lang.ClassNotFoundException"}};
  fw::testing::TestContext ctx;
  fw::testing::AddPhone(ctx, doc);
  EXPECT_FALSE(ctx.SpawnWith<BlacklistDeviceChecker>("Checker")->IsTargetDevice());
  EXPECT_TRUE(ctx.log().Contains("Yehi nai ha → CPU: processor\t: 0 | GPU: Adreno (TM) 740 | SoC: Unknown"));

  // The listed phone's line is a warning of the same layout.
  doc["android"]["glRenderer"] = "Mali-G68 MP5";
  // A second context keeps the first phone's log line out of this search.
  fw::testing::TestContext listed;
  fw::testing::AddPhone(listed, doc);
  EXPECT_TRUE(listed.SpawnWith<BlacklistDeviceChecker>("Checker")->IsTargetDevice());
  bool warned = false;
  // The level is compared along with the text, because the same descriptors logged at another
  // level would not satisfy the test.
  for (const fw::LogRecord& r : listed.log().Records())
    if (r.level == fw::LogLevel::Warning && r.message.find("→ CPU: processor\t: 0 | GPU: Mali-G68 MP5 | SoC: Unknown") !=
                                                std::string::npos)
      warned = true;
  EXPECT_TRUE(warned);
}

// The desktop answers the chipset and the SDK level itself, and has no GL renderer headless.
TEST(BlacklistDeviceChecker, DesktopReadsThisMachine) {
  fw::testing::TestContext ctx;
  auto device = fw::AddDeviceSystems(ctx.engine(), std::nullopt);
  EXPECT_FALSE(ctx.SpawnWith<BlacklistDeviceChecker>("Checker")->IsTargetDevice());
  EXPECT_FALSE(ctx.log().Contains("SoC: Unknown"));
  // Only the graphics device changes between the two checks, so the new verdict comes from the GPU
  // name alone.
  device.info->SetGraphicsDevice({"llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa", "OpenGLCore", 0});
  EXPECT_TRUE(ctx.SpawnWith<BlacklistDeviceChecker>("Checker")->IsTargetDevice());
  EXPECT_EQ(device.bridge->liveHandles(), 0u);
}

}  // namespace
