/*
 * Launches the quality classifier on described phones and checks what its first frame decides and
 * changes. A test builds a phone as JSON, spawns a memory watchdog and the classifier, steps
 * frames, and then reads the log, the global quality settings, the physics step and solver, and
 * the materials. The verdict is taken in the first frame, so what a test wants in place at
 * classification must be set before it; later frames matter for memory pressure. Quality settings
 * and the two singleton references are process-wide, so they are cleared between launches.
 */
#include "game/performance/quality_killer.h"

#include <gtest/gtest.h>

#include "../../engine/device/device_fixture.h"
#include "engine/device/android_bridge.h"
#include "engine/device/system_info.h"
#include "engine/physics/physics.h"
#include "engine/render/quality_settings.h"
#include "engine/render/shader.h"
#include "game/performance/check_memory_state.h"

namespace {

using nlohmann::json;
using State = MemoryAdvisor::MemoryState;

// A capable phone: lots of memory, eight cores, a recent Android, no listed chip.
json CapablePhone(int memoryMB = 8000, int cores = 8, int sdk = 33) {
  // Starts from the shared fixture and overrides the fields the classifier's tests depend on. The
  // defaults lie clear of the limits tested below (4100 MB, 3 cores, level 28), so a test that
  // lowers one argument trips one check.
  json doc = fw::testing::FixturePhone();
  doc["systemMemoryMB"] = memoryMB;
  doc["processorCount"] = cores;
  doc["graphicsDeviceName"] = "Adreno (TM) 740";
  doc["android"]["sdkInt"] = sdk;
  doc["android"]["glRenderer"] = "Adreno (TM) 740";
  doc["android"]["hardware"] = "qcom";
  doc["android"]["board"] = "kalama";
  return doc;
}

json ListedGpuPhone() {
  json doc = CapablePhone();
  // Only the renderer name under "android" changes; graphicsDeviceName still says Adreno. A
  // blacklist hit on this phone therefore comes from the renderer string.
  doc["android"]["glRenderer"] = "Mali-G52 MC2";
  return doc;
}

// Keeps the context alive together with plain pointers to components spawned in it. The pointers
// are good only as long as ctx is, so a test holds the whole struct while it uses killer or
// watchdog.
struct Launched {
  std::unique_ptr<fw::testing::TestContext> ctx;
  fw::DeviceSystems device;
  QualityKiller* killer = nullptr;
  CheckMemoryState* watchdog = nullptr;
};

// Clears the global state on both sides of a test, so neither an earlier suite nor a later one
// sees a quality level or a singleton left over from here.
struct QualityKillerTest : ::testing::Test {
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    fw::QualitySettings::State() = {};
    QualityKiller::instance.Reset();
    CheckMemoryState::Instance.Reset();
  }

  // A classifier with its checker and a memory watchdog in the given state, before its first frame.
  static Launched Launch(const json& phone, State memory = State::OK,
                    const std::function<void(QualityKiller&)>& configure = {}) {
    // Tests call this in loops, where SetUp runs just once, so each launch has to clear the
    // globals itself.
    Reset();
    Launched r;
    r.ctx = std::make_unique<fw::testing::TestContext>(fw::testing::TestContextOptions{.physics = true});
    r.device = fw::testing::AddPhone(*r.ctx, phone);
    r.watchdog = r.ctx->SpawnWith<CheckMemoryState>("Memory");
    // Written straight into the field: no memory advisor is attached here, and the test alone
    // decides what the watchdog reports.
    r.watchdog->_memorystate = memory;
    fw::GameObject* go = r.ctx->Spawn("Quality Killer");
    // The object stays inactive while its components are added and wired. Activating it last means
    // the checker reference and the fields changed by configure are already there when the
    // classifier comes to life.
    go->SetActive(false);
    auto* checker = go->AddComponent<BlacklistDeviceChecker>();
    r.killer = go->AddComponent<QualityKiller>();
    r.killer->blacklistDevice = checker;
    // The default argument is an empty std::function, which tests as false; calling it would
    // throw.
    if (configure) configure(*r.killer);
    go->SetActive(true);
    return r;
  }
};

