// Two autoplay races in the real executable, headless, on the healthy simulated networks: the
// ad decisions it records and the paid impressions it reports must tell the same story.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "game/platform/desktop_record_log.h"
#include "support/http_test_server.h"
#include "support/temp_cleanup.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The paid impressions of the event log, as (network, format) pairs: the primary network's
// reports and the secondary network's own.
std::vector<std::pair<std::string, std::string>> PaidImpressions(const fs::path& db) {
  std::vector<std::pair<std::string, std::string>> out;
  sqlite3* conn = nullptr;
  if (sqlite3_open_v2(db.string().c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << db;
    sqlite3_close(conn);
    return out;
  }
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(conn, "SELECT params FROM events WHERE name IN ('Bigquery_ad_impression', 'ad_impression') ORDER BY id", -1, &st, nullptr);
  while (st && sqlite3_step(st) == SQLITE_ROW) {
    json p = json::parse(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    std::string network = p.value("ad_platform", "");
    for (char& c : network) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    out.emplace_back(network, p.value("ad_format", ""));
  }
  sqlite3_finalize(st);
  sqlite3_close(conn);
  return out;
}

bool FullScreen(const std::string& format) {
  return format.find("INTER") != std::string::npos || format.find("REWARD") != std::string::npos;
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
  fs::path dir = fw::testing::TestScratchDir();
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

  // One record per paid impression in the attribution log and in the event log, except that a
  // primary value paid before the analytics facade was ready (the boot banner's, on a slow
  // start) reaches attribution only; the full-screen ones are exactly the ads the decisions saw
  // shown, network by network.
  auto paid = PaidImpressions(dir / "state/events.db");
  std::string log = ReadAll(dir / "state/freewheel.log");  // the file keeps the debug lines the console may not
  size_t early = 0;
  for (size_t at = log.find("before the analytics facade was ready"); at != std::string::npos;
       at = log.find("before the analytics facade was ready", at + 1))
    ++early;
  EXPECT_EQ(Bodies(dir / "state/attribution.db").size(), paid.size() + early);
  for (const auto& [network, format] : paid)
    if (FullScreen(format)) ++paidBy[network];
  int shown = 0;
  for (const auto& [network, n] : shownBy) shown += n;
  EXPECT_GT(shown, 0) << "no full-screen ad showed in two races";
  EXPECT_EQ(shownBy, paidBy);
}

