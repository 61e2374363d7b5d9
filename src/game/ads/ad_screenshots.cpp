/*
 * Turns the option text into shots sorted by time, then a coroutine waits for each on the unscaled
 * clock, requests its picture and finally quits the engine.
 */
#include "game/ads/ad_screenshots.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/presentation.h"
#include "engine/render/renderer.h"

FW_REGISTER_COMPONENT(AdScreenshots)

std::vector<std::pair<float, std::string>> AdScreenshots::Parse(const std::string& list) {
  std::vector<std::pair<float, std::string>> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string entry = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t colon = entry.find(':');
    char* end = nullptr;
    float at = colon == std::string::npos ? -1 : std::strtof(entry.c_str(), &end);
    // The number must end exactly at the colon, so "3x:a.png" is skipped, as are a negative time,
    // an empty path and the empty entry after a trailing comma.
    if (colon == std::string::npos || end != entry.c_str() + colon || at < 0 || colon + 1 >= entry.size())
      fw::Log::Warning("--ad-screenshots: \"{}\" is not seconds:path; skipped", entry);
    else
      out.emplace_back(at, entry.substr(colon + 1));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Take waits in list order, so an unsorted late shot would hold up earlier ones.
  std::sort(out.begin(), out.end());
  return out;
}

void AdScreenshots::Start() {
  gameObject()->dontDestroyOnLoad = true;
  StartRoutine(Take());
}

fw::Routine AdScreenshots::Take() {
  double started = engine().time().unscaledTime;
  for (const auto& [at, path] : shots) {
    const auto due = at;  // clang before 16 cannot capture a structured binding
    // Times count from the start, not from the previous shot: 33 then 59 waits 26 s between them.
    co_await fw::WaitUntil([this, started, due] { return engine().time().unscaledTime - started >= due; });
    if (fw::Renderer* r = fw::GetRenderer(engine())) r->RequestScreenshot(path);
    fw::Log::Warning("ad screenshot {} at {:.1f} s", path, engine().time().unscaledTime - started);
  }
  co_await fw::WaitForSecondsRealtime(0.5f);
  engine().Quit();
}
