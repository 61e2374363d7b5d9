// The screen flow's operations, the slide-in panel, the rate-us prompt and the no-internet gate.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/device/device_setup.h"
#include "engine/device/system_info.h"
#include "engine/net/web_request_system.h"
#include "engine/ui/text.h"
#include "engine/net/url_opener.h"
#include "engine/tween/tween_animation.h"
#include "engine/ui/rect_transform.h"
#include "frontend_test_support.h"
#include "game/ads/connection_detector.h"
#include "game/frontend/internet_restricion.h"
#include "game/frontend/rate_us.h"
#include "game/frontend/ui_manager.h"
#include "game/frontend/ui_slide_in.h"
#include "engine/device/android_bridge.h"
#include "engine/device/device_fixture.h"
#include "support/http_test_server.h"

using frontend_test::FrontendRun;
using json = nlohmann::json;

namespace {

// Each entry serves as object id, object name and UIManager field name at once, because FlowScene
// writes ui[p] = p. A panel renamed here must keep the spelling of its field in UIManager, or the
// flow has no reference to it.
const char* kPanels[] = {"mainMenu", "gameplay", "win", "lose", "skinUnlock", "settings", "pause", "selectionScreen",
                         "NoInternet", "rateUs"};

// The flow with its ten panels and one counting tween per panel id.
json FlowScene() {
  json objects = json::array();
  json ui = {{"type", "UIManager"}};
  for (const char* p : kPanels) {
    // Only mainMenu starts active. The cases that expect it hidden therefore see a real change,
    // and a panel expected to be shown cannot pass just by having been on from the start.
    objects.push_back({{"id", p}, {"name", p}, {"active", std::string(p) == "mainMenu"}, {"components", {{{"type", "RectTransform"}}}}});
    ui[p] = p;
  }
  json tweens = json::array();
  // Tween ids are not the panel ids: mainMenu goes with "menu", selectionScreen with "shop", and
  // "skinunlock" and "rateus" are all lower case. With autoPlay off a tween stays still until
  // something starts it, so a playing one shows that it was asked to run.
  for (const char* id : {"menu", "gameplay", "pause", "settings", "shop", "skinunlock", "win", "lose", "NoInternet", "rateus"})
    tweens.push_back({{"type", "TweenAnimation"}, {"tweenId", id}, {"kind", "value"}, {"endValue", 1}, {"duration", 10},
                      {"autoPlay", false}});
  objects.push_back({{"name", "Tweens"}, {"components", tweens}});
  objects.push_back({{"name", "Flow"}, {"components", {ui}}});
  return {{"objects", objects}};
}

struct Flow {
  // The preferences go in before the scene loads, and one frame runs afterwards, so a test calls
  // its first operation on a flow that has already started.
  explicit Flow(std::vector<std::pair<std::string, int>> prefs = {}) : run(std::move(prefs)) {
    run.Load(FlowScene());
    run.ctx().Frame();
  }
  UIManager& ui() { return *UIManager::instance.Get(); }
  bool Shown(const char* panel) { return run.Obj(panel)->activeSelf(); }
  // How far the tween of an id has run: restarted ones are near 0.
  bool Restarted(const std::string& id) {
    // The first tween with the id decides, by whether it is playing at this moment. An id that no
    // tween carries gives false, so a misspelt one fails the test instead of passing.
    for (auto* t : run.engine().world().FindObjectsOfType<fw::TweenAnimation>())
      if (t->tweenId == id) return t->tween().IsPlaying();
    return false;
  }
  FrontendRun run;
};

}  // namespace

