#include "game/opponents/ai_brain.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"
#include "engine/ui/text.h"
#include "game/opponents/ai_controller.h"
#include "game/race/game_manager.h"
#include "game/race/level_data.h"
#include "game/race/player_no.h"
#include "game/race/player_other_data.h"

void AiBrain::Describe(fw::TypeBuilder<AiBrain>& t) {
  t.Field("splineFollowers", &AiBrain::splineFollowers)
      .Field("aiControllers", &AiBrain::aiControllers)
      .Field("splineComputer", &AiBrain::splineComputer)
      .Field("xRange", &AiBrain::xRange)
      .Field("player", &AiBrain::player)
      .Field("zDifference", &AiBrain::zDifference)
      .Field("playerRankText", &AiBrain::playerRankText)
      .Method("AssignPlayer", &AiBrain::AssignPlayer)
      .Method("SetSpeedforBooster", &AiBrain::SetSpeedforBooster)
      .Method("UpdateRank", &AiBrain::UpdateRank)
      .Method("AiRandomXOffset", &AiBrain::AiRandomXOffset)
      .Method("AiRandomZOffset", &AiBrain::AiRandomZOffset);
}
FW_REGISTER_COMPONENT(AiBrain)

void AiBrain::Awake() {
  if (!instance) instance = this;
  // Knocked riders and their rag-dolls land on the road and the ground (layer 0, where the
  // player rides too) and pile on ramps and on each other (layer 8); nothing else in the race
  // lives on another layer, and whatever is put there later passes through them.
  if (engine().GetSystem<fw::PhysicsWorld>())
    for (int layer = 0; layer < 32; ++layer)
      fw::Physics::IgnoreLayerCollision(AiController::kKnockedLayer, layer,
                                        layer != 0 && layer != AiController::kKnockedLayer);
}

void AiBrain::OnDestroy() {
  if (instance.Get() == this) instance = nullptr;
}

void AiBrain::Start() {
  // The field is a prefab of its own and cannot name the gameplay screen's rank text; the
  // screen's PlayerNo holder says which text it is.
  if (!playerRankText) {
    if (PlayerNo* holder = engine().world().FindObjectOfType<PlayerNo>(true)) playerRankText = holder->playerRank;
    m_lookForShownText = true;
  }
  StartRoutine(StartUp());
}

namespace {

LevelData* CurrentLevel() {
  GameManager* gm = GameManager::instance.Get();
  return gm ? gm->levelData.Get() : nullptr;
}

std::string LevelText() {
  LevelData* level = CurrentLevel();
  return level ? level->ToString() : std::string();
}

}  // namespace

fw::Routine AiBrain::StartUp() {
  co_await fw::NextFrame();
  fw::Log::Debug("GameManager.instance.levelData: {}", LevelText());
  // The race controller loads the level on its own first frame; a scene without one (or a
  // level that never loads) keeps the field waiting, which costs one test per 0.1 s.
  while (!CurrentLevel()) {
    co_await fw::WaitForSeconds(0.1f);
    co_await fw::NextFrame();
  }
  fw::Log::Debug("GameManager.instance.levelData After: {}", LevelText());
  co_await fw::WaitForSeconds(0.1f);
  AssignPlayer();
  if (LevelData* level = CurrentLevel()) splineComputer = level->splineComputer;
  // A main track that has no length yet (not built, or authored without one) is waited for.
  while (!splineComputer || splineComputer->CalculateLength() <= 0.0) {
    co_await fw::WaitForSeconds(1.0f);
    co_await fw::NextFrame();
    if (!splineComputer)
      if (LevelData* level = CurrentLevel()) splineComputer = level->splineComputer;
  }
  if (GameManager* gm = GameManager::instance.Get()) gm->PartsRebuild();
  co_await fw::NextFrame();
  AiRandomXOffset();
  AiRandomZOffset();
}

void AiBrain::AssignPlayer() {
  PlayerOtherData* bike = GameManager::LoadedBicycle();
  player = bike ? bike->gameObject() : nullptr;
}

void AiBrain::AiRandomXOffset() {
  fw::SplineComputer* main = splineComputer.Get();
  for (auto& ref : splineFollowers) {
    fw::SplineFollower* follower = ref.Get();
    if (!follower) continue;
    float r = engine().random().Range(-xRange, xRange);
    follower->SetMotionOffset(glm::vec2(r, 0.0f));
    follower->SetSpline(main);
  }
}

namespace {
// The player's bicycle, seen from the start line: its length ahead and its width to the side.
constexpr float kStartClearLength = 3.0f;
constexpr float kStartSideGap = 1.6f;
}  // namespace

