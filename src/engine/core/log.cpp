/*
 * Sends log lines to spdlog sinks, a bounded ring of recent records and registered listeners.
 * Write takes one of two paths: ordinary lines get a sequence number and reach all three, while
 * debug lines written with the switch off go only to the log file and to listeners that asked for
 * them. The shared state sits behind one mutex; listeners are copied out under it and called after
 * it is released. LogCapture is itself a listener that stores what it hears.
 */
#include "engine/core/log.h"

#include <atomic>
#include <chrono>
#include <map>

#include "engine/core/log_file_sink.h"
#include "engine/core/log_redaction.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace fw {
namespace {

// A listener's calls and its removal take its own lock, so RemoveListener returns only once no
// call of it is running on another thread and none starts afterwards. Recursive: a listener may
// log, or remove itself, from inside its call.
struct ListenerSlot {
  std::recursive_mutex calling;
  bool removed = false;
  bool seesGatedDebug = false;
  std::function<void(const LogRecord&)> fn;
};

struct LogState {
  std::mutex mutex;
  std::shared_ptr<spdlog::logger> logger;       // console and file
  std::shared_ptr<spdlog::logger> fileOnly;     // gated debug lines still reach the file
  std::deque<LogRecord> ring;
  size_t ringCapacity = 2000;
  uint64_t sequence = 0;
  // Ordered by id, and ids only grow, so listeners are called in the order they were added.
  std::map<int, std::shared_ptr<ListenerSlot>> listeners;
  int nextListener = 1;
  int gatedListeners = 0;  // listeners that also see debug lines while the switch is off
  // Taken when State() first runs, so a record's realtime counts seconds from the first use of the
  // log, not from Configure.
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

// Atomic because Write reads it before taking the state mutex.
std::atomic<bool> g_debugEnabled{true};

LogState& State() {
  static LogState* state = [] {
    auto* s = new LogState();  // never destroyed: workers may log during shutdown
    // A console logger exists from the start, so lines written before Configure still appear and
    // s.logger is never null.
    s->logger = std::make_shared<spdlog::logger>("freewheel", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    s->logger->set_pattern("%H:%M:%S.%e %^%l%$ %v");
    s->logger->set_level(spdlog::level::debug);
    return s;
  }();
  return *state;
}

spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
  }
  return spdlog::level::info;
}

}  // namespace

// Replaces the loggers but keeps the ring, the sequence and the listeners. A smaller ring capacity
// takes effect at the next recorded line, which trims the excess.
void Log::Configure(const LogSettings& settings) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  std::vector<spdlog::sink_ptr> sinks;
  if (settings.console) {
    sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    sinks.back()->set_level(ToSpd(settings.consoleLevel));
  }
  if (!settings.filePath.empty()) {
    if (auto file = LogFileSink::Open(settings.filePath, settings.keepPreviousFiles, LogFileSink::kMaxBytes))
      sinks.push_back(std::move(file).value());
    else
      fmt::print(stderr, "log file {} could not be opened: {}\n", settings.filePath, file.error());
  }
  s.logger = std::make_shared<spdlog::logger>("freewheel", sinks.begin(), sinks.end());
  s.fileOnly.reset();
  // True only if the file was opened: with the console on, two sinks exceed 1, while a failed open
  // leaves one and fileOnly stays null. The last sink is then the file.
  if (!settings.filePath.empty() && sinks.size() > (settings.console ? 1u : 0u)) {
    s.fileOnly = std::make_shared<spdlog::logger>("freewheel-file", sinks.back());
    s.fileOnly->set_pattern("%H:%M:%S.%e %l %v");
    s.fileOnly->set_level(spdlog::level::debug);
  }
  s.logger->set_pattern("%H:%M:%S.%e %^%l%$ %v");
  s.logger->set_level(spdlog::level::debug);
  s.logger->flush_on(spdlog::level::warn);
  s.ringCapacity = settings.ringCapacity;
  g_debugEnabled = settings.debugEnabled;
}