TEST(UIManager, EachScreenChangeSwitchesItsPanelsAndRestartsItsTweens) {
  // Only the last operation in call is the one under test. Those before it open the panel that has
  // to disappear: Shop runs Gameplay first, so "gameplay" is on and its being hidden afterwards is
  // the work of Shop.
  struct Case {
    const char* op;
    std::function<void(UIManager&)> call;
    std::vector<const char*> shown, hidden;
    const char* tween;
  };
  std::vector<Case> cases = {
      {"Gameplay", [](UIManager& u) { u.Gameplay(); }, {"gameplay"}, {"mainMenu"}, "gameplay"},
      {"Settings", [](UIManager& u) { u.Settings(); }, {"settings"}, {"mainMenu"}, "settings"},
      {"SelectionScreen", [](UIManager& u) { u.SelectionScreen(); }, {"selectionScreen"}, {"mainMenu"}, "shop"},
      {"Shop", [](UIManager& u) { u.Gameplay(); u.Shop(); }, {"selectionScreen"}, {"gameplay"}, "shop"},
      {"SkinUnlock", [](UIManager& u) { u.Gameplay(); u.SkinUnlock(); }, {"skinUnlock"}, {"gameplay"}, "skinunlock"},
      {"WinScreen", [](UIManager& u) { u.SkinUnlock(); u.WinScreen(); }, {"win"}, {"skinUnlock"}, "win"},
      {"LoseScreen", [](UIManager& u) { u.LoseScreen(); }, {"lose"}, {}, "lose"},
      {"Pause", [](UIManager& u) { u.Gameplay(); u.Pause(); }, {"pause"}, {"gameplay"}, "pause"},
      {"ShowNoInternet(true)", [](UIManager& u) { u.Gameplay(); u.ShowNoInternet(true); }, {"NoInternet"}, {"gameplay"}, "NoInternet"},
      {"ShowNoInternet(false)", [](UIManager& u) { u.Gameplay(); u.ShowNoInternet(false); }, {}, {"gameplay", "NoInternet"}, "NoInternet"},
      {"RateUsPanel(true)", [](UIManager& u) { u.RateUsPanel(true); }, {"rateUs"}, {}, "rateus"},
      {"Menu", [](UIManager& u) { u.Settings(); u.Menu(); }, {"mainMenu"}, {"settings", "selectionScreen"}, "menu"},
  };
  for (const Case& c : cases) {
    // A new scene for each row keeps panels and tweens left on by one operation from satisfying
    // the checks of the next.
    Flow flow;
    c.call(flow.ui());
    for (const char* p : c.shown) EXPECT_TRUE(flow.Shown(p)) << c.op << " shows " << p;
    for (const char* p : c.hidden) EXPECT_FALSE(flow.Shown(p)) << c.op << " hides " << p;
    EXPECT_TRUE(flow.Restarted(c.tween)) << c.op << " restarts " << c.tween;
  }
  Flow flow;
  // Closing the prompt stands outside the table because it has to be open first, and no tween is
  // expected of it here.
  flow.ui().RateUsPanel(true);
  flow.ui().RateUsPanel(false);
  EXPECT_FALSE(flow.Shown("rateUs"));
}

TEST(UIManager, PauseTwiceAndResumeWithoutPause) {
  {
    // The stored level supplies the number in the event name, level_4_pause_click. The block ends
    // this run before the next Flow is built, as both are reached through the one static
    // UIManager::instance.
    Flow flow({{"Level", 4}});
    flow.ui().Gameplay();
    flow.ui().Pause();
    // A second pause is logged again but does not nest: the time scale stays at 0, and a single
    // Resume brings it back to 1.
    flow.ui().Pause();
    EXPECT_EQ(flow.run.engine().time().timeScale, 0.0f);
    EXPECT_EQ(flow.run.Count("level_4_pause_click"), 2);
    flow.ui().Resume();
    EXPECT_EQ(flow.run.engine().time().timeScale, 1.0f);
  }
  Flow fresh;
  fresh.ui().Resume();  // no pause before it
  EXPECT_EQ(fresh.run.engine().time().timeScale, 1.0f);
  EXPECT_TRUE(fresh.Shown("gameplay"));
  EXPECT_FALSE(fresh.Shown("pause"));
}

