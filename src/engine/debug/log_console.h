#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/result.h"
#include "engine/core/type_info.h"

namespace fw {

class ImGuiLayer;
class UiSystem;

/// The in-game log console: a Dear ImGui window titled "Log" over the game listing the engine
/// log, coloured by level, with Debug / Warning / Error switches, a text filter, auto-scroll
/// and clear.
///
/// It keeps its own copy of the lines: the ones in the log's ring when it wakes, then every
/// line written, from any thread (a log listener fills an inbox; the main thread takes it in
/// each Update and before drawing), at most `capacity`, oldest dropped first. The filtered view
/// is kept incrementally, so a frame costs the new lines and the rows on screen.
///
/// Without a window and a renderer that draws to it (headless runs, tests) it still keeps and
/// filters its lines and says once that it has nothing to draw on. Several consoles share the
/// process's one ImGui context (ImGuiLayer); each shows its own "Log" window, offset from the
/// previous one, with its own filters and its own copy of the lines. The ImGui state goes away
/// with the last console. Main thread only, except that lines may be logged from anywhere.
class LogConsole final : public Component {
  FW_COMPONENT(LogConsole)
 public:
  /// Where the console prefab lives under assets/ (what DebugManager._debugConsole names).
  static constexpr const char* kPrefab = "Debug/LogConsole";

  /// Lines kept at most (>= 1).
  int capacity = 2000;
  bool showDebug = true;
  bool showWarning = true;
  bool showError = true;
  /// Case-insensitive text a shown line's message or context contains; empty shows all.
  std::string filter;
  /// Keep the newest line in view while the list is scrolled to its end.
  bool autoScroll = true;

  static void Describe(TypeBuilder<LogConsole>& t);
  ~LogConsole() override;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// Takes in the lines logged since the last call.
  void Collect();
  /// The kept lines, oldest first.
  const std::deque<LogRecord>& records() const { return m_records; }
  /// The kept lines that pass the level switches and the filter, oldest first.
  std::vector<const LogRecord*> VisibleRecords();
  /// Forgets the kept lines (the log's own ring is left alone).
  void Clear();
  /// Kept lines of one level.
  size_t CountOf(LogLevel level) const { return m_levelCounts[static_cast<size_t>(level)]; }
  /// The console has an ImGui window on screen (false headless).
  bool drawing() const { return m_layer != nullptr; }

  /// A console window has the pointer or the keyboard: game input should ignore them.
  static bool WantsMouse();
  static bool WantsKeyboard();
  /// Spawns the console prefab, kept across scene loads.
  static Result<GameObject*> Open(Engine& engine);

 private:
  struct Inbox {
    std::mutex mutex;
    std::vector<LogRecord> lines;
    size_t capacity = 2000;
  };
  struct ViewKey {
    bool debug = true, warning = true, error = true;
    std::string text;
    bool operator==(const ViewKey&) const = default;
  };

  void Release();
  void Add(LogRecord record);
  void RefreshView();
  bool Passes(const LogRecord& r) const;
  size_t Capacity() const;
  void DrawWindow();
  void DrawList();

  std::shared_ptr<Inbox> m_inbox;
  int m_listener = 0;
  uint64_t m_seededThrough = 0;  // lines up to this sequence came from the ring
  std::deque<LogRecord> m_records;
  uint64_t m_dropped = 0;          // lines dropped or cleared so far: m_records[0] is line m_dropped
  std::deque<uint64_t> m_visible;  // numbers (m_dropped-based) of the lines that pass the view
  uint64_t m_scanned = 0;          // lines before this number have been tested against m_view
  ViewKey m_view;
  bool m_viewValid = false;
  std::array<size_t, 3> m_levelCounts{};

  std::shared_ptr<ImGuiLayer> m_layer;
  std::string m_noWindowReason;
  int m_panel = 0;
  UiSystem* m_ui = nullptr;  // whose presses the console takes while the pointer is over it
  int m_pressTaker = 0;
  int m_ordinal = 0;
  int m_place = -1;
  std::string m_windowId;
  std::string m_line;
};

}  // namespace fw
