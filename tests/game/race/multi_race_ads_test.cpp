// Two autoplay races in the real executable, headless, on the healthy simulated networks: the
// ad decisions it records and the paid impressions it reports must tell the same story.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "game/platform/desktop_record_log.h"
#include "support/http_test_server.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Full-screen ad units of the boot scene, each with the network its pool belongs to.
std::map<std::string, std::string> FullScreenUnits() {
  static const std::map<std::string, std::string> kPools = {
      {"InterstitiallAd", "ADMOB"}, {"RewardeddAd", "ADMOB"}, {"InterstitialRewardedAd", "ADMOB"},
      {"InterstitialAd", "APPLOVIN"}, {"RewardedAd", "APPLOVIN"}};
  std::map<std::string, std::string> units;
  std::function<void(const json&)> walk = [&](const json& o) {
    for (const auto& c : o.value("components", json::array())) {
      auto pool = kPools.find(c.value("type", ""));
      if (pool == kPools.end()) continue;
      for (const auto& [key, value] : c.items())
        if (value.is_array())
          for (const auto& u : value)
            if (u.is_object() && u.contains("AdUnitID")) units[u["AdUnitID"].get<std::string>()] = pool->second;
    }
    for (const auto& child : o.value("children", json::array())) walk(child);
  };
  json boot = json::parse(ReadAll(fs::path(FW_ASSETS_DIR) / "Scenes/Boot.json"));
  for (const auto& o : boot["objects"]) walk(o);
  return units;
}

std::vector<json> Bodies(const fs::path& db) {
  auto records = DesktopRecordLog::ReadRecent(db.string(), 100000);
  EXPECT_TRUE(records) << db;
  std::vector<json> out;
  if (records)
    for (const auto& r : records.value()) out.push_back(json::parse(r.body));
  return out;
}

}  // namespace

TEST(MultiRaceAds, TwoAutoplayRacesRecordOneDecisionPerWinAndOnePaidImpressionPerShownAd) {
  fw::testing::HttpTestServer probe;
  probe.Route("/generate_204", fw::testing::HttpTestResponse::Status(204));
  fs::path dir = fs::temp_directory_path() / fmt::format("fw_multirace_{}", ::getpid());
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Levels 3 and 4: the first levels are off the win placement's list, so these races' wins
  // ask for real interstitials.
  std::string cmd = fmt::format(
      "cd \"{0}\" && XDG_CONFIG_HOME=\"{0}/config\" timeout 240 \"{1}\" --headless --autoplay --races 2 --level 3 --seed 5 "
      "--ad-profile healthy --ad-viewer watch --probe-url {2} --state-dir \"{0}/state\" --data-dir \"{0}/data\" > \"{0}/out.txt\" 2>&1",
      dir.string(), FW_APP_PATH, probe.Url("/generate_204"));
  int status = std::system(cmd.c_str());
  std::string out = ReadAll(dir / "out.txt");
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_NE(out.find("race result: level 3 "), std::string::npos) << out;
  EXPECT_NE(out.find("race result: level 4 "), std::string::npos) << out;

  std::map<std::string, int> shownBy, paidBy;
  std::vector<int> winLevels;
  for (const json& d : Bodies(dir / "state/ad_decisions.db")) {
    if (d["placement"] == "LevelWin_Interstitial") winLevels.push_back(d["level"].get<int>());
    for (const auto& e : d["events"]) {
      std::string ev = e.get<std::string>();
      if (ev.rfind("shown on ", 0) == 0) ++shownBy[ev.substr(9)];
    }
  }
  // Each won race leaves through the win placement once, after "Level" has risen.
  EXPECT_EQ(winLevels, (std::vector<int>{4, 5}));

  auto units = FullScreenUnits();
  ASSERT_FALSE(units.empty());
  for (const json& r : Bodies(dir / "state/attribution.db")) {
    auto unit = units.find(r.value("ad_id", ""));
    if (unit != units.end()) ++paidBy[unit->second];
  }
  int shown = 0;
  for (const auto& [network, n] : shownBy) shown += n;
  EXPECT_GT(shown, 0) << "no full-screen ad showed in two races";
  EXPECT_EQ(shownBy, paidBy);
  fs::remove_all(dir);
}
