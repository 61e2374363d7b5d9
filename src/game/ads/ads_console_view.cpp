/*
 * Draws the decision log's recent records as an ImGui window. Start registers a panel with the
 * shared layer, whose callback runs Draw; Draw edits the two filters and lists what Rows returns,
 * rebuilt on each draw. OnDestroy takes the panel out again.
 */
#include "game/ads/ads_console_view.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <imgui.h>

#include "engine/core/engine.h"
#include "engine/debug/imgui_layer.h"
#include "game/ads/ad_decision_log.h"

namespace {
bool ContainsFolded(const std::string& text, const std::string& needle) {
  if (needle.empty()) return true;
  // Taking unsigned char matters because tolower is undefined for negative char values.
  auto fold = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
  auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                        [&](char a, char b) { return fold(static_cast<unsigned char>(a)) == fold(static_cast<unsigned char>(b)); });
  return it != text.end();
}
}  // namespace

void AdsConsoleView::Describe(fw::TypeBuilder<AdsConsoleView>& t) {
  t.Field("filter", &AdsConsoleView::filter).Field("onlyNotShown", &AdsConsoleView::onlyNotShown);
}
FW_REGISTER_COMPONENT(AdsConsoleView)

void AdsConsoleView::Start() {
  // The last byte is left out because strncpy writes no terminator when the text fills the limit.
  // A longer filter still applies in full until the box is edited.
  std::strncpy(m_filterBuffer, filter.c_str(), sizeof m_filterBuffer - 1);
  auto layer = fw::ImGuiLayer::Acquire(engine());
  if (!layer) return;  // headless: nothing to draw on
  m_layer = layer.value();
  fw::Ref<AdsConsoleView> self(this);
  m_panel = m_layer->AddPanel([self] {
    if (AdsConsoleView* v = self.Get()) v->Draw();
  });
}

void AdsConsoleView::OnDestroy() {
  // The panel must go before the layer is released, as the layer is needed to remove it.
  if (m_layer && m_panel) m_layer->RemovePanel(m_panel);
  m_panel = 0;
  m_layer.reset();
}

std::vector<std::string> AdsConsoleView::Rows() const {
  std::vector<std::string> rows;
  const auto& recent = AdDecisionLog::Get().recent();
  // Walks the ring from its back, so the rows come out in reverse order.
  for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
    if (!ContainsFolded(it->placement, filter)) continue;
    if (onlyNotShown && it->outcome != "not shown") continue;
    rows.push_back(it->Describe());
  }
  return rows;
}

void AdsConsoleView::Draw() {
  ImGui::SetNextWindowSize(ImVec2(620, 420), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowPos(ImVec2(40, 300), ImGuiCond_FirstUseEver);
  if (!ImGui::Begin("Ads")) {
    // ImGui needs End even when Begin returns false for a collapsed window.
    ImGui::End();
    return;
  }
  if (ImGui::InputText("placement", m_filterBuffer, sizeof m_filterBuffer)) filter = m_filterBuffer;
  ImGui::SameLine();
  ImGui::Checkbox("only not shown", &onlyNotShown);
  ImGui::Separator();
  ImGui::BeginChild("records");
  for (const auto& row : Rows()) {
    // The colour is chosen from the row's text, so it depends on Describe writing ": not shown".
    bool notShown = row.find(": not shown") != std::string::npos;
    if (notShown) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.75f, 0.4f, 1.0f));
    ImGui::TextUnformatted(row.c_str());
    if (notShown) ImGui::PopStyleColor();
    ImGui::Separator();
  }
  ImGui::EndChild();
  ImGui::End();
}
