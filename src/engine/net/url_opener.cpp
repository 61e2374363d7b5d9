#include "engine/net/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/net/web_url.h"

extern char** environ;

namespace fw {
namespace {

UrlOpener::Recorder& RecorderSlot() {
  static UrlOpener::Recorder recorder;
  return recorder;
}

bool Launch(const std::string& url) {
  // argv, not a command line: the address can never be read as shell syntax or an option
  // (it starts with "http").
  char program[] = "xdg-open";
  std::string arg = url;
  char* argv[] = {program, arg.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Log::Warning("OpenUrl: could not start xdg-open for {}: {}", PrintableUrl(url), std::strerror(rc));
    return false;
  }
  // The opener may run as long as it likes; a detached waiter keeps it from becoming a zombie.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace

bool UrlOpener::Open(std::string_view url) {
  auto parsed = ParseWebUrl(url, {"http", "https"});
  if (!parsed.ok()) {
    Log::Warning("OpenUrl: {}", parsed.error());
    return false;
  }
  std::string text(url);
  if (RecorderSlot()) {
    RecorderSlot()(text);
    return true;
  }
  Engine* engine = Engine::Current();
  if (!engine || engine->settings().headless) {
    Log::Debug("OpenUrl (headless, not opened): {}", PrintableUrl(text));
    return true;
  }
  Log::Debug("OpenUrl: {}", PrintableUrl(text));
  Launch(text);
  return true;
}

void UrlOpener::SetRecorder(Recorder recorder) { RecorderSlot() = std::move(recorder); }

bool OpenUrl(std::string_view url) { return UrlOpener::Open(url); }

}  // namespace fw