TEST(UIManager, WinNoThanksLogsTheWonLevelAndTheStartsLogTheSession) {
  // Gameplay logs the stored level as it is, 7, while the win screen logs the one before it, 7 - 1
  // = 6. In a real race the stored level has already moved on when the win screen opens, so the
  // level just won is one lower.
  Flow flow({{"Level", 7}, {"Session", 3}});
  flow.ui().Gameplay();
  EXPECT_EQ(flow.run.Count("level_7_start"), 1);
  EXPECT_EQ(flow.run.Count("s_3_level_7_start"), 1);
  flow.ui().WinScreen();
  EXPECT_EQ(flow.run.Count("level_6_continue_click"), 1);
  flow.ui().WinNoThanks();
  EXPECT_EQ(flow.run.Count("level_6_win_nothanks"), 1);
}

TEST(UIManager, StartPutsTimeBackAndNamesTheLevel) {
  FrontendRun run({{"Level", 12}});
  // Stands for a scene left while paused. The time scale is set before the load, so the 1 checked
  // below can only come from the flow starting up.
  run.engine().time().timeScale = 0;
  json doc = FlowScene();
  doc["objects"].push_back({{"id", "label"}, {"name", "label"}, {"components", {{{"type", "Text"}}}}});
  doc["objects"].back();
  // The flow object is found by its name, since the label added above is now the last in the list.
  for (auto& o : doc["objects"])
    if (o["name"] == "Flow") o["components"][0]["LevelCounter"] = "label";
  run.Load(doc);
  run.ctx().Frame();
  EXPECT_EQ(run.engine().time().timeScale, 1.0f);
  EXPECT_EQ(run.Get<fw::ui::Text>("label")->text, "Level 12");
  EXPECT_TRUE(run.Obj("mainMenu")->activeSelf());
}

TEST(UI_SlideIn, SmoothZeroStaysOffScreenAndOneSnapsHome) {
  // Home is (10, 20) and the offsets are one canvas size, 1280 by 720: from the bottom the panel
  // starts at y = 20 - 720 = -700, from the left at x = 10 - 1280 = -1270. A smooth of 0 leaves it
  // there, 1 takes it home in one step.
  struct Case {
    const char* type;
    float smooth;
    glm::vec2 afterOneFrame;
  } cases[] = {
      {"FromBottom", 0, {10, 20 - 720}}, {"FromBottom", 1, {10, 20}}, {"FromTop", 0, {10, 20 + 720}},
      {"FromLeft", 0, {10 - 1280, 20}},  {"FromRight", 1, {10, 20}},  {"FromRight", 0, {10 + 1280, 20}},
  };
  for (const Case& c : cases) {
    FrontendRun run;
    run.Load({{"objects",
               {{{"name", "Canvas"},
                 {"components", {{{"type", "Canvas"}}}},
                 {"children",
                  {{{"name", "Panel"},
                    {"active", false},
                    {"components",
                     {{{"type", "RectTransform"}, {"anchoredPosition", {10, 20}}},
                      {{"type", "UI_SlideIn"}, {"slideType", c.type}, {"smooth", c.smooth}}}}}}}}}}});
    fw::GameObject* panel = run.Obj("Panel");
    // The panel was loaded inactive and is opened here, so the frames that follow are its first
    // active ones.
    panel->SetActive(true);
    // Three frames must give the same place as one: at 0 the panel never moves, and at 1 it has
    // already arrived.
    run.ctx().Frames(3);
    glm::vec2 p = panel->GetComponent<fw::ui::RectTransform>()->anchoredPosition();
    EXPECT_NEAR(p.x, c.afterOneFrame.x, 0.01f) << c.type << " " << c.smooth;
    EXPECT_NEAR(p.y, c.afterOneFrame.y, 0.01f) << c.type << " " << c.smooth;
  }
}

