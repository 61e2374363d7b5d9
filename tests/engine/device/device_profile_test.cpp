#include "engine/device/device_profile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "device_fixture.h"
#include "engine/device/android_bridge.h"
#include "engine/device/java_class.h"
#include "engine/device/proc_text.h"
#include "engine/device/system_info.h"
#include "support/temp_cleanup.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::vector<fs::path> ShippedProfiles() {
  std::vector<fs::path> files;
  for (auto& entry : fs::directory_iterator(fs::path(FW_ASSETS_DIR) / "devices"))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  // Directory iteration has no specified order; sorting makes the phones run in the same order
  // everywhere.
  std::sort(files.begin(), files.end());
  return files;
}

// Converts a profile's megabytes to the bytes that Java reports: 256 gives 268435456. Going
// through double lets a file state a fraction, so 0.5 gives 524288.
int64_t MB(const json& j) { return std::llround(j.get<double>() * 1048576.0); }

// Every shipped phone answers, through SystemInfo and the bridge, exactly what its file states.
TEST(DeviceProfiles, EveryShippedProfileYieldsTheValuesItStates) {
  auto files = ShippedProfiles();
  // Guards against a wrong or empty assets directory, where the loop below would check nothing and
  // still pass.
  ASSERT_GE(files.size(), 6u);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::ifstream in(file);
    // The file is parsed a second time as plain JSON, so the expected values do not pass through
    // DeviceProfile, the code under test.
    json doc = json::parse(in);
    auto profile = fw::DeviceProfile::Load(file.string());
    ASSERT_TRUE(profile) << profile.error();

    // A fresh context for each file keeps one phone's device systems from answering for the next.
    // It must outlive the device and the Java objects used below.
    fw::testing::TestContext ctx;
    auto device = fw::AddDeviceSystems(ctx.engine(), std::move(profile).value());
    const fw::SystemInfo& info = *device.info;
    ASSERT_TRUE(info.isAndroid());
    EXPECT_EQ(info.systemMemoryMB(), doc["systemMemoryMB"].get<int>());
    EXPECT_EQ(info.graphicsMemoryMB(), doc["graphicsMemoryMB"].get<int>());
    EXPECT_EQ(info.processorCount(), doc["processorCount"].get<int>());
    EXPECT_EQ(info.processorType(), doc["processorType"].get<std::string>());
    EXPECT_EQ(info.processorFrequencyMHz(), doc["processorFrequencyMHz"].get<int>());
    EXPECT_EQ(info.graphicsDeviceName(), doc["graphicsDeviceName"].get<std::string>());
    EXPECT_EQ(info.graphicsDeviceVendor(), doc["graphicsDeviceVendor"].get<std::string>());
    EXPECT_EQ(info.graphicsApi(), doc["graphicsApi"].get<std::string>());
    EXPECT_EQ(info.screenWidth(), doc["screen"]["width"].get<int>());
    EXPECT_EQ(info.screenHeight(), doc["screen"]["height"].get<int>());
    // The key is optional: a profile that leaves it out must count as being on a local network.
    EXPECT_EQ(fw::ToString(info.internetReachability()), doc.value("reachability", "ReachableViaLocalAreaNetwork"));

    const json& a = doc["android"];
    // JavaClass is given just a class name, so its answers depend on AddDeviceSystems having run
    // first.
    fw::JavaClass version("android.os.Build$VERSION");
    EXPECT_EQ(version.GetStatic<int>("SDK_INT"), a["sdkInt"].get<int>());
    fw::JavaClass build("android.os.Build");
    EXPECT_EQ(build.GetStatic<std::string>("HARDWARE"), a["hardware"].get<std::string>());
    EXPECT_EQ(build.GetStatic<std::string>("BOARD"), a["board"].get<std::string>());
    fw::JavaClass gles("android.opengl.GLES20");
    // The GL_RENDERER constant is itself read through the bridge and then passed back as the
    // argument, the way Java code would do it.
    EXPECT_EQ(gles.CallStatic<std::string>("glGetString", gles.GetStatic<int>("GL_RENDERER")),
              a["glRenderer"].get<std::string>());

    fw::JavaObject runtime = fw::JavaClass("java.lang.Runtime").CallStatic<fw::JavaObject>("getRuntime");
    EXPECT_EQ(runtime.Call<int64_t>("maxMemory"), MB(a["heap"]["maxMB"]));
    EXPECT_EQ(runtime.Call<int64_t>("totalMemory"), MB(a["heap"]["totalMB"]));
    EXPECT_EQ(runtime.Call<int64_t>("freeMemory"), MB(a["heap"]["freeMB"]));

    fw::JavaObject activity = fw::JavaClass(fw::AndroidBridge::kPlayerClass).GetStatic<fw::JavaObject>("currentActivity");
    fw::JavaObject manager = activity.Call<fw::JavaObject>("getSystemService", "activity");
    fw::JavaObject memoryInfo("android.app.ActivityManager$MemoryInfo");
    // MemoryInfo is an out-parameter: getMemoryInfo fills the object created above, so this call
    // has to come before the fields are read.
    manager.Call("getMemoryInfo", memoryInfo);
    const json& m = a["memoryInfo"];
    // Without totalMemMB the total falls back to systemMemoryMB, so a 2048 MB phone reports
    // 2147483648 bytes.
    EXPECT_EQ(memoryInfo.Get<int64_t>("totalMem"), MB(m.value("totalMemMB", doc["systemMemoryMB"])));
    EXPECT_EQ(memoryInfo.Get<int64_t>("availMem"), MB(m["availMemMB"]));
    EXPECT_EQ(memoryInfo.Get<int64_t>("threshold"), MB(m["thresholdMB"]));
    // Every shipped phone has to start out of the low-memory state.
    EXPECT_FALSE(memoryInfo.Get<bool>("lowMemory"));

    std::string cpuinfo;
    // The profile stores cpuinfo as an array of lines; the emulated file must join them with a
    // newline after each one, the last included.
    for (auto& line : a["cpuinfo"]) cpuinfo += line.get<std::string>() + "\n";
    auto read = info.ReadSystemFile("/proc/cpuinfo");
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value(), cpuinfo);
    // The cpuinfo lines and processorCount are stated separately in a profile; this keeps them in
    // agreement when either is edited.
    EXPECT_EQ(fw::proc::ParseCpuinfo(read.value()).processorCount, doc["processorCount"].get<int>());
  }
}