// Pairs of rows sit on both sides of a limit: 4100 MB is low and 4101 is not, 3 cores are low and
// 4 are not, level 28 is low and 29 is not. A weak row trips exactly one check, which proves that
// a single one is enough to make the device weak.
TEST_F(QualityKillerTest, EachTestAtItsThresholdDecidesTheDevice) {
  struct Case {
    json phone;
    State memory;
    const char* line;
  } cases[] = {
      {CapablePhone(), State::OK, "IsLowRam False | IsBlackList False | IsLowMemory False | IsLowSDK False || IsLowProcessorCount False"},
      {CapablePhone(4100), State::OK, "IsLowRam True | IsBlackList False | IsLowMemory False | IsLowSDK False || IsLowProcessorCount False"},
      {CapablePhone(4101), State::OK, "IsLowRam False | IsBlackList False | IsLowMemory False | IsLowSDK False || IsLowProcessorCount False"},
      {CapablePhone(8000, 3), State::OK, "IsLowRam False | IsBlackList False | IsLowMemory False | IsLowSDK False || IsLowProcessorCount True"},
      {CapablePhone(8000, 4), State::OK, "IsLowRam False | IsBlackList False | IsLowMemory False | IsLowSDK False || IsLowProcessorCount False"},
      {CapablePhone(8000, 8, 28), State::OK, "IsLowRam False | IsBlackList False | IsLowMemory False | IsLowSDK True || IsLowProcessorCount False"},
      {CapablePhone(8000, 8, 29), State::OK, "IsLowRam False | IsBlackList False | IsLowMemory False | IsLowSDK False || IsLowProcessorCount False"},
      {CapablePhone(), State::ApproachingLimit, "IsLowRam False | IsBlackList False | IsLowMemory True | IsLowSDK False || IsLowProcessorCount False"},
      {ListedGpuPhone(), State::OK,
       "IsLowRam False | IsBlackList True | IsLowMemory False | IsLowSDK False || IsLowProcessorCount False"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.line);
    Launched r = Launch(c.phone, c.memory);
    // Holds for the 4100 MB row too: the flag is filled in by the first frame, not by activation.
    EXPECT_FALSE(r.killer->IsLowRam());  // nothing is known before the first frame
    r.ctx->Frame();
    EXPECT_TRUE(r.ctx->log().Contains(std::string("[QUALITY KILLER] ") + c.line));
    // The expected verdict is derived from the log line itself: one "True" anywhere in it means
    // weak. Weak devices get level 0 and a 0.05 s physics step (20 steps a second), the others
    // level 1 and 0.02 s (50 steps a second).
    bool weak = std::string(c.line).find("True") != std::string::npos;
    EXPECT_EQ(r.killer->IsWeak(), weak);
    EXPECT_EQ(fw::QualitySettings::GetQualityLevel(), weak ? 0 : 1);
    EXPECT_EQ(r.ctx->time().fixedDeltaTime, weak ? 0.05f : 0.02f);
  }
}

// Both phones are below 4100 MB and so weak, which is why the physics rate and queue messages are
// expected for both. The solver has a limit of its own: 2048 MB gives 2 iterations and a log line,
// 2049 MB gives 6 and no such line.
TEST_F(QualityKillerTest, SolverIterationsFollowMemoryAroundTwoGigabytes) {
  struct Case {
    int memoryMB;
    int iterations;
  } cases[] = {{2048, 2}, {2049, 6}};
  for (const Case& c : cases) {
    Launched r = Launch(CapablePhone(c.memoryMB));
    r.ctx->Frame();
    EXPECT_EQ(fw::Physics::defaultSolverIterations(), c.iterations) << c.memoryMB;
    EXPECT_EQ(r.ctx->log().Contains("[QUALITY KILLER]  Set Physics Solver Iteration to 2"), c.iterations == 2);
    EXPECT_TRUE(r.ctx->log().Contains("[QUALITY KILLER]  Set Physics Frequence to 20"));
    EXPECT_TRUE(r.ctx->log().Contains("[QUALITY KILLER]  Set Max Queue Frame to 1"));
  }
}