TEST(UI_SlideIn, ItGlidesHomeAlsoWhileTheGameIsPausedAndCloseSendsItUp) {
  FrontendRun run;
  run.Load({{"objects",
             {{{"name", "Canvas"},
               {"components", {{{"type", "Canvas"}}}},
               {"children",
                {{{"name", "Panel"},
                  {"components", {{{"type", "RectTransform"}}, {{"type", "UI_SlideIn"}, {"smooth", 0.2}}}}}}}}}}});
  auto* rect = run.Obj("Panel")->GetComponent<fw::ui::RectTransform>();
  // With game time stopped, a slide that depended on scaled time would not move, and neither the
  // way home nor the way out could finish.
  run.engine().time().timeScale = 0;
  run.ctx().Frames(120);
  EXPECT_NEAR(rect->anchoredPosition().y, 0.0f, 0.5f);
  run.Get<UI_SlideIn>("Panel")->CloseWindow();
  run.ctx().Frames(120);
  // Home is y = 0 here, so the closed panel rests one canvas height above it, at 720.
  EXPECT_NEAR(rect->anchoredPosition().y, 720.0f, 0.5f);
}

namespace {
// The prompt is a panel of the flow, so RateUs is tested on top of the whole flow scene. The
// thanks text starts hidden.
json RateScene() {
  json doc = FlowScene();
  doc["objects"].push_back({{"id", "thanks"}, {"name", "thanks"}, {"active", false}, {"components", {{{"type", "Text"}}}}});
  doc["objects"].push_back({{"name", "Rate"}, {"components", {{{"type", "RateUs"}, {"Thanks", "thanks"}}}}});
  return doc;
}
}  // namespace

TEST(RateUs, ShowsAtLevelSixAndSendsHighRatingsToTheStorePage) {
  // The levels on both sides of 6 show that the prompt asks for exactly that level and not for
  // every level from 6 on.
  struct Case {
    int level;
    bool prompt;
  } levels[] = {{5, false}, {6, true}, {7, false}};
  for (auto c : levels) {
    FrontendRun run({{"Level", c.level}});
    run.Load(RateScene());
    run.ctx().Frame();
    EXPECT_EQ(run.Obj("rateUs")->activeSelf(), c.prompt) << c.level;
  }
  // Four stars is the lowest rating that opens the store. The 0 row stands for submitting without
  // having chosen a star.
  struct Stars {
    int stars;
    bool opens;
  } ratings[] = {{3, false}, {4, true}, {5, true}, {0, false}};
  for (auto r : ratings) {
    FrontendRun run({{"Level", 6}});
    fw::AddDeviceSystems(run.engine(), std::nullopt);  // the package identifier
    std::vector<std::string> opened;
    // The recorder collects the addresses in a local vector held by reference. It has to be taken
    // out again before that vector goes out of scope, or a later call would write to a dead
    // object.
    fw::UrlOpener::SetRecorder([&](const std::string& url) { opened.push_back(url); });
    run.Load(RateScene());
    run.ctx().Frame();
    auto* rate = run.Get<RateUs>("Rate");
    if (r.stars > 0) rate->stars(r.stars);
    else rate->submit();  // never rated: "stars" reads 0
    run.ctx().Seconds(1.5);
    EXPECT_TRUE(opened.empty()) << "not before the thanks are over";
    // Together the two waits place the end of the thanks between 1.5 and 1.7 seconds after the
    // rating.
    run.ctx().Seconds(0.2);
    fw::UrlOpener::SetRecorder(nullptr);
    // The prompt closes whatever the rating was, also when the store is not opened.
    EXPECT_FALSE(run.Obj("rateUs")->activeSelf());
    if (r.opens) {
      ASSERT_EQ(opened.size(), 1u) << r.stars;
      EXPECT_EQ(opened[0], "https://play.google.com/store/apps/details?id=org.freewheel.bmx");
    } else {
      EXPECT_TRUE(opened.empty()) << r.stars;
    }
  }
}

TEST(RateUs, AStoreAddressThatIsNotHttpIsNeverOpened) {
  FrontendRun run({{"Level", 6}});
  std::vector<std::string> opened;
  fw::UrlOpener::SetRecorder([&](const std::string& url) { opened.push_back(url); });
  run.Load(RateScene());
  run.ctx().Frame();
  auto* rate = run.Get<RateUs>("Rate");
  rate->storeUrl = "file:///etc/passwd";
  // Five stars would open a web address, so the rating cannot be what holds this one back. The log
  // line checked below proves that the address was refused, and not merely that the delay was
  // still running.
  rate->stars(5);
  run.ctx().Seconds(2);
  fw::UrlOpener::SetRecorder(nullptr);
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(run.ctx().log().Contains("not http(s); not opened"));
}

