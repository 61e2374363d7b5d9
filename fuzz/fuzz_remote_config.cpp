// The remote-configuration document as fetched, and the shipped defaults file as the analytics
// facade installs it. The first byte picks which.
#include "engine/core/engine.h"
#include "fuzz_support.h"
#include "game/platform/desktop_remote_config.h"
#include "game/platform/platform_services.h"
#include "game/telemetry/firebase_manager.h"
#include "support/scripted_services.h"

// Splits each input into a selector byte and a body: an odd selector hands the body straight to
// the parser, an even one runs an engine whose assets hold it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  if (size == 0) return 0;
  std::string_view body = fuzz::Bytes(data + 1, size - 1);
  if (data[0] & 1) {
    (void)DesktopRemoteConfig::ParseDocument(std::string(body));
    return 0;
  }
  // Written before the engine exists, since assetsDir below points at the folder that receives it.
  fuzz::WriteScratch("assets/config/remote_defaults.json", data + 1, size - 1);
  fw::EngineSettings settings;
  settings.assetsDir = fuzz::ScratchDir() + "/assets";
  fw::Engine engine(settings);
  auto analytics = std::make_shared<fw::testing::ScriptedAnalytics>();
  analytics->inlineCallbacks = true;
  Platform().analytics = analytics;
  Platform().remoteConfig = std::make_shared<fw::testing::ScriptedRemoteConfig>();
  engine.world().CreateObject("Firebase")->AddComponent<FirebaseManager>();
  engine.RunFrames(3);
  // The component goes while the scripted services are still in place; only then are they dropped,
  // so the next input starts with none.
  engine.world().DestroyImmediate(engine.world().Find("Firebase"));
  Platform() = {};
  return 0;
}