TEST_F(QualityKillerTest, FrameRateTiersAndTheWeakDevicesCap) {
  // Each tier includes its upper bound: 1500 MB still gives 20 frames a second and 1501 gives 25,
  // up to 5100 for 40 and 5101 for 60.
  struct Tier {
    int memoryMB, fps;
  } tiers[] = {{1500, 20}, {1501, 25}, {2500, 25}, {2501, 30}, {3100, 30}, {3101, 40}, {5100, 40}, {5101, 60}};
  for (const Tier& t : tiers) EXPECT_EQ(QualityKiller::FrameRateTier(t.memoryMB), t.fps) << t.memoryMB;

  // The tier is logged first and a weak device's cap of 30 then replaces it: 1500 MB logs 20 but
  // ends the frame at 30. 5000 and 6000 MB are not weak and keep their 40 and 60. With lock30FPS
  // off neither step touches the rate, so it stays at -1 even on the weak phone.
  struct Case {
    int memoryMB;
    bool lock30FPS;
    int capped;  // the tier logged at start; 0: none
    int fps;     // at the end of the first frame
  } cases[] = {{1500, true, 20, 30}, {5000, true, 40, 40}, {6000, true, 60, 60}, {1500, false, 0, -1}};
  for (const Case& c : cases) {
    Launched r = Launch(CapablePhone(c.memoryMB), State::OK, [&](QualityKiller& k) { k.lock30FPS = c.lock30FPS; });
    r.ctx->Frame();
    EXPECT_EQ(fw::QualitySettings::targetFrameRate(), c.fps) << c.memoryMB;
    EXPECT_EQ(r.ctx->log().Contains(fmt::format("[QualityKiller] FPS capped at {}", c.capped)), c.capped != 0);
  }
}

// Runs the same weak phone twice with all toggles off. Without ultraLowEndMode the frame must
// leave everything alone; with it the whole set of reductions is applied although no toggle asks
// for it.
TEST_F(QualityKillerTest, EveryToggleOffChangesNothingUnlessUltraLowEnd) {
  auto allOff = [](QualityKiller& k) {
    k.limitPhysicsUpdates = k.lock30FPS = k.enablePhysicsSolver = k.enableQueuedFrames = k.disableShadows = false;
    k.reduceTextureResolution = k.disableMSAA = k.preferLightweightGraphicsAPI = k.convertToSimpleShaders = false;
    k.applyQualitySetting = k.enableSustainedPerformance = false;
  };
  for (bool ultra : {false, true}) {
    SCOPED_TRACE(ultra ? "ultra-low-end" : "toggles off");
    auto material = std::make_shared<fw::Material>("Road");
    json phone = CapablePhone(1024);
    // Level 30 is above the limit of 28, so this phone is weak through its 1024 MB alone.
    phone["android"]["sdkInt"] = 30;
    fw::QualitySettings::State() = {};
    Launched r = Launch(phone, State::OK, [&](QualityKiller& k) {
      allOff(k);
      k.ultraLowEndMode = ultra;
      k.materials = {material};
    });
    // Level 2 is neither of the levels the classifier picks (0 or 1), so any choice it makes would
    // show. It is set before the snapshot, so that this change is not counted as one made by the
    // frame.
    fw::QualitySettings::SetQualityLevel(2);
    fw::QualityState before = fw::QualitySettings::State();
    int iterations = fw::Physics::defaultSolverIterations();
    r.ctx->Frame();
    const fw::QualityState& after = fw::QualitySettings::State();
    if (!ultra) {
      // Comparing the version covers the quality settings as a whole, where comparing single
      // values would miss a setting written back with the value it already had.
      EXPECT_EQ(after.version, before.version) << "a quality switch was touched";
      EXPECT_EQ(r.ctx->time().fixedDeltaTime, 0.02f);
      // Compared with the count read before the frame, not with a fixed number. At 1024 MB the
      // solver step would have lowered it to 2 had its toggle been on.
      EXPECT_EQ(fw::Physics::defaultSolverIterations(), iterations);
      EXPECT_EQ(material->shader().name(), "Standard");
      EXPECT_FALSE(r.device.bridge->sustainedPerformanceMode());
    } else {
      EXPECT_EQ(after.level, 0);
      EXPECT_EQ(after.targetFrameRate, 30);
      EXPECT_EQ(after.maxQueuedFrames, 1);
      EXPECT_EQ(after.current.shadows, fw::ShadowQuality::Disable);
      EXPECT_EQ(after.current.globalTextureMipmapLimit, 3);
      EXPECT_TRUE(after.streamingMipmapsActive);
      EXPECT_EQ(after.current.anisotropicFiltering, fw::AnisotropicFiltering::Disable);
      EXPECT_EQ(after.current.antiAliasing, 0);
      EXPECT_EQ(r.ctx->time().fixedDeltaTime, 0.05f);
      EXPECT_EQ(fw::Physics::defaultSolverIterations(), 2);
      EXPECT_EQ(material->shader().name(), "SimpleLit");
      EXPECT_TRUE(r.device.bridge->sustainedPerformanceMode());
    }
  }
}

