/*
 * Keeps a bounded copy of the engine log and shows the lines that pass the level switches and text
 * filter in an ImGui window. Log lines enter a mutex-guarded inbox on the thread that wrote them;
 * Collect moves them on the main thread into m_records, and RefreshView adds the passing ones to
 * m_visible. Lines carry running numbers, and subtracting m_dropped turns a number into an index
 * in m_records. Awake sets up the inbox, listener and panel, and Release takes the hooks down from
 * OnDestroy or the destructor.
 */
#include "engine/debug/log_console.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/debug/imgui_layer.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"

namespace fw {
namespace {

constexpr size_t kDefaultCapacity = 2000;
int g_consolesMade = 0;  // window ids stay unique in the shared ImGui context
int g_consolesLive = 0;  // places a new window below the ones open

// ASCII only: log lines are ours, and the locale's tolower is a call per character.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ContainsNoCase(const std::string& haystack, const std::string& needle) {
  auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                        [](char a, char b) { return Lower(a) == Lower(b); });
  return it != haystack.end();
}

ImVec4 LevelColour(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return ImVec4(0.78f, 0.78f, 0.78f, 1.0f);
    case LogLevel::Warning: return ImVec4(1.0f, 0.82f, 0.35f, 1.0f);
    case LogLevel::Error: return ImVec4(1.0f, 0.42f, 0.42f, 1.0f);
  }
  return ImVec4(1, 1, 1, 1);
}

}  // namespace

void LogConsole::Describe(TypeBuilder<LogConsole>& t) {
  t.Field("capacity", &LogConsole::capacity)
      .Field("showDebug", &LogConsole::showDebug)
      .Field("showWarning", &LogConsole::showWarning)
      .Field("showError", &LogConsole::showError)
      .Field("filter", &LogConsole::filter)
      .Field("autoScroll", &LogConsole::autoScroll)
      .Method("Clear", &LogConsole::Clear);
}
FW_REGISTER_COMPONENT(LogConsole)

LogConsole::~LogConsole() { Release(); }

// capacity is a public field that can change after Awake has checked it. Cast directly, -5 would
// become a huge size_t and nothing would be dropped; here it gives 2000.
size_t LogConsole::Capacity() const { return capacity >= 1 ? static_cast<size_t>(capacity) : kDefaultCapacity; }

void LogConsole::Awake() {
  if (capacity < 1) {
    Log::Warning("LogConsole on \"{}\": capacity {} is below 1; keeping {} lines", gameObject()->name, capacity,
                 kDefaultCapacity);
    capacity = static_cast<int>(kDefaultCapacity);
  }
  m_inbox = std::make_shared<Inbox>();
  m_inbox->capacity = Capacity();
  // The listener owns the inbox with us, so a worker still inside it when we go away is harmless.
  m_listener = Log::AddListener([inbox = m_inbox](const LogRecord& r) {
    std::lock_guard lock(inbox->mutex);
    // Trimming waits for twice the limit: at 2000, the 4001st line cuts the inbox to the newest
    // 2000, so the costly erase at the front comes once in about 2000 lines.
    inbox->lines.push_back(r);
    // Nobody collects while the console is disabled: keep the newest lines only.
    if (inbox->lines.size() > 2 * inbox->capacity)
      inbox->lines.erase(inbox->lines.begin(), inbox->lines.end() - static_cast<std::ptrdiff_t>(inbox->capacity));
  });
  // Listen first, then copy the ring: a line written in between is in both and skipped once.
  for (LogRecord& r : Log::Recent(Capacity())) {
    // If the ring ends at sequence 57 and the inbox holds 57 and 58, Collect will add 58 alone.
    m_seededThrough = std::max(m_seededThrough, r.sequence);
    Add(std::move(r));
  }

  m_ordinal = ++g_consolesMade;
  m_place = g_consolesLive++;
  m_windowId = fmt::format("Log###LogConsole{}", m_ordinal);
  auto layer = ImGuiLayer::Acquire(engine());
  if (layer) {
    m_layer = std::move(layer).value();
    m_panel = m_layer->AddPanel([this] { DrawWindow(); });
    // The game's UI leaves a press over the console to the console.
    m_ui = engine().GetSystem<UiSystem>();
    if (m_ui) m_pressTaker = m_ui->eventSystem().AddPressTaker([] { return ImGuiLayer::WantsMouse(); });
  } else {
    m_noWindowReason = layer.error();
  }
}

