/*
 * Keeps three maps of key to text: defaults, the last fetched document and the activated values.
 * Fetch fills the fetched map, Activate copies it over the active one and saves it, and GetValue
 * looks in the active map before the defaults, so a fetch alone changes no answer. SetDefaults,
 * Fetch and Activate post their work to the worker, and m_valuesMutex guards the maps against
 * readers on other threads. The saved file goes back through the same parser as a download.
 */
#include "game/platform/desktop_remote_config.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/result.h"
#include "engine/io/file_io.h"
#include "engine/io/printable_text.h"
#include "engine/net/web_request.h"
#include "engine/net/web_url.h"

namespace {
// A string is taken as it is because dump() would put quotes around it. Numbers do go through
// dump(), so 3 becomes "3".
std::string ToText(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  return v.dump();
}
std::string DefaultText(const RemoteDefault& d) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) return v;
        else if constexpr (std::is_same_v<T, bool>) return v ? "true" : "false";
        else if constexpr (std::is_same_v<T, int64_t>) return std::to_string(v);
        else return fmt::format("{}", v);
      },
      d);
}
}  // namespace

DesktopRemoteConfig::DesktopRemoteConfig(Options options) : m_options(std::move(options)) {
  if (!m_options.getter) {
    // The lambda copies the limits and shares the stop flag instead of holding the service itself.
    m_options.getter = [max = m_options.maxDocumentBytes, timeout = m_options.timeoutSeconds, stopping = m_stopping](
                           const std::string& url, std::string& body, std::string& error) {
      fw::WebRequestOptions o;
      o.abort = stopping;
      o.maxBodyBytes = max;
      o.timeoutSeconds = timeout;
      // Connecting gets at most 10 of the seconds allowed: a limit of 15 gives 10, a limit of 4
      // gives 4.
      o.connectTimeoutSeconds = std::min(10.0, timeout);
      fw::WebResponse r = fw::WebRequest::Perform("GET", url, {}, {}, o);
      if (r.failure != fw::WebFailure::None) {
        error = r.error;
        return false;
      }
      body = std::move(r.body);
      return true;
    };
  }
  // Runs before the worker exists, so no job can compete with it, and GetValue has last run's
  // values as soon as the constructor returns.
  LoadActivated();
  m_worker = std::make_unique<JobWorker>(JobWorker::IdleTask(), m_options.pace);
}

DesktopRemoteConfig::~DesktopRemoteConfig() {
  // Raised before the worker is reset; the other way round, the reset could wait for a running
  // transfer until its timeout.
  m_stopping->store(true);
  m_worker.reset();
}

void DesktopRemoteConfig::Flush() { m_worker->Flush(); }

void DesktopRemoteConfig::LoadActivated() {
  // No path or no file yet, as on a first run, is normal: m_active stays empty without a warning.
  if (m_options.activatedPath.empty() || !std::filesystem::exists(m_options.activatedPath)) return;
  auto text = fw::ReadFileLimited(m_options.activatedPath, m_options.maxDocumentBytes);
  if (!text) {
    fw::Log::Warning("remote config: activated values unreadable ({}); starting from the defaults", text.error());
    return;
  }
  auto parsed = ParseDocument(text.value());
  if (!parsed) {
    fw::Log::Warning("remote config: activated values in {} are unreadable ({}); starting from the defaults",
                     m_options.activatedPath, parsed.error());
    return;
  }
  std::lock_guard lock(m_valuesMutex);
  m_active = parsed.value();
}

void DesktopRemoteConfig::SaveActivated() {
  if (m_options.activatedPath.empty()) return;
  nlohmann::json j;
  {
    // The lock covers just the copy into JSON, so GetValue on another thread never waits for the
    // disk.
    std::lock_guard lock(m_valuesMutex);
    j["values"] = m_active;
  }
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(m_options.activatedPath).parent_path(), ec);
  // A full disk or a crash leaves the last good values in place, never an empty file.
  fw::Status written = fw::WriteFileAtomically(m_options.activatedPath, j.dump(2));
  if (!written) fw::Log::Warning("remote config: {}; the values stay as they were saved before", written.error());
}