// Memory pressure lowers a capable device once, the first time the watchdog leaves OK; at
// classification it makes the device weak and follows the chain at once.
TEST_F(QualityKillerTest, MemoryPressureLowersEverythingOnce) {
  const char* kTriggered = "[QUALITY KILLER] Low Memory Triggered on High End Device, Triggered Low Quality";
  {
    // Pressure is already there at the first frame, so the same frame makes the device weak and
    // runs the reductions. The block ends this launch before the next one resets the globals.
    Launched r = Launch(CapablePhone(), State::Critical);
    r.ctx->Frame();
    EXPECT_TRUE(r.killer->IsLowMemory());
    EXPECT_EQ(r.ctx->log().Count(kTriggered), 1u);
    EXPECT_TRUE(r.ctx->log().Contains("[QUALITY KILLER]  Set Max Queue Frame to 1"));
  }
  Launched r = Launch(CapablePhone(), State::OK, [](QualityKiller& k) {
    k.lock30FPS = k.disableShadows = false;  // the late reaction ignores the toggles
  });
  // Thirty calm frames show that the device was classified as capable and that nothing fires while
  // the watchdog reports OK.
  r.ctx->Frames(30);
  EXPECT_EQ(fw::QualitySettings::GetQualityLevel(), 1);
  EXPECT_EQ(r.ctx->log().Count(kTriggered), 0u);
  // The first state past OK is enough; the reaction does not wait for Critical.
  r.watchdog->_memorystate = State::ApproachingLimit;
  r.ctx->Frames(2);
  EXPECT_EQ(r.ctx->log().Count(kTriggered), 1u);
  EXPECT_EQ(fw::QualitySettings::GetQualityLevel(), 0);
  // lock30FPS and disableShadows were switched off at launch, yet the rate drops to 30 and shadows
  // go.
  EXPECT_EQ(fw::QualitySettings::targetFrameRate(), 30);
  EXPECT_EQ(fw::QualitySettings::shadows(), fw::ShadowQuality::Disable);
  EXPECT_EQ(r.ctx->time().fixedDeltaTime, 0.05f);
  EXPECT_FALSE(r.killer->IsLowMemory()) << "the verdict was taken at start and stays";
  // A worse state later must not fire the reaction again: the count stays at 1 over another 30
  // frames.
  r.watchdog->_memorystate = State::Critical;
  r.ctx->Frames(30);
  EXPECT_EQ(r.ctx->log().Count(kTriggered), 1u);
}

