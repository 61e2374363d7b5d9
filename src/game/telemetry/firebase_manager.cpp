/*
 * Puts analytics events and remote settings behind one surviving component. Awake starts the
 * service's dependency check; its answer travels through the mailbox to OnDependencies, which
 * releases the queued events and lets InstallDefaults build typed defaults and begin the chain of
 * set, fetch and activate. Service callbacks only post, so their results are applied when Update
 * or SettleBeforeQuit drains the mailbox. Settings are read through the TryGet methods, which need
 * the remote service to have been taken, and the Get methods wrap those. FirebaseHandler passes a
 * single call on to the manager for a connected object.
 */
#include "game/telemetry/firebase_manager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <map>
#include <optional>

#include "engine/assets/asset_store.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/io/printable_text.h"
#include "game/ads/connection_detector.h"
#include "game/platform/analytics_service.h"
#include "game/platform/platform_services.h"
#include "game/platform/remote_config_service.h"

namespace {

// An all-blank text comes back empty, because b runs up to e before the second loop starts. The
// casts matter: isspace is undefined for a negative char, which bytes above 127 can be.
std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Conversions of default texts and of array pieces: "True"/"False" in any case, decimal
// integers, decimal numbers. Anything else does not convert.
std::optional<bool> ParseBool(std::string_view text) {
  std::string t = Lower(Trim(text));
  if (t == "true") return true;
  if (t == "false") return false;
  return std::nullopt;
}

// from_chars must use up the whole trimmed text: " 42 " gives 42, while "42x" stops early and
// fails. A value outside 64 bits sets ec and fails too, and so does "+5", since from_chars takes
// no plus sign.
std::optional<int64_t> ParseLong(std::string_view text) {
  std::string t = Trim(text);
  int64_t v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
  return v;
}

// strtod has to reach the terminating zero, so "1.5x" fails. It would accept "inf" and "nan"
// itself, and turns an overflow into infinity; the isfinite test rejects all of these.
std::optional<double> ParseDouble(std::string_view text) {
  std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  if (!end || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Keeps empty pieces, so positions stay meaningful: "a;;b" gives "a", "", "b", and "1;2;" gives
// three pieces with the last one empty. An empty text gives one empty piece, not an empty list.
std::vector<std::string> SplitSemicolons(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t pos = text.find(';', start);
    pieces.push_back(text.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
    if (pos == std::string::npos) break;
    start = pos + 1;
  }
  return pieces;
}

const char* TypeName(DefaultValue::ValueType t) {
  switch (t) {
    case DefaultValue::ValueType::String: return "String";
    case DefaultValue::ValueType::Bool: return "Bool";
    case DefaultValue::ValueType::Long: return "Long";
    case DefaultValue::ValueType::Double: return "Double";
  }
  return "?";
}

}  // namespace

// Builds the entry in a local and moves it to out only at the end, so a failed read leaves out
// untouched.
fw::Status fw::FieldTraits<DefaultValue>::Read(const fw::Json& j, DefaultValue& out, const fw::FieldContext& ctx) {
  if (!j.is_object() || !j.contains("Key") || !j["Key"].is_string())
    return fw::MakeError(ctx.Where() + "a default needs a \"Key\" text");
  DefaultValue v;
  v.Key = j["Key"].get<std::string>();
  if (j.contains("Value")) {
    const auto& value = j["Value"];
    // A bare JSON value is turned into its text, so true and "true" both end up as the text true
    // and are converted later by Type. A missing Value leaves the text empty.
    v.Value = value.is_string() ? value.get<std::string>() : value.dump();
  }
  // A missing Type, or one that is not a string, counts as String; only an unknown name is an
  // error.
  std::string type = j.contains("Type") && j["Type"].is_string() ? j["Type"].get<std::string>() : "String";
  if (type == "String") v.Type = DefaultValue::ValueType::String;
  else if (type == "Bool") v.Type = DefaultValue::ValueType::Bool;
  else if (type == "Long") v.Type = DefaultValue::ValueType::Long;
  else if (type == "Double") v.Type = DefaultValue::ValueType::Double;
  else return fw::MakeError(ctx.Where() + "\"Type\" is String, Bool, Long or Double, not \"" + fw::PrintableText(type, 40) + "\"");
  out = std::move(v);
  return {};
}

void FirebaseManager::Describe(fw::TypeBuilder<FirebaseManager>& t) {
  t.Field("_defaultValues", &FirebaseManager::_defaultValues).Field("defaultsAsset", &FirebaseManager::defaultsAsset);
}
FW_REGISTER_COMPONENT(FirebaseManager)

std::string FirebaseManager::SenderText(const fw::Object* sender) {
  if (!sender) return {};
  if (auto* c = dynamic_cast<const fw::Component*>(sender))
    return c->gameObject()->name + " (" + c->Type().name + ")";
  return sender->name;
}

bool FirebaseManager::Development() const { return engine().settings().developmentBuild; }

bool FirebaseManager::Online() const {
  // Without a connectivity monitor nothing says the device is online: "_off".
  ConnectionDetector* detector = ConnectionDetector::Main.Get();
  return detector && detector->Available();
}

void FirebaseManager::Awake() {
  // A later instance destroys its own game object and returns before it touches Main or the
  // service, so the first one keeps its queue and its state.
  if (Main.IsValid() && Main.Get() != this) {
    gameObject()->world().Destroy(gameObject());
    return;
  }
  Main = this;
  gameObject()->dontDestroyOnLoad = true;
  m_analytics = Platform().analytics;
  // Without the service m_initialized stays false: events keep collecting in _offlineEvents, and
  // the remote configuration is never taken, because only OnDependencies leads there.
  if (!m_analytics) {
    fw::Log::Warning("Could not resolve all Firebase dependencies: {}", DependencyStatusName(DependencyStatus::UnavailableMissing));
    return;
  }
  // The callback holds a mailbox sender and a Ref instead of this. The answer may come after the
  // component is gone; the posted lambda then gets null from self and does nothing.
  auto sender = m_mailbox.sender();
  fw::Ref<FirebaseManager> self(this);
  m_analytics->CheckAndFixDependencies([sender, self](DependencyStatus status) {
    sender.Post([self, status] {
      if (FirebaseManager* m = self.Get()) m->OnDependencies(static_cast<int>(status));
    });
  });
}

void FirebaseManager::Update() { m_mailbox.Drain(); }

void FirebaseManager::SettleBeforeQuit() {
  FirebaseManager* m = Main.Get();
  if (!m || !m->m_analytics) return;
  // Flush has to come before Drain: an answer that arrives during the flush is only posted to the
  // mailbox, and would stay there if the mailbox had been drained first.
  m->m_analytics->Flush();
  // The start-up check's answer hands the queued events to the service; the instance id and
  // the remote defaults it asks for next need no answer before the end.
  m->m_mailbox.Drain();
}

void FirebaseManager::OnDestroy() {
  // A destroyed duplicate also gets here, and must not clear the reference to the surviving
  // instance.
  if (Main.Get() == this) Main.Reset();
}

// Runs on the main thread out of the mailbox. The status comes as an int because the header does
// not declare the enum.
void FirebaseManager::OnDependencies(int statusValue) {
  auto status = static_cast<DependencyStatus>(statusValue);
  if (status != DependencyStatus::Available) {
    fw::Log::Warning("Could not resolve all Firebase dependencies: {}", DependencyStatusName(status));
    return;
  }
  fw::Log::Debug("Firebase Initialized");
  m_analytics->SetAnalyticsCollectionEnabled(true);
  // The queue and the instance id are handled once, even if another Available answer arrives.
  // InstallDefaults stands outside this guard and would run again.
  if (!m_initialized) {
    // Queued names go straight to the service, not through LogEvent, which would put them back in
    // the queue while m_initialized is false. They get no connectivity twin, since the state at
    // logging time was not stored.
    for (const auto& name : _offlineEvents) m_analytics->LogEvent(name);
    _offlineEvents.clear();
    auto sender = m_mailbox.sender();
    fw::Ref<FirebaseManager> self(this);
    m_analytics->GetAnalyticsInstanceId([sender, self](bool ok, std::string id) {
      sender.Post([self, ok, id = std::move(id)] {
        FirebaseManager* m = self.Get();
        if (!m) return;
        if (ok) {
          m->Firebase_Instance_ID = id;
          fw::Log::Debug("Firebase App Instance ID: {}", id);
        } else {
          fw::Log::Debug("Failed to get Firebase App Instance ID.");
        }
      });
    });
    // Set without waiting for the instance id, so Firebase_Instance_ID can still be empty while
    // Initialized() is true.
    m_initialized = true;
  }
  InstallDefaults();
}

void FirebaseManager::InstallDefaults() {
  _remoteConfig = Platform().remoteConfig;
  if (!_remoteConfig) return;
  // From here on the TryGet methods ask the service, although the defaults and the fetched data
  // come later; dataLoaded() tells when the chain has finished.
  m_remoteReady = true;
  // Defaults already present in the field win, and the asset is then not read at all. This also
  // keeps a second run from appending the asset's entries twice.
  if (_defaultValues.empty() && !defaultsAsset.empty()) {
    auto doc = engine().assets().LoadJson(defaultsAsset);
    if (!doc) {
      fw::Log::Warning("remote config defaults: {}", doc.error());
    } else if (doc.value()->contains("defaults") && (*doc.value())["defaults"].is_array()) {
      // Read uses only Where() of the context, to prefix its errors with the asset and index;
      // there are no object references to resolve.
      struct Ctx : fw::FieldContext {
        std::string where;
        fw::Object* Resolve(std::string_view) const override { return nullptr; }
        std::string Where() const override { return where; }
      } ctx;
      // Entry by entry: one bad default must not cost the others (every switch would read
      // false, which turns the ads off).
      const auto& entries = (*doc.value())["defaults"];
      for (size_t i = 0; i < entries.size(); ++i) {
        ctx.where = fmt::format("{}: defaults[{}]: ", defaultsAsset, i);
        DefaultValue entry;
        fw::Status s = fw::FieldTraits<DefaultValue>::Read(entries[i], entry, ctx);
        if (s) {
          _defaultValues.push_back(std::move(entry));
          continue;
        }
        const auto& e = entries[i];
        // The key is read again from the raw entry because the error for a bad Type does not name
        // it. It stays empty when the entry has no usable key.
        std::string key = e.is_object() && e.contains("Key") && e["Key"].is_string() ? e["Key"].get<std::string>() : "";
        fw::Log::Warning("remote config defaults: {}{}; skipped", s.error(),
                         key.empty() ? std::string() : fmt::format(" (key {})", fw::PrintableText(key, 80)));
      }
    }
  }
  // Keyed by name, so of two valid defaults with the same key the later one wins; a later invalid
  // one is skipped and leaves the earlier in place.
  std::map<std::string, RemoteDefault> map;
  for (const auto& d : _defaultValues) {
    // Texts are taken as they are, before the emptiness test, so an empty String default is valid
    // while an empty Bool, Long or Double is skipped.
    if (d.Type == DefaultValue::ValueType::String) {
      map[d.Key] = d.Value;
      continue;
    }
    if (Trim(d.Value).empty()) {
      fw::Log::Warning("Remote Config Default Value for {} is Empty", d.Key);
      continue;
    }
    std::optional<RemoteDefault> converted;
    if (d.Type == DefaultValue::ValueType::Bool) {
      if (auto b = ParseBool(d.Value)) converted = *b;
    } else if (d.Type == DefaultValue::ValueType::Long) {
      if (auto l = ParseLong(d.Value)) converted = *l;
    } else if (auto v = ParseDouble(d.Value)) {
      converted = *v;
    }
    if (!converted) {
      // Skipped like an empty text, so the key reads as the cleared value until fetched.
      fw::Log::Warning("Remote Config Default Value for {} is not a valid {}: \"{}\"", d.Key, TypeName(d.Type),
                       fw::PrintableText(d.Value, 80));
      continue;
    }
    map[d.Key] = *converted;
  }
  fw::Log::Debug("Remote Config Ready to Fetch Data!");
  auto sender = m_mailbox.sender();
  fw::Ref<FirebaseManager> self(this);
  auto remote = _remoteConfig;
  // Three steps follow one another, each started only after the previous answer has passed through
  // the mailbox: SetDefaults, Fetch, Activate. Each posted step checks self first, since the
  // component may be gone by then. The captured shared pointer keeps the service alive meanwhile.
  // A fetch that does not end in Success stops the chain, and m_dataLoaded stays false.
  remote->SetDefaults(std::move(map), [sender, self, remote] {
    sender.Post([self, remote] {
      if (!self.IsValid()) return;
      fw::Log::Debug("Fetching Remote Config data...");
      auto fetchSender = self->m_mailbox.sender();
      remote->Fetch(0.0, [fetchSender, self, remote] {
        fetchSender.Post([self, remote] {
          if (!self.IsValid()) return;
          if (remote->lastFetchStatus() != RemoteConfigService::FetchStatus::Success) return;
          auto activateSender = self->m_mailbox.sender();
          remote->Activate([activateSender, self, remote](bool) {
            activateSender.Post([self, remote] {
              FirebaseManager* m = self.Get();
              if (!m) return;
              fw::Log::Debug("Remote data loaded and ready (last fetch time {}).", remote->lastFetchTimeMs());
              m->m_dataLoaded = true;
            });
          });
        });
      });
    });
  });
}

// Development builds return before the queue as well, so nothing builds up there. When ready and
// online, "level" goes out as "level" and "level_on"; connectivity is looked up at this moment.
void FirebaseManager::LogEvent(std::string_view eventName) {
  if (Development()) return;
  if (m_initialized) {
    m_analytics->LogEvent(eventName);
    m_analytics->LogEvent(std::string(eventName) + (Online() ? "_on" : "_off"));
  } else {
    _offlineEvents.emplace_back(eventName);
  }
}

// Writes its two log lines even if the event is then queued or, in a development build, dropped.
// For a component the log context is its game object's name.
void FirebaseManager::LogEvent(std::string_view eventName, const fw::Object* sender) {
  std::string text = SenderText(sender);
  std::string context = sender ? sender->name : std::string();
  if (auto* c = dynamic_cast<const fw::Component*>(sender)) context = c->gameObject()->name;
  fw::Log::Write(fw::LogLevel::Debug, context, fmt::format("Logging Firebase event {} by {}", eventName, text));
  fw::Log::Write(fw::LogLevel::Debug, context,
                 fmt::format("Logging Firebase event {}{}by {}", eventName, Online() ? "_on  " : "_off  ", text));
  LogEvent(eventName);
}

// Unlike an event, a screen set too early is dropped with a warning and not queued. Once ready it
// goes out as one event, without a connectivity twin.
void FirebaseManager::SetScreen(std::string_view screenName, const fw::Object* sender) {
  if (!m_initialized) {
    fw::Log::Warning("Could not set Screen name, Firebase not yet initialized.{}", screenName);
    return;
  }
  fw::Log::Debug("Setting Firebase screen {} by {}", screenName, SenderText(sender));
  if (Development()) return;
  m_analytics->LogEvent(kScreenViewEvent, {{std::string(kScreenNameParameter), std::string(screenName)}});
}

bool FirebaseManager::RemoteReady(std::string_view key) {
  if (m_remoteReady && _remoteConfig) return true;
  fw::Log::Warning("Could not fetch Value for {}, Remote Config not yet initialized.", key);
  return false;
}

// The TryGet methods clear out first, so a false result never leaves an old value behind. True
// means the service was asked, not that the key has a value there.
bool FirebaseManager::TryGetString(std::string_view key, std::string& out) {
  out.clear();
  if (!RemoteReady(key)) return false;
  out = _remoteConfig->GetValue(key).text;
  return true;
}
bool FirebaseManager::TryGetBool(std::string_view key, bool& out) {
  out = false;
  if (!RemoteReady(key)) return false;
  out = _remoteConfig->GetValue(key).AsBool();
  return true;
}
bool FirebaseManager::TryGetLong(std::string_view key, int64_t& out) {
  out = 0;
  if (!RemoteReady(key)) return false;
  out = _remoteConfig->GetValue(key).AsLong();
  return true;
}
bool FirebaseManager::TryGetDouble(std::string_view key, double& out) {
  out = 0;
  if (!RemoteReady(key)) return false;
  out = _remoteConfig->GetValue(key).AsDouble();
  return true;
}
// Pieces are not trimmed: "a; b" gives "a" and " b". The typed lists below build on this and trim
// while parsing.
bool FirebaseManager::TryGetStrings(std::string_view key, std::vector<std::string>& out) {
  out.clear();
  if (!RemoteReady(key)) return false;
  out = SplitSemicolons(_remoteConfig->GetValue(key).text);
  return true;
}

namespace {
// A piece that does not convert keeps its place with the cleared value, so positions still
// line up with the text; the warning names the key, the piece and its position.
template <class T, class Parse>
std::vector<T> ConvertPieces(std::string_view key, const std::vector<std::string>& pieces, Parse parse, const char* type) {
  std::vector<T> out;
  out.reserve(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    auto v = parse(pieces[i]);
    if (!v)
      fw::Log::Warning("Remote Config value {}: piece {} (\"{}\") is not a {}; read as {}", key, i,
                       fw::PrintableText(pieces[i], 80), type, T{});
    out.push_back(v ? static_cast<T>(*v) : T{});
  }
  return out;
}
}  // namespace

bool FirebaseManager::TryGetBools(std::string_view key, std::vector<bool>& out) {
  out.clear();
  std::vector<std::string> pieces;
  if (!TryGetStrings(key, pieces)) return false;
  out = ConvertPieces<bool>(key, pieces, ParseBool, "bool");
  return true;
}
bool FirebaseManager::TryGetLongs(std::string_view key, std::vector<int64_t>& out) {
  out.clear();
  std::vector<std::string> pieces;
  if (!TryGetStrings(key, pieces)) return false;
  out = ConvertPieces<int64_t>(key, pieces, ParseLong, "64-bit integer");
  return true;
}
bool FirebaseManager::TryGetDoubles(std::string_view key, std::vector<double>& out) {
  out.clear();
  std::vector<std::string> pieces;
  if (!TryGetStrings(key, pieces)) return false;
  out = ConvertPieces<double>(key, pieces, ParseDouble, "number");
  return true;
}

// The Get methods ignore the result, so a read before the service is taken gives the cleared value
// (empty, false or 0) plus RemoteReady's warning. Callers that must tell this from a real 0 need
// the TryGet form.
std::string FirebaseManager::GetString(std::string_view key) {
  std::string v;
  (void)TryGetString(key, v);
  return v;
}
bool FirebaseManager::GetBool(std::string_view key) {
  bool v = false;
  (void)TryGetBool(key, v);
  return v;
}
int64_t FirebaseManager::GetLong(std::string_view key) {
  int64_t v = 0;
  (void)TryGetLong(key, v);
  return v;
}
double FirebaseManager::GetDouble(std::string_view key) {
  double v = 0;
  (void)TryGetDouble(key, v);
  return v;
}
std::vector<std::string> FirebaseManager::GetStrings(std::string_view key) {
  std::vector<std::string> v;
  (void)TryGetStrings(key, v);
  return v;
}
std::vector<bool> FirebaseManager::GetBools(std::string_view key) {
  std::vector<bool> v;
  (void)TryGetBools(key, v);
  return v;
}
std::vector<int64_t> FirebaseManager::GetLongs(std::string_view key) {
  std::vector<int64_t> v;
  (void)TryGetLongs(key, v);
  return v;
}
std::vector<double> FirebaseManager::GetDoubles(std::string_view key) {
  std::vector<double> v;
  (void)TryGetDoubles(key, v);
  return v;
}

void FirebaseHandler::Describe(fw::TypeBuilder<FirebaseHandler>& t) {
  t.Method("LogEvent", &FirebaseHandler::LogEvent).Method("SetScreen", &FirebaseHandler::SetScreen);
}
FW_REGISTER_COMPONENT(FirebaseHandler)

void FirebaseHandler::LogEvent(std::string eventName) {
  if (!m_connected) {
    fw::Log::Write(fw::LogLevel::Warning, gameObject()->name,
                   "Logging Firebase Event through FirebaseHandler on " + gameObject()->name +
                       " requires a Connection to be Established first");
    return;
  }
  // The connection is used up even when there is no manager to receive the event. LogEvent and
  // SetScreen share it, so calling both takes two Connects.
  if (FirebaseManager* m = FirebaseManager::Main.Get()) m->LogEvent(eventName, _connectedObject.Get());
  _connectedObject.Reset();
  m_connected = false;
}

void FirebaseHandler::SetScreen(std::string screenName) {
  if (!m_connected) {
    fw::Log::Write(fw::LogLevel::Warning, gameObject()->name,
                   "Setting Firebase Screen through FirebaseHandler on " + gameObject()->name +
                       " requires a Connection to be Established first");
    return;
  }
  // m_connected is kept apart from the reference, so a Connect with a null sender still counts.
  if (FirebaseManager* m = FirebaseManager::Main.Get()) m->SetScreen(screenName, _connectedObject.Get());
  _connectedObject.Reset();
  m_connected = false;
}