fw::Result<std::map<std::string, std::string>> DesktopRemoteConfig::ParseDocument(const std::string& text) {
  auto parsed = fw::AssetStore::ParseJson(text, "the document");
  if (!parsed) return fw::MakeError(parsed.error());
  const nlohmann::json& j = parsed.value();
  if (!j.is_object()) return fw::MakeError("the document must be a JSON object");
  // For the flat form this refers to j itself, not a copy; the address test below depends on that.
  const nlohmann::json& values = j.contains("values") ? j["values"] : j;
  if (!values.is_object()) return fw::MakeError("\"values\" must be an object");
  std::map<std::string, std::string> out;
  for (auto& [key, value] : values.items()) {
    // "comment" is a remark only at the top level of a flat document. {"comment":"x","speed":3}
    // yields speed alone, while a "comment" inside "values" is kept as a key.
    if (key == "comment" && &values == &j) continue;
    // Skipping is not an error: once activated, such a key is absent and GetValue falls back to
    // its default.
    if (value.is_object() || value.is_array() || value.is_null()) continue;  // not a value this game reads
    out[key] = ToText(value);
  }
  return out;
}

void DesktopRemoteConfig::SetDefaults(std::map<std::string, RemoteDefault> defaults, std::function<void()> done) {
  m_worker->Post([this, defaults = std::move(defaults), done] {
    {
      std::lock_guard lock(m_valuesMutex);
      // The new set replaces the old one whole, so a key left out of it loses its default.
      m_defaults.clear();
      for (auto& [k, v] : defaults) m_defaults[k] = DefaultText(v);
    }
    // Called after the lock is released, because a handler may call GetValue, which takes the same
    // mutex.
    if (done) done();
  });
}

void DesktopRemoteConfig::Fetch(double, std::function<void()> done) {
  // Set before posting; set afterwards, it could overwrite the result of a job that had already
  // finished.
  m_status = FetchStatus::Pending;
  m_worker->Post([this, done] {
    const std::string& url = m_options.url;
    std::string body, error;
    bool ok = false;
    if (url.empty()) {
      error = "no remote-config address is configured";
    } else if (url.rfind("file://", 0) == 0) {
      // The limit holds while reading: an endless file stops there.
      auto text = fw::ReadFileLimited(url.substr(7), m_options.maxDocumentBytes);
      ok = text.ok();
      if (ok) body = std::move(text.value());
      else error = text.error();
    } else if (url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0) {
      ok = m_options.getter ? m_options.getter(url, body, error) : (error = "no web client", false);
    } else {
      error = "only https:// and file:// addresses are fetched";
    }
    // Checked here as well because a getter supplied in the options is not told the limit. A body
    // of exactly the limit passes.
    if (ok && body.size() > m_options.maxDocumentBytes) {
      ok = false;
      error = "document larger than the limit";
    }
    if (ok) {
      auto parsed = ParseDocument(body);
      if (parsed) {
        std::lock_guard lock(m_valuesMutex);
        m_fetched = parsed.value();
      } else {
        // A document that does not parse counts as a failed fetch and leaves the earlier m_fetched
        // in place.
        ok = false;
        error = parsed.error();
      }
    }
    if (ok) {
      // Stored before the status, so whoever sees Success also sees its time. A failure keeps the
      // time of the last success.
      m_fetchTimeMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
      m_status = FetchStatus::Success;
    } else {
      fw::Log::Warning("remote config fetch from {} failed: {}", url.empty() ? "(none)" : fw::PrintableUrl(url),
                       fw::PrintableText(error));
      m_status = FetchStatus::Failure;
    }
    if (done) done();
  });
}

void DesktopRemoteConfig::Activate(std::function<void(bool)> done) {
  m_worker->Post([this, done] {
    bool changed;
    {
      std::lock_guard lock(m_valuesMutex);
      changed = m_active != m_fetched;
      m_active = m_fetched;
    }
    // Outside the block above because SaveActivated takes the mutex itself. The handler runs after
    // the save attempt.
    SaveActivated();
    if (done) done(changed);
  });
}

RemoteValue DesktopRemoteConfig::GetValue(std::string_view key) const {
  std::lock_guard lock(m_valuesMutex);
  std::string k(key);
  // With speed activated as "3" and defaulting to "2", the answer is "3" from Remote. A key in
  // neither map gets a default-constructed RemoteValue.
  if (auto it = m_active.find(k); it != m_active.end()) return {it->second, RemoteValue::Source::Remote};
  if (auto it = m_defaults.find(k); it != m_defaults.end()) return {it->second, RemoteValue::Source::Default};
  return {};
}