// Java objects reached through the bridge are held by handles that must be given back even when a
// call throws halfway. The rows fail at different depths: on the last call, one step earlier when
// the window is fetched, and on a desktop with no Android at all.
TEST_F(QualityKillerTest, SustainedPerformanceReleasesItsHandlesOnEveryPath) {
  struct Case {
    const char* what;
    json fail;
    bool desktop;
    const char* line;
  } cases[] = {
      {"phone", json::object(), false, "[QualityKiller] Sustained Performance Mode enabled."},
      {"window refuses", {{"android.view.Window.setSustainedPerformanceMode", "java.lang.SecurityException"}}, false,
       "[QualityKiller] Failed to enable Sustained Performance: "},
      {"no activity", {{"android.app.Activity.getWindow", "java.lang.IllegalStateException"}}, false,
       "[QualityKiller] Failed to enable Sustained Performance: "},
      {"desktop", json::object(), true, "[QualityKiller] Failed to enable Sustained Performance: no Android here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json phone = CapablePhone(2000);
    // Maps a Java method to the exception class the bridge should raise when that method is
    // called; an empty object lets every call succeed.
    phone["android"]["fail"] = c.fail;
    Reset();
    // Launch always adds a phone, so the desktop row needs the setup written out here. No
    // blacklist checker is attached, and the classifier has to do without one.
    fw::testing::TestContext ctx;
    auto device = c.desktop ? fw::AddDeviceSystems(ctx.engine(), std::nullopt) : fw::testing::AddPhone(ctx, phone);
    // Memory pressure makes any machine weak, this one included.
    ctx.SpawnWith<CheckMemoryState>("Memory")->_memorystate = State::Critical;
    ctx.SpawnWith<QualityKiller>("Quality Killer");
    ctx.Frame();
    EXPECT_TRUE(ctx.log().Contains(c.line));
    EXPECT_EQ(device.bridge->sustainedPerformanceMode(), std::string(c.what) == "phone");
    // The count must return to zero whether the mode was switched on, refused or never reached.
    EXPECT_EQ(device.bridge->liveHandles(), 0u);
    // A failure here is only logged; the steps of the chain that follow still run.
    EXPECT_TRUE(ctx.log().Contains("[QUALITY KILLER]  Set Max Queue Frame to 1")) << "the chain went on";
  }
}

// Conversion needs both a program that can be found and a listed material. If either is missing
// the material keeps "Standard", and only a failed lookup is reported.
TEST_F(QualityKillerTest, ListedMaterialsSwitchToTheSimpleLitProgram) {
  struct Case {
    const char* what;
    std::string shader;
    bool withMaterials;
    const char* converted;  // the material's program afterwards
  } cases[] = {
      {"listed", "SimpleLit", true, "SimpleLit"},
      {"no such program", "NoSuchProgram", true, "Standard"},
      {"nothing listed", "SimpleLit", false, "Standard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto road = std::make_shared<fw::Material>("Road");
    Launched r = Launch(CapablePhone(2000), State::OK, [&](QualityKiller& k) {
      k.simpleLitShader = c.shader;
      // The null entry comes first on purpose: it must be skipped without ending the loop, or road
      // would never be converted.
      if (c.withMaterials) k.materials = {nullptr, road};
    });
    r.ctx->Frame();
    EXPECT_EQ(road->shader().name(), c.converted);
    EXPECT_EQ(r.ctx->log().Contains("Converted Road to SimpleLit"), c.converted == std::string("SimpleLit"));
    EXPECT_EQ(r.ctx->log().Contains("lit shader 'NoSuchProgram' not found"), c.shader == "NoSuchProgram");
    if (!c.withMaterials) {
      EXPECT_FALSE(r.ctx->log().Contains("Converted"));
      EXPECT_FALSE(r.ctx->log().Contains("lit shader"));
    }
  }
}

// One cleanup is always done, and a second follows when managed memory is above 200 MB.
TEST_F(QualityKillerTest, OptimizeMemoryCleansAgainAboveTwoHundredMegabytes) {
  struct Case {
    int64_t managedMB;
    size_t cleanups;
  } cases[] = {{200, 1}, {201, 2}};
  for (const Case& c : cases) {
    Launched r = Launch(CapablePhone());
    // Reports the last byte before the next whole megabyte. For 200 that is nearly 201 MB, yet the
    // log says 200 and no second cleanup runs, so the figure is cut to whole megabytes before it
    // is compared. 201 is the first value that passes.
    r.killer->managedMemoryBytes = [&] { return c.managedMB * 1024 * 1024 + 1024 * 1024 - 1; };
    r.killer->OptimizeMemory();
    EXPECT_TRUE(r.ctx->log().Contains(fmt::format("[QUALITY KILLER] Managed Memory: {} MB | VRAM Budget: 1024 MB", c.managedMB)));
    EXPECT_EQ(r.ctx->log().Contains("High managed memory detected"), c.cleanups == 2) << c.managedMB;
    EXPECT_EQ(r.ctx->log().Count("[QUALITY KILLER] unloaded unused assets"), c.cleanups) << c.managedMB;
  }
}

// The limit is the one for low memory: 4100 MB frees, 4101 does not. Losing focus frees nothing,
// even on the small device.
TEST_F(QualityKillerTest, RegainedFocusFreesMemoryOnlyOnSmallDevices) {
  struct Case {
    int memoryMB;
    bool focused;
    bool frees;
  } cases[] = {{4100, true, true}, {4101, true, false}, {4100, false, false}};
  for (const Case& c : cases) {
    Launched r = Launch(CapablePhone(c.memoryMB));
    // The low-memory verdict exists only after the first frame, so the focus call has to come
    // later.
    r.ctx->Frame();
    r.killer->OnApplicationFocus(c.focused);
    // This is the line OptimizeMemory writes, so finding it shows that the focus handler went
    // through that method.
    EXPECT_EQ(r.ctx->log().Contains("[QUALITY KILLER] Managed Memory: "), c.frees) << c.memoryMB << " " << c.focused;
  }
}

// The desktop is no old phone: the memory watchdog reads a current Android level from the
// desktop's bridge, and the classifier takes the level from it.
TEST_F(QualityKillerTest, DesktopCountsAsACurrentAndroidLevel) {
  fw::testing::TestContext ctx;
  fw::AddDeviceSystems(ctx.engine(), std::nullopt);
  // Both components sit on one object, and "w" is that object's own id, so the watchdog finds its
  // advisor next to itself. Loading from JSON wires the reference that the other tests leave
  // unset.
  ASSERT_TRUE(ctx.Load(json::parse(R"({"objects": [{"id": "w", "name": "Memory Watchdog", "components": [
      {"type": "MemoryAdvisor"}, {"type": "CheckMemoryState", "memoryAdvisor": "w"}]}]})")));
  auto* killer = ctx.SpawnWith<QualityKiller>("Quality Killer");
  ctx.Frame();
  EXPECT_FALSE(killer->IsLowSDK());
  // Level 34 is past the limit of 28, which is why the low-level flag above stays false.
  EXPECT_TRUE(ctx.log().Contains("[MemoryAdvisor] Android SDK Version: 34"));
}