// The phones exist to drive the device classifier down its paths; a careless edit of a file
// must not quietly take a phone off its path.
TEST(DeviceProfiles, ShippedPhonesCoverTheClassifierPaths) {
  // A null socContains or gpuContains means that the phone is not tied to a particular chip, and
  // that check is skipped. The memory bounds are inclusive.
  struct Case {
    const char* file;
    int minMB, maxMB;
    int sdk;
    const char* socContains;  // in lower-case "HARDWARE / BOARD"
    const char* gpuContains;  // in the lower-case GL renderer
  } cases[] = {
      {"phone_1gb.json", 900, 1024, 27, nullptr, nullptr},
      {"phone_2gb_blacklisted_chipset.json", 1700, 2048, 28, "qualcomm sdm439", nullptr},
      {"phone_3gb.json", 2600, 3072, 31, nullptr, nullptr},
      {"phone_4gb_listed_gpu.json", 3500, 4096, 30, nullptr, "mali-g52"},
      {"phone_6gb.json", 5200, 6144, 33, nullptr, nullptr},
      {"phone_12gb.json", 10500, 12288, 34, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto p = fw::DeviceProfile::Load(std::string(FW_ASSETS_DIR) + "/devices/" + c.file);
    ASSERT_TRUE(p) << p.error();
    const fw::DeviceProfile& profile = p.value();
    EXPECT_GE(profile.values.systemMemoryMB, c.minMB);
    EXPECT_LE(profile.values.systemMemoryMB, c.maxMB);
    EXPECT_EQ(profile.android.sdkInt, c.sdk);
    // Hardware and board are joined with " / " before the search, so the wanted text may sit in
    // either one. The table's strings must be lower case to match.
    std::string soc = Lower(profile.android.hardware + " / " + profile.android.board);
    // glRenderer is optional; a missing one becomes an empty string, which fails the search if the
    // case names a GPU.
    std::string gpu = Lower(profile.android.glRenderer.value_or(""));
    if (c.socContains) {
      EXPECT_NE(soc.find(c.socContains), std::string::npos) << soc;
    }
    if (c.gpuContains) {
      EXPECT_NE(gpu.find(c.gpuContains), std::string::npos) << gpu;
    }
  }
}

TEST(DeviceProfiles, MalformedProfilesNameTheKey) {
  struct Case {
    const char* what;
    std::function<void(json&)> edit;
    const char* key;
  } cases[] = {
      {"wrong type", [](json& j) { j["systemMemoryMB"] = "lots"; }, "'systemMemoryMB': expected a number, got string"},
      {"missing key", [](json& j) { j["android"].erase("sdkInt"); }, "'android.sdkInt': missing"},
      {"fractional count", [](json& j) { j["processorCount"] = 2.5; }, "'processorCount': expected a whole number"},
      {"misspelt key", [](json& j) { j["android"]["memoryInfo"]["availMemMb"] = 300; }, "'android.memoryInfo.availMemMb': unknown key"},
      {"heap does not add up", [](json& j) { j["android"]["heap"]["freeMB"] = 100; }, "'android.heap': freeMB must not exceed totalMB"},
      {"unknown reachability", [](json& j) { j["reachability"] = "Wifi"; }, "'reachability': 'Wifi' is none of"},
      {"failure not a name", [](json& j) { j["android"]["fail"] = {{"android.os.Build.BOARD", 3}}; },
       "'android.fail.android.os.Build.BOARD': expected an exception class name"},
      {"cpuinfo line not text", [](json& j) { j["android"]["cpuinfo"] = json::array({"processor\t: 0", 7}); }, "'android.cpuinfo[1]'"},
      {"top level not an object", [](json& j) { j = json::array(); }, "expected an object, got array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json doc = fw::testing::FixturePhone();
    c.edit(doc);
    auto p = fw::DeviceProfile::FromJson(doc, "broken.json");
    ASSERT_FALSE(p);
    EXPECT_NE(p.error().find("device profile broken.json: key "), std::string::npos) << p.error();
    EXPECT_NE(p.error().find(c.key), std::string::npos) << p.error();
  }
  EXPECT_TRUE(fw::DeviceProfile::FromJson(fw::testing::FixturePhone(), "fixture.json"));
}

// A sound phone with a script that cannot be played keeps the phone at its static figures.
TEST(DeviceProfiles, AGarbledScriptIsDroppedWithALogLine) {
  struct Case {
    const char* what;
    json script;
    const char* key;
  } cases[] = {
      {"script not a list", json{{"at", 5}}, "'script': expected an array, got object"},
      {"step without change", json::array({{{"at", 5}}}), "'script[0]': changes nothing"},
      {"step misspelt", json::array({{{"at", 5}, {"availMemMB", 300}}, {{"at", 9}, {"availMB", 300}}}),
       "'script[1].availMB': unknown key"},
      {"negative memory", json::array({{{"at", 5}, {"availMemMB", -20}}}), "'script[0].availMemMB': must be a number of at least 0"},
      {"impossible state", json::array({{{"at", 5}, {"availMemMB", 4096}}}),
       "'script (at 5 s): memoryInfo': availMemMB must not exceed totalMemMB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fw::testing::TestContext ctx;
    json doc = fw::testing::FixturePhone();
    doc["script"] = c.script;
    auto p = fw::DeviceProfile::FromJson(doc, "scripted.json");
    ASSERT_TRUE(p) << p.error();
    EXPECT_TRUE(p.value().script.empty());
    EXPECT_EQ(p.value().initial.availMem, 900 * fw::kBytesPerMB);
    EXPECT_TRUE(ctx.log().Contains(std::string("device profile scripted.json: key ") + c.key));
  }
}

TEST(DeviceProfiles, MalformedFileFallsBackToThisMachineWithALogLine) {
  fs::path dir = fw::testing::TestScratchDir();
  json doc = fw::testing::FixturePhone();
  doc["android"]["heap"]["maxMB"] = "big";
  fs::path broken = dir / "broken_phone.json";
  std::ofstream(broken) << doc.dump();
  fs::path truncated = dir / "truncated_phone.json";
  std::ofstream(truncated) << R"({"name": "half a phone", "systemMem)";

  struct Case {
    fs::path file;
    const char* detail;
  } cases[] = {{broken, "key 'android.heap.maxMB': expected a number, got string"}, {truncated, "malformed JSON"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    fw::testing::TestContext ctx;
    fw::DeviceOptions options;
    options.profile = c.file.string();
    auto device = fw::AddDeviceSystems(ctx.engine(), options);
    EXPECT_FALSE(device.info->isAndroid());
    EXPECT_FALSE(device.bridge->available());
    EXPECT_EQ(device.info->systemMemoryMB(), fw::SystemInfo::ProbeMachine().systemMemoryMB);
    bool logged = false;
    for (const fw::LogRecord& r : ctx.log().Records())
      if (r.level == fw::LogLevel::Error && r.message.find(c.file.string()) != std::string::npos &&
          r.message.find(c.detail) != std::string::npos && r.message.find("running as this machine instead") != std::string::npos)
        logged = true;
    EXPECT_TRUE(logged);
  }
}

TEST(DeviceProfiles, ProfileArgumentResolvesNamesUnderTheAssets) {
  std::string assets = FW_ASSETS_DIR;
  EXPECT_EQ(fw::ResolveDeviceProfilePath("phone_3gb", assets), assets + "/devices/phone_3gb.json");
  // A name that already ends in .json does not get the extension twice.
  EXPECT_EQ(fw::ResolveDeviceProfilePath("phone_3gb.json", assets), assets + "/devices/phone_3gb.json");
  // A path to an existing file is taken as it stands; the assets directory given here plays no
  // part.
  EXPECT_EQ(fw::ResolveDeviceProfilePath(assets + "/devices/phone_1gb.json", "/nowhere"), assets + "/devices/phone_1gb.json");
  // A name that matches nothing comes back unchanged, so a later load error can show what the user
  // typed.
  EXPECT_EQ(fw::ResolveDeviceProfilePath("no_such_phone", assets), "no_such_phone");
}

}  // namespace
