#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/mailbox.h"
#include "engine/core/type_info.h"

class AnalyticsService;
class RemoteConfigService;

/// One local default of a remote-configuration key, written as text.
struct DefaultValue {
  enum class ValueType { String = 0, Bool = 1, Long = 2, Double = 3 };
  std::string Key;
  std::string Value;
  ValueType Type = ValueType::String;
};

template <>
struct fw::FieldTraits<DefaultValue> {
  static fw::Status Read(const fw::Json& j, DefaultValue& out, const fw::FieldContext& ctx);
};

/// The facade in front of the analytics and remote-configuration service. Every event goes out
/// twice once the service is ready (plain, and with "_on"/"_off" by connectivity); events logged
/// earlier wait in a list and go out once, plainly. Nothing is sent in a development build.
/// The service's completion handlers may run on its own thread: they only post to this
/// component's mailbox, which Update drains on the main thread.
class FirebaseManager : public fw::Component {
  FW_COMPONENT(FirebaseManager)
 public:
  static inline fw::Ref<FirebaseManager> Main;

  std::string Firebase_Instance_ID;
  std::vector<DefaultValue> _defaultValues;
  /// Empty: the defaults shipped in assets/config/remote_defaults.json are used.
  std::string defaultsAsset = "config/remote_defaults";

  static void Describe(fw::TypeBuilder<FirebaseManager>& t);

  bool Initialized() const { return m_initialized; }
  bool dataLoaded() const { return m_dataLoaded; }

  void LogEvent(std::string_view eventName);
  void LogEvent(std::string_view eventName, const fw::Object* sender);
  void SetScreen(std::string_view screenName, const fw::Object* sender);

  std::string GetString(std::string_view key);
  bool GetBool(std::string_view key);
  int64_t GetLong(std::string_view key);
  double GetDouble(std::string_view key);
  std::vector<std::string> GetStrings(std::string_view key);
  std::vector<bool> GetBools(std::string_view key);
  std::vector<int64_t> GetLongs(std::string_view key);
  std::vector<double> GetDoubles(std::string_view key);

  bool TryGetString(std::string_view key, std::string& out);
  bool TryGetBool(std::string_view key, bool& out);
  bool TryGetLong(std::string_view key, int64_t& out);
  bool TryGetDouble(std::string_view key, double& out);
  bool TryGetStrings(std::string_view key, std::vector<std::string>& out);
  bool TryGetBools(std::string_view key, std::vector<bool>& out);
  bool TryGetLongs(std::string_view key, std::vector<int64_t>& out);
  bool TryGetDoubles(std::string_view key, std::vector<double>& out);

  /// Events logged before the service was ready, in order.
  const std::vector<std::string>& offlineEvents() const { return _offlineEvents; }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  /// For quitting, before the services shut down (main thread): waits for the analytics
  /// service's answers and takes them now, so that events queued until it was ready reach it
  /// even when the run ends before a frame would have taken the answer. Does nothing without
  /// a facade.
  static void SettleBeforeQuit();

  /// "Name (Type)" for a component, the name for an object, "" for none.
  static std::string SenderText(const fw::Object* sender);

 private:
  void OnDependencies(int status);
  void InstallDefaults();
  bool RemoteReady(std::string_view key);
  bool Online() const;
  bool Development() const;

  bool m_initialized = false;
  bool m_dataLoaded = false;
  bool m_remoteReady = false;  // the remote-configuration instance has been taken
  std::vector<std::string> _offlineEvents;
  fw::Mailbox m_mailbox;
  std::shared_ptr<AnalyticsService> m_analytics;
  std::shared_ptr<RemoteConfigService> _remoteConfig;
};

/// Logs an event or sets a screen on behalf of an object wired in a scene, once per Connect.
class FirebaseHandler : public fw::Component {
  FW_COMPONENT(FirebaseHandler)
 public:
  static void Describe(fw::TypeBuilder<FirebaseHandler>& t);
  void Connect(fw::Object* sender) { _connectedObject = fw::Ref<fw::Object>(sender); m_connected = true; }
  void LogEvent(std::string eventName);
  void SetScreen(std::string screenName);

 private:
  fw::Ref<fw::Object> _connectedObject;
  bool m_connected = false;
};