// The player's own level wins over the start-up choice; memory pressure still lowers it.
TEST_F(QualityKillerTest, ThePlayersLevelWinsOverTheStartUpChoice) {
  Reset();
  fw::testing::TestContext ctx(fw::testing::TestContextOptions{.physics = true});
  fw::SystemInfoSettings asked;
  // This request is what marks the level as the player's; the SetQualityLevel call below only puts
  // it into effect.
  asked.requestedQualityLevel = 2;
  fw::AddDeviceSystems(ctx.engine(), fw::testing::ProfileOf(CapablePhone(1024)), asked);
  auto* watchdog = ctx.SpawnWith<CheckMemoryState>("Memory");
  fw::QualitySettings::SetQualityLevel(2);
  auto* killer = ctx.SpawnWith<QualityKiller>("Quality Killer");
  ctx.Frame();
  // The phone is still classified as low on memory; what is held back is the reaction. Level 2,
  // the unlimited rate of -1 and the 0.02 s step all remain.
  EXPECT_TRUE(killer->IsLowRam());
  EXPECT_EQ(fw::QualitySettings::GetQualityLevel(), 2);
  EXPECT_EQ(fw::QualitySettings::targetFrameRate(), -1);
  EXPECT_EQ(ctx.time().fixedDeltaTime, 0.02f);
  watchdog->_memorystate = State::Critical;
  ctx.Frames(2);
  EXPECT_EQ(fw::QualitySettings::GetQualityLevel(), 0);
}

}  // namespace
