#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace fw {

enum class LogLevel { Debug = 0, Warning = 1, Error = 2 };

/// One line as kept by the in-memory ring.
struct LogRecord {
  uint64_t sequence = 0;
  LogLevel level = LogLevel::Debug;
  std::string context;  ///< name of the object the line is about, or empty
  std::string message;
  double realtime = 0;  ///< seconds since the log was set up
};

struct LogSettings {
  bool console = true;
  std::string filePath;  ///< empty: no file sink
  /// Earlier runs' log files kept beside the current one (freewheel.1.log, ...).
  int keepPreviousFiles = 4;
  /// The lowest level written to the console; the file and the ring keep every level.
  LogLevel consoleLevel = LogLevel::Debug;
  size_t ringCapacity = 2000;
  bool debugEnabled = true;
};

/// The engine log: console, an optional file and an in-memory ring that the in-game console and
/// tests read. Thread-safe; lines from workers are allowed.
class Log {
 public:
  static void Configure(const LogSettings& settings);

  template <class... A>
  static void Debug(fmt::format_string<A...> f, A&&... a) {
    Write(LogLevel::Debug, {}, fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void Warning(fmt::format_string<A...> f, A&&... a) {
    Write(LogLevel::Warning, {}, fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void Error(fmt::format_string<A...> f, A&&... a) {
    Write(LogLevel::Error, {}, fmt::format(f, std::forward<A>(a)...));
  }

  /// Plain-text forms, with the name of the object the line is about.
  static void Write(LogLevel level, std::string_view context, std::string message);

  /// The global switch for debug lines (the release-build policy turns it off): off, they
  /// reach neither the console, the ring nor listeners, only the log file. Warnings and errors
  /// are always written everywhere.
  static void SetDebugEnabled(bool enabled);
  static bool DebugEnabled();

  /// Copies of the ring, oldest first.
  static std::vector<LogRecord> Recent(size_t max = SIZE_MAX);
  static uint64_t LastSequence();
  static void ClearRing();
  static void Flush();

  /// Adds a listener that sees every line (tests, the console). Returns an id for RemoveListener.
  /// Listeners run on the thread that wrote the line, outside the log's lock. With
  /// `includeGatedDebug` it also sees the debug lines the switch keeps from the console (tools
  /// that wait for a line of the game's, such as a screenshot taken after a hit); those records
  /// have sequence 0 and are not in the ring.
  static int AddListener(std::function<void(const LogRecord&)> listener, bool includeGatedDebug = false);
  /// Once this returns the listener is not running anywhere and never runs again: a call in
  /// progress on another thread is waited for. A listener may remove itself.
  static void RemoveListener(int id);
};

/// Records every line written while it lives; tests assert on it.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogRecord> Records() const;
  /// True if some line contains the text.
  bool Contains(std::string_view text) const;
  size_t Count(std::string_view text) const;
  std::vector<std::string> Messages() const;
  void Clear();

 private:
  mutable std::mutex m_mutex;
  std::vector<LogRecord> m_records;
  int m_id = 0;
};

}  // namespace fw