void Log::Write(LogLevel level, std::string_view context, std::string message) {
  // Done before either path, so the sinks, the ring and the listeners all get the redacted text.
  // The search spares messages without a URL the extra call.
  if (message.find("://") != std::string::npos) message = RedactUrlCredentials(message);
  LogState& s = State();
  if (level == LogLevel::Debug && !DebugEnabled()) {
    // The switch silences the console, the ring and listeners; the state folder's log file
    // keeps every line so that what a release build did can still be read afterwards.
    std::vector<std::shared_ptr<ListenerSlot>> gated;
    LogRecord record;
    {
      std::lock_guard lock(s.mutex);
      if (s.fileOnly) {
        if (context.empty()) s.fileOnly->debug("{}", message);
        else s.fileOnly->debug("[{}] {}", context, message);
      }
      // The common case ends here, without building a record nobody would receive.
      if (s.gatedListeners == 0) return;
      for (auto& [id, slot] : s.listeners)
        if (slot->seesGatedDebug) gated.push_back(slot);
      // The sequence counter is not advanced for a gated line, so LastSequence and the numbering
      // of ring records are unaffected by it.
      record.level = level;
      record.context = std::string(context);
      record.message = std::move(message);
      record.realtime = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.start).count();
    }
    // The state mutex is released by now: it is not recursive, so a listener that logs would
    // otherwise lock it twice.
    for (auto& slot : gated) {
      std::lock_guard calling(slot->calling);
      if (!slot->removed) slot->fn(record);
    }
    return;
  }
  LogRecord record;
  std::vector<std::shared_ptr<ListenerSlot>> listeners;
  {
    // One lock covers numbering, output and the ring, so all three agree on the order of lines
    // from different threads. Listeners run outside it and may hear concurrent lines in another
    // order.
    std::lock_guard lock(s.mutex);
    record.sequence = ++s.sequence;
    record.level = level;
    record.context = std::string(context);
    record.message = std::move(message);
    record.realtime = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.start).count();
    if (record.context.empty())
      s.logger->log(ToSpd(level), "{}", record.message);
    else
      s.logger->log(ToSpd(level), "[{}] {}", record.context, record.message);
    // Added first, trimmed after: at a capacity of 2000 the 2001st record pushes out the oldest,
    // and a capacity of 0 leaves the ring empty.
    s.ring.push_back(record);
    while (s.ring.size() > s.ringCapacity) s.ring.pop_front();
    listeners.reserve(s.listeners.size());
    for (auto& [id, slot] : s.listeners) listeners.push_back(slot);
  }
  for (auto& slot : listeners) {
    std::lock_guard calling(slot->calling);
    if (!slot->removed) slot->fn(record);
  }
}

void Log::SetDebugEnabled(bool enabled) { g_debugEnabled = enabled; }
bool Log::DebugEnabled() { return g_debugEnabled; }

// Returns copies, oldest first. Asking for 50 when 3 are held gives those 3.
std::vector<LogRecord> Log::Recent(size_t max) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  size_t n = std::min(max, s.ring.size());
  return std::vector<LogRecord>(s.ring.end() - static_cast<std::ptrdiff_t>(n), s.ring.end());
}

uint64_t Log::LastSequence() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  return s.sequence;
}

// The sequence keeps counting, so later records never reuse a number.
void Log::ClearRing() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.ring.clear();
}

void Log::Flush() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  // The file sink is shared with fileOnly, so this flushes gated debug lines as well.
  s.logger->flush();
}

int Log::AddListener(std::function<void(const LogRecord&)> listener, bool includeGatedDebug) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  int id = s.nextListener++;
  auto slot = std::make_shared<ListenerSlot>();
  slot->fn = std::move(listener);
  slot->seesGatedDebug = includeGatedDebug;
  // Must match the number of slots with seesGatedDebug set, since Write skips gated delivery when
  // it is 0.
  if (includeGatedDebug) ++s.gatedListeners;
  s.listeners[id] = std::move(slot);
  return id;
}

// An unknown or already removed id is ignored.
void Log::RemoveListener(int id) {
  LogState& s = State();
  std::shared_ptr<ListenerSlot> slot;
  {
    std::lock_guard lock(s.mutex);
    auto it = s.listeners.find(id);
    if (it == s.listeners.end()) return;
    // Keeps the slot alive past the erase. The state mutex is released before waiting on the
    // slot's lock, because a listener in the middle of its call may log and need that mutex.
    slot = std::move(it->second);
    s.listeners.erase(it);
    if (slot->seesGatedDebug) --s.gatedListeners;
  }
  // Waits for a call running on another thread; a line copied the list before the erase sees
  // the flag and skips it.
  std::lock_guard calling(slot->calling);
  slot->removed = true;
}

LogCapture::LogCapture() {
  // The callback captures this, so the capture must stay at one address while registered.
  m_id = Log::AddListener([this](const LogRecord& r) {
    // Lines can arrive from any logging thread while another reads the records.
    std::lock_guard lock(m_mutex);
    m_records.push_back(r);
  });
}

// Once this returns, no other thread is still inside the callback, so the members can be
// destroyed.
LogCapture::~LogCapture() { Log::RemoveListener(m_id); }

std::vector<LogRecord> LogCapture::Records() const {
  std::lock_guard lock(m_mutex);
  return m_records;
}

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

// Counts records, not occurrences: a message holding the text twice adds one. The context is not
// searched.
size_t LogCapture::Count(std::string_view text) const {
  std::lock_guard lock(m_mutex);
  size_t n = 0;
  for (const auto& r : m_records)
    if (r.message.find(text) != std::string::npos) ++n;
  return n;
}

std::vector<std::string> LogCapture::Messages() const {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> out;
  for (const auto& r : m_records) out.push_back(r.message);
  return out;
}

// Empties only this capture's own copy; the shared ring keeps its records.
void LogCapture::Clear() {
  std::lock_guard lock(m_mutex);
  m_records.clear();
}

}  // namespace fw