void LogConsole::Start() {
  // Said here rather than in Awake: the debug log is often switched on just after the console
  // is made.
  if (!m_layer)
    Log::Debug("log console: {}; keeping the last {} lines without drawing them", m_noWindowReason, Capacity());
}

void LogConsole::Update() { Collect(); }

void LogConsole::OnDestroy() { Release(); }

// Runs twice in a normal teardown, from OnDestroy and again from the destructor. Each id or
// pointer is reset once used, and m_place of -1 means that this console holds no place in the live
// count, so the second run changes nothing.
void LogConsole::Release() {
  if (m_place >= 0) --g_consolesLive;
  m_place = -1;
  if (m_listener) Log::RemoveListener(m_listener);
  m_listener = 0;
  // The panel captures this, and other holders can keep the layer alive past this console, so
  // dropping our reference alone would not stop it from being called.
  if (m_layer && m_panel) m_layer->RemovePanel(m_panel);
  m_panel = 0;
  if (m_ui) m_ui->eventSystem().RemovePressTaker(m_pressTaker);
  m_ui = nullptr;
  m_layer.reset();
}

void LogConsole::Collect() {
  if (!m_inbox) return;
  std::vector<LogRecord> lines;
  {
    std::lock_guard lock(m_inbox->mutex);
    m_inbox->capacity = Capacity();
    // Swapping keeps the lock short: threads that log wait for neither the sort nor the filling of
    // m_records.
    lines.swap(m_inbox->lines);
  }
  // Listeners run outside the log's lock, so lines from two threads can arrive out of order.
  std::stable_sort(lines.begin(), lines.end(), [](const LogRecord& a, const LogRecord& b) { return a.sequence < b.sequence; });
  for (LogRecord& r : lines)
    if (r.sequence > m_seededThrough) Add(std::move(r));
}

void LogConsole::Add(LogRecord record) {
  ++m_levelCounts[static_cast<size_t>(record.level)];
  m_records.push_back(std::move(record));
  size_t cap = Capacity();
  // A loop, since capacity may have been lowered: going from 2000 to 500 with a full list, the
  // next Add drops 1501 lines.
  while (m_records.size() > cap) {
    --m_levelCounts[static_cast<size_t>(m_records.front().level)];
    m_records.pop_front();
    ++m_dropped;
  }
  while (!m_visible.empty() && m_visible.front() < m_dropped) m_visible.pop_front();
}

void LogConsole::Clear() {
  // Numbering goes on instead of restarting: with 100 dropped and 40 kept, m_dropped becomes 140
  // and the next line is number 140. Lines still in the inbox are not touched and arrive with the
  // next Collect.
  m_dropped += m_records.size();
  m_records.clear();
  m_visible.clear();
  m_scanned = m_dropped;
  m_levelCounts = {};
}

// Tests against the m_view snapshot and not the live switches, so all numbers in m_visible were
// chosen by the same settings.
bool LogConsole::Passes(const LogRecord& r) const {
  switch (r.level) {
    case LogLevel::Debug:
      if (!m_view.debug) return false;
      break;
    case LogLevel::Warning:
      if (!m_view.warning) return false;
      break;
    case LogLevel::Error:
      if (!m_view.error) return false;
      break;
  }
  return m_view.text.empty() || ContainsNoCase(r.message, m_view.text) || ContainsNoCase(r.context, m_view.text);
}