TEST(InternetRestricion, ShowsThePanelOnceWhileOfflineAndHidesItWhenBack) {
  FrontendRun run;
  fw::AddWebRequests(run.engine());
  fw::SystemInfo* info = fw::AddDeviceSystems(run.engine(), std::nullopt).info;
  // Set before the detector exists, so that it starts out offline although the probe server would
  // answer.
  info->SetReachabilityOverride(fw::NetworkReachability::NotReachable);
  fw::testing::HttpTestServer server;
  server.Route("/probe", fw::testing::HttpTestResponse::Status(204));
  json doc = FlowScene();
  doc["objects"].push_back({{"name", "Gate"}, {"components", {{{"type", "InternetRestricion"}}}}});
  run.Load(doc);
  run.ctx().Frame();
  auto* gate = InternetRestricion::Main.Get();
  gate->SetContextToLevelEnd();  // no connectivity monitor: never shown
  EXPECT_FALSE(run.Obj("NoInternet")->activeSelf());
  auto* detector = run.engine().world().CreateObject("Detector")->AddComponent<ConnectionDetector>();
  // The address is replaced before the detector's first frame, so its probes go to the local
  // server.
  detector->probeUrl = server.Url("/probe");
  run.ctx().Frames(2);
  gate->SetContextToLevelEnd();
  gate->SetContextToLevelEnd();  // still offline: nothing more
  EXPECT_EQ(gate->currentContext, InternetCheckContext::LevelEnd);
  EXPECT_TRUE(run.Obj("NoInternet")->activeSelf());
  EXPECT_EQ(run.Count("Started_Online_Went_Offline"), 1);
  // The button only checks again: while still offline it leaves the panel open and logs no return.
  gate->OKButton();
  EXPECT_TRUE(run.Obj("NoInternet")->activeSelf());
  EXPECT_EQ(run.Count("Started_Offline_Went_Online"), 0);
  info->SetReachabilityOverride(fw::NetworkReachability::ReachableViaLocalAreaNetwork);
  // The probe is a real HTTP request, so its answer arrives in real time and not after a fixed
  // number of frames. The short sleeps give it at least three seconds in all, and the loop ends as
  // soon as the detector reports a connection.
  for (int i = 0; i < 3000 && !detector->Available(); ++i) {
    run.ctx().Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(detector->Available());
  EXPECT_TRUE(run.Obj("NoInternet")->activeSelf());  // only a check changes it
  gate->OKButton();
  EXPECT_FALSE(run.Obj("NoInternet")->activeSelf());
  EXPECT_EQ(run.Count("Started_Offline_Went_Online"), 1);
  // Main is static and would outlive this test. Clearing it lets a later one start without a
  // connectivity monitor, as the first check above needs.
  ConnectionDetector::Main.Reset();
}

TEST(UIManager, TheToastShowsTheMessageWithTheIconAndReleasesItsHandles) {
  {
    fw::testing::TestContext ctx;
    auto device = fw::testing::AddPhone(ctx, fw::testing::FixturePhone());
    UIManager::ShowToastWithIcon("New bike unlocked");
    ASSERT_TRUE(device.bridge->lastToast());
    EXPECT_EQ(device.bridge->lastToast()->text, "New bike unlocked");
    EXPECT_TRUE(device.bridge->lastToast()->customView);
    // A handle still held after building the icon view would keep this count above zero.
    EXPECT_EQ(device.bridge->liveHandles(), 0u);
  }
  fw::testing::TestContext desktop;  // no Android: only the log
  UIManager::ShowToastWithIcon("Saved");
  EXPECT_TRUE(desktop.log().Contains("toast: Saved"));
}