void AiBrain::AiRandomZOffset() {
  fw::SplineComputer* main = splineComputer.Get();
  if (!main) return;
  main->RebuildImmediate();
  double length = main->CalculateLength();
  fw::Log::Debug("splineLength: {}", length);
  const size_t n = splineFollowers.size();
  zDifference = n > 0 ? static_cast<float>(length * 0.5 / static_cast<double>(n)) : 0.0f;
  for (size_t i = 0; i < n; ++i) {
    float d = engine().random().Range(-0.3f, 0.3f) + zDifference * static_cast<float>(i);
    if (fw::SplineFollower* follower = splineFollowers[i].Get()) {
      // A rider placed by the start line in the player's lane would stand inside the player's
      // bicycle: it starts a bicycle's length and a bit ahead instead.
      if (d < kStartClearLength && std::abs(follower->motionOffset.x) < kStartSideGap) d = kStartClearLength;
      follower->SetDistance(d);
    }
    fw::Log::Debug("splineFollowers {}set at distance{}", i, d);
  }
  m_placed = true;
}

void AiBrain::SetSpeedforBooster() {
  ++m_boosters;
  for (auto& ref : aiControllers)
    if (AiController* c = ref.Get()) c->SetAISpeed(true);
}

double AiBrain::TrackPercent(size_t slot, const fw::SplineFollower& follower, const fw::SplineComputer& main) {
  const fw::SplineComputer* on = follower.spline.Get();
  if (!on || on == &main) return follower.GetUnclippedPercent();
  if (m_riderProjections.size() <= slot) m_riderProjections.resize(slot + 1);
  RiderProjection& p = m_riderProjections[slot];
  // The follower's own sample, not its object: the sideways offset would pull the projection.
  glm::vec3 at = follower.result().position;
  if (!p.valid || at != p.at || main.buildVersion() != p.build) {
    p.percent = main.Project(at, 0.0, 1.0, 4).percent;
    p.at = at;
    p.build = main.buildVersion();
    p.valid = true;
  }
  return p.percent;
}

int AiBrain::CountAhead(double playerPercent) {
  const fw::SplineComputer* main = splineComputer.Get();
  int ahead = 0;
  for (size_t i = 0; i < splineFollowers.size(); ++i) {
    const fw::SplineFollower* follower = splineFollowers[i].Get();
    if (!follower) continue;
    double percent = main ? TrackPercent(i, *follower, *main) : follower->GetPercent();
    if (percent > playerPercent) ++ahead;
  }
  return ahead;
}

void AiBrain::UpdateRank(float) {
  fw::SplineComputer* main = splineComputer.Get();
  fw::GameObject* who = player.Get();
  if (main && who) {
    glm::vec3 at = who->transform().position();
    if (!m_haveProjection || at != m_projectedAt || main->buildVersion() != m_projectedBuild) {
      playerSample = main->Project(at, 0.0, 1.0, 4);
      m_projectedAt = at;
      m_projectedBuild = main->buildVersion();
      m_haveProjection = true;
    }
  }
  if (m_lookForShownText) LookForShownRankText();
  int rank = 1 + CountAhead(playerSample.percent);
  if (rank != m_rank || !m_ranked) fw::Log::Debug("player rank: {}", GetOrdinal(rank));
  m_rank = rank;
  m_ranked = true;
  if (fw::ui::Text* text = playerRankText.Get()) text->SetText(GetOrdinal(rank));
}

void AiBrain::LookForShownRankText() {
  // The game scene has a rank text in its own fallback panel and one in the front end's
  // gameplay screen; both are hidden in the menu. The one on screen once the race runs is the
  // one to write. Looked for once per physics step during the race's first second at most.
  const uint64_t step = time().fixedStepCount;
  if (step == m_lookedAtStep) return;
  m_lookedAtStep = step;
  for (PlayerNo* holder : engine().world().FindObjectsOfType<PlayerNo>(true)) {
    fw::ui::Text* text = holder->playerRank.Get();
    if (text && text->gameObject()->activeInHierarchy()) {
      playerRankText = text;
      m_lookForShownText = false;
      return;
    }
  }
  if (++m_rankTextLooks >= kRankTextLooks) m_lookForShownText = false;
}

std::string AiBrain::GetOrdinal(int number) {
  if (number <= 0) return std::to_string(number);
  const char* suffix = "th";
  int lastTwo = number % 100;
  if (lastTwo < 11 || lastTwo > 13) {
    switch (number % 10) {
      case 1: suffix = "st"; break;
      case 2: suffix = "nd"; break;
      case 3: suffix = "rd"; break;
      default: break;
    }
  }
  return fmt::format("{}{}", number, suffix);
}