void LogConsole::RefreshView() {
  ViewKey key{showDebug, showWarning, showError, filter};
  if (!m_viewValid || !(key == m_view)) {
    m_view = std::move(key);
    m_viewValid = true;
    m_visible.clear();
    m_scanned = m_dropped;
  }
  m_scanned = std::max(m_scanned, m_dropped);
  uint64_t end = m_dropped + m_records.size();
  for (uint64_t n = m_scanned; n < end; ++n)
    if (Passes(m_records[n - m_dropped])) m_visible.push_back(n);
  m_scanned = end;
}

// The pointers aim into m_records and hold until their line is dropped or cleared; appending to a
// deque leaves them valid.
std::vector<const LogRecord*> LogConsole::VisibleRecords() {
  Collect();
  RefreshView();
  std::vector<const LogRecord*> out;
  out.reserve(m_visible.size());
  for (uint64_t n : m_visible) out.push_back(&m_records[n - m_dropped]);
  return out;
}

void LogConsole::DrawWindow() {
  // The panel stays registered while the component is disabled, so the check is made here.
  if (!isActiveAndEnabled()) return;
  Collect();
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  float offset = 24.0f * static_cast<float>(m_place % 6);
  ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x + 16 + offset, viewport->WorkPos.y + 16 + offset),
                          ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(viewport->WorkSize.x * 0.6f, viewport->WorkSize.y * 0.45f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowBgAlpha(0.85f);
  // ImGui wants End after every Begin, even when Begin returns false for a collapsed window.
  if (ImGui::Begin(m_windowId.c_str())) DrawList();
  ImGui::End();
}

void LogConsole::DrawList() {
  // The counts are part of the label, the ids after ### keep the switches the same widgets.
  std::string label = fmt::format("Debug ({})###debug", CountOf(LogLevel::Debug));
  ImGui::Checkbox(label.c_str(), &showDebug);
  ImGui::SameLine();
  label = fmt::format("Warning ({})###warning", CountOf(LogLevel::Warning));
  ImGui::Checkbox(label.c_str(), &showWarning);
  ImGui::SameLine();
  label = fmt::format("Error ({})###error", CountOf(LogLevel::Error));
  ImGui::Checkbox(label.c_str(), &showError);
  ImGui::SameLine();
  ImGui::Checkbox("auto-scroll", &autoScroll);
  ImGui::SameLine();
  if (ImGui::Button("clear")) Clear();
  ImGui::SetNextItemWidth(-1.0f);
  ImGui::InputTextWithHint("##filter", "filter", &filter);
  ImGui::Separator();
  // Comes after the widgets, which may have changed a switch, the filter or, through clear, the
  // records; the rows below index m_records through m_visible.
  RefreshView();

  ImGui::BeginChild("##lines", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(m_visible.size()));
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const LogRecord& r = m_records[m_visible[static_cast<size_t>(i)] - m_dropped];
      m_line.clear();
      if (r.context.empty())
        fmt::format_to(std::back_inserter(m_line), "{:9.3f}  {}", r.realtime, r.message);
      else
        fmt::format_to(std::back_inserter(m_line), "{:9.3f}  [{}] {}", r.realtime, r.context, r.message);
      ImGui::PushStyleColor(ImGuiCol_Text, LevelColour(r.level));
      ImGui::TextUnformatted(m_line.data(), m_line.data() + m_line.size());
      ImGui::PopStyleColor();
    }
  }
  clipper.End();
  // Follows new lines just while the view is at the end, so scrolling up to read holds its
  // position.
  if (autoScroll && ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
  ImGui::EndChild();
}

bool LogConsole::WantsMouse() { return ImGuiLayer::WantsMouse(); }
bool LogConsole::WantsKeyboard() { return ImGuiLayer::WantsKeyboard(); }

Result<GameObject*> LogConsole::Open(Engine& engine) {
  auto console = engine.scenes().loader().InstantiatePrefab(kPrefab);
  if (!console) return MakeError(console.error());
  console.value()->dontDestroyOnLoad = true;
  return console.value();
}

}  // namespace fw
