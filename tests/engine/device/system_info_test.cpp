/*
 * Checks what the device layer reports about memory, network, graphics and system files, for
 * phones described by a profile and for the desktop. Each test adds the device systems to a fresh
 * TestContext, runs frames to move the profile's script forward, and reads the result from
 * SystemInfo or through the Java bridge. Bridge calls name no device, so the device systems must
 * be added before Sample runs. Tests with several contexts put each in its own block, so one is
 * destroyed before the next is built.
 */
#include "engine/device/system_info.h"

#include <gtest/gtest.h>

#include "device_fixture.h"
#include "engine/device/android_bridge.h"
#include "engine/device/java_class.h"

namespace {

using fw::JavaClass;
using fw::JavaObject;
using fw::NetworkReachability;
using nlohmann::json;

// A sample the way the memory watchdog takes one: available RAM in MB and the lowMemory flag.
struct MemorySample {
  int64_t availMB;
  bool lowMemory;
  // Comes from the Java runtime, not from the MemoryInfo record, so a script can change it
  // independently of availMB.
  int64_t heapFreeMB;
};

// Walks the same chain of Java calls as Android code: current activity, its activity service, then
// a MemoryInfo record. Byte counts are divided as integers, so a part of a megabyte is dropped.
MemorySample Sample() {
  JavaObject activity = JavaClass(fw::AndroidBridge::kPlayerClass).GetStatic<JavaObject>("currentActivity");
  JavaObject manager = activity.Call<JavaObject>("getSystemService", "activity");
  JavaObject record("android.app.ActivityManager$MemoryInfo");
  // The call fills in the record it is given, so the fields must be read after it.
  manager.Call("getMemoryInfo", record);
  JavaObject runtime = JavaClass("java.lang.Runtime").CallStatic<JavaObject>("getRuntime");
  return {record.Get<int64_t>("availMem") / fw::kBytesPerMB, record.Get<bool>("lowMemory"),
          runtime.Call<int64_t>("freeMemory") / fw::kBytesPerMB};
}

TEST(SystemInfo, ScriptedMemoryDropHappensAtItsTime) {
  fw::testing::TestContext ctx;
  fw::DeviceOptions options;
  options.profile = "phone_3gb";  // {"at": 20, "availMemMB": 470}, {"at": 60, "availMemMB": 380}
  auto device = fw::AddDeviceSystems(ctx.engine(), options);
  ASSERT_TRUE(device.info->isAndroid());
  EXPECT_EQ(Sample().availMB, 1104);
  // The checks stand half a second either side of each entry: 19.5 and 20.5 s around the one at
  // 20, then 59.5 and 60.5 s around the one at 60. Frame rounding therefore cannot tip a result.
  ctx.Seconds(19.5);
  EXPECT_EQ(Sample().availMB, 1104);
  ctx.Seconds(1.0);
  EXPECT_EQ(Sample().availMB, 470);
  ctx.Seconds(39.0);
  EXPECT_EQ(Sample().availMB, 470);
  // The line is logged when the change is applied, not when the profile is loaded.
  EXPECT_FALSE(ctx.log().Contains("availMem 380 MB"));
  ctx.Seconds(1.0);
  EXPECT_EQ(Sample().availMB, 380);
  // The message carries the entry's own time, 60.00 s, although the clock already stands at 60.5
  // s.
  EXPECT_TRUE(ctx.log().Contains("phone_3gb.json at 60.00 s: availMem 380 MB"));
  // The Java objects are locals of Sample, so every handle must be released again when it returns.
  EXPECT_EQ(device.bridge->liveHandles(), 0u);
}

TEST(SystemInfo, ScriptFollowsRealTimeAndDerivesLowMemory) {
  json doc = fw::testing::FixturePhone();  // threshold 200 MB
  // Entries apply by their "at" time, not by their place in the list.
  doc["script"] = json::array({
      {{"at", 3}, {"lowMemory", false}},  // out of order on purpose
      {{"at", 1}, {"availMemMB", 150}},
      {{"at", 2}, {"heapFreeMB", 2}},
  });
  fw::testing::TestContext ctx;
  fw::testing::AddPhone(ctx, doc);
  EXPECT_FALSE(Sample().lowMemory);
  ctx.time().timeScale = 0;  // a paused game: its memory still changes
  ctx.Frames(66);            // 1.1 s
  // Game time stood still while the script moved on, so the script runs on unscaled time.
  EXPECT_DOUBLE_EQ(ctx.time().time, 0.0);
  MemorySample s = Sample();
  EXPECT_EQ(s.availMB, 150);
  EXPECT_TRUE(s.lowMemory);  // at or below the threshold, as Android reports it
  // The heap entry is due at 2 s and only 1.1 s have passed.
  EXPECT_EQ(s.heapFreeMB, 16);
  ctx.time().timeScale = 1;
  ctx.Seconds(1.0);
  EXPECT_EQ(Sample().heapFreeMB, 2);
  ctx.Seconds(1.0);
  s = Sample();
  EXPECT_EQ(s.availMB, 150);
  // 150 MB is still under the 200 MB threshold, which would give true; a stated flag beats the
  // derived one.
  EXPECT_FALSE(s.lowMemory);  // stated by the script
}

// No frame runs between the change and the sample, so the change must not wait for the next
// update.
TEST(SystemInfo, DeviceChangeAppliesNow) {
  fw::testing::TestContext ctx;
  auto device = fw::testing::AddPhone(ctx, fw::testing::FixturePhone());
  fw::DeviceChange change;
  change.availMem = 401 * fw::kBytesPerMB;
  device.info->ApplyDeviceChange(change);
  EXPECT_EQ(Sample().availMB, 401);
}

TEST(SystemInfo, ReachabilityFromProfileScriptOverrideAndOffline) {
  {
    fw::testing::TestContext ctx;
    auto device = fw::AddDeviceSystems(ctx.engine(), fw::DeviceOptions{"phone_6gb", false, {}});
    fw::SystemInfo& info = *device.info;
    EXPECT_EQ(info.internetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
    // Past the script's drop of the connection; the later step to 40.5 s is past its return.
    ctx.Seconds(30.5);
    EXPECT_EQ(info.internetReachability(), NetworkReachability::NotReachable);
    // The override wins over the script until it is cleared with nullopt, after which the script's
    // current state shows again.
    info.SetReachabilityOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(info.internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    info.SetReachabilityOverride(std::nullopt);
    ctx.Seconds(10.0);
    EXPECT_EQ(info.internetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
  }
  {
    fw::testing::TestContext ctx;
    auto device = fw::AddDeviceSystems(ctx.engine(), fw::DeviceOptions{"phone_6gb", true, {}});
    EXPECT_EQ(device.info->internetReachability(), NetworkReachability::NotReachable);
    // 45 s takes the script beyond the point where the first block saw the connection return, so
    // offline must hold against script changes as well.
    ctx.Seconds(45.0);
    EXPECT_EQ(device.info->internetReachability(), NetworkReachability::NotReachable);
  }
  {
    fw::testing::TestContext ctx;
    auto device = fw::AddDeviceSystems(ctx.engine(), fw::DeviceOptions{"", true, {}});
    EXPECT_EQ(device.info->internetReachability(), NetworkReachability::NotReachable);
  }
}

TEST(SystemInfo, DesktopTakesTheRenderersReportAPhoneKeepsItsOwn) {
  fw::GraphicsDeviceInfo gpu{"Radeon RX 6600", "AMD", "OpenGLCore", 8176};
  {
    fw::testing::TestContext ctx;
    // Without options the device is the desktop itself, not a phone.
    auto device = fw::AddDeviceSystems(ctx.engine(), std::nullopt);
    fw::SystemInfo& info = *device.info;
    EXPECT_EQ(fw::SystemInfo::Current(), &info);
    EXPECT_FALSE(info.isAndroid());
    // Until a renderer reports, the name and the API hold placeholders.
    EXPECT_EQ(info.graphicsDeviceName(), "unknown");
    EXPECT_EQ(info.graphicsApi(), "Null");
    info.SetGraphicsDevice(gpu);
    EXPECT_EQ(info.graphicsDeviceName(), "Radeon RX 6600");
    EXPECT_EQ(info.graphicsDeviceVendor(), "AMD");
    EXPECT_EQ(info.graphicsApi(), "OpenGLCore");
    EXPECT_EQ(info.graphicsMemoryMB(), 8176);
    EXPECT_EQ(info.screenWidth(), ctx.engine().screen().width);
    EXPECT_EQ(info.appVersion(), FW_VERSION);
    EXPECT_EQ(info.isDevelopmentBuild(), ctx.engine().settings().developmentBuild);
  }
  {
    fw::testing::TestContext ctx;
    auto device = fw::testing::AddPhone(ctx, fw::testing::FixturePhone());
    device.info->SetGraphicsDevice(gpu);
    // The phone's profile wins: the renderer's report must not replace any of these values, or the
    // game would see the desktop's GPU on a phone.
    EXPECT_EQ(device.info->graphicsDeviceName(), "Mali-G52 MC2");
    EXPECT_EQ(device.info->graphicsApi(), "OpenGLES3");
    EXPECT_EQ(device.info->graphicsMemoryMB(), 1024);
    EXPECT_EQ(ctx.engine().screen().height, 1600);
  }
  {
    // A phone that draws with Vulkan says so, though this build draws with OpenGL.
    json phone = fw::testing::FixturePhone();
    phone["graphicsApi"] = "Vulkan";
    fw::testing::TestContext ctx;
    auto device = fw::testing::AddPhone(ctx, phone);
    device.info->SetGraphicsDevice(gpu);
    EXPECT_EQ(device.info->graphicsApi(), "Vulkan");
  }
}

// A phone answers system file reads from its profile. A path the profile does not provide is an
// error and never falls through to the host's file, which would mix two machines' data.
TEST(SystemInfo, SystemFilesOfThePhone) {
  json doc = fw::testing::FixturePhone();
  {
    fw::testing::TestContext ctx;
    auto device = fw::testing::AddPhone(ctx, doc);
    auto cpuinfo = device.info->ReadSystemFile("/proc/cpuinfo");
    ASSERT_TRUE(cpuinfo);
    EXPECT_EQ(cpuinfo.value(), "processor\t: 0\nCPU part\t: 0xd05\n");
    // The desktop's files are not the phone's.
    EXPECT_FALSE(device.info->ReadSystemFile("/proc/meminfo"));
  }
  // A null entry makes the read fail, as on a phone that denies access to the file.
  doc["android"]["cpuinfo"] = nullptr;
  {
    fw::testing::TestContext ctx;
    auto device = fw::testing::AddPhone(ctx, doc);
    auto cpuinfo = device.info->ReadSystemFile("/proc/cpuinfo");
    ASSERT_FALSE(cpuinfo);
    // The error names the path, so a log line tells which read failed.
    EXPECT_NE(cpuinfo.error().find("/proc/cpuinfo"), std::string::npos);
  }
  {
    fw::testing::TestContext ctx;
    auto device = fw::AddDeviceSystems(ctx.engine(), std::nullopt);
    // The desktop reads the host's real file, so this block needs a system with /proc.
    EXPECT_TRUE(device.info->ReadSystemFile("/proc/cpuinfo"));
  }
}

}  // namespace
