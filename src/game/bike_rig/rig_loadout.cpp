#include "game/bike_rig/rig_loadout.h"

#include <fmt/format.h>

#include "engine/assets/asset_store.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"
#include "game/bike_rig/bicycle_status.h"
#include "game/race/player_other_data.h"
#include "game/race/pref_keys.h"

void RigLoadout::Describe(fw::TypeBuilder<RigLoadout>& t) {
  t.Field("frameModel", &RigLoadout::frameModel)
      .Field("drivetrain", &RigLoadout::drivetrain)
      .Field("cockpit", &RigLoadout::cockpit)
      .Field("handModel", &RigLoadout::handModel)
      .Field("frontWheel", &RigLoadout::frontWheel)
      .Field("rearWheel", &RigLoadout::rearWheel)
      .Field("rider", &RigLoadout::rider)
      .Field("cyclePrefix", &RigLoadout::cyclePrefix)
      .Field("riderPrefix", &RigLoadout::riderPrefix)
      .Field("ragdollPrefix", &RigLoadout::ragdollPrefix);
}
FW_REGISTER_COMPONENT(RigLoadout)

namespace {

// Wears what `from` draws: its mesh and its material.
void Wear(const fw::Ref<fw::GameObject>& to, const fw::GameObject* from) {
  fw::GameObject* dst = to.Get();
  fw::MeshRenderer* d = dst ? dst->GetComponent<fw::MeshRenderer>() : nullptr;
  fw::MeshRenderer* s = from ? from->GetComponent<fw::MeshRenderer>() : nullptr;
  if (!d || !s) return;
  if (!s->mesh.empty()) d->mesh = s->mesh;
  else if (s->sharedMesh()) d->SetMesh(s->sharedMesh());
  if (s->material) d->SetMaterial(s->material);
}

const fw::GameObject* Part(const fw::GameObject& root, std::string_view path) {
  fw::Transform* t = root.transform().Find(path);
  return t ? t->gameObject() : nullptr;
}

}  // namespace

void RigLoadout::Awake() {
  // Before any Start of the rig: the rider's IK handler takes the skin it finds then.
  fw::PreferenceStore& prefs = engine().prefs();
  Apply(prefs.GetInt(PrefKeys::SelectedCycle, PrefKeys::SelectionDefault),
        prefs.GetInt(PrefKeys::SelectedSkin, PrefKeys::SelectionDefault),
        prefs.GetInt(PrefKeys::SelectedHand, PrefKeys::SelectionDefault));
}

void RigLoadout::Apply(int cycle, int skin, int hand) {
  m_wornCycle = 0;
  if (DressBicycle(cycle, hand)) {
    m_wornCycle = cycle;
  } else if (cycle != 1) {
    fw::Log::Warning("rig loadout: bicycle {} could not be worn; wearing bicycle 1 instead", cycle);
    if (DressBicycle(1, hand)) m_wornCycle = 1;
  }
  m_wornSkin = DressRider(skin) ? skin : 0;
  // The prefab's rider and its doll stay together when the skin could not be worn.
  if (m_wornSkin) DressRagdoll(m_wornSkin);
}

bool RigLoadout::DressBicycle(int cycle, int hand) {
  // The race's asset is read, never run: it is built under a holder that stays inactive, so
  // none of its parts wakes, and it goes once its looks are copied.
  fw::World& world = engine().world();
  fw::GameObject* holder = world.CreateObject("Loadout Pattern");
  holder->SetActive(false);
  const std::string path = fmt::format("{}{}", cyclePrefix, cycle);
  auto spawned = engine().scenes().loader().InstantiatePrefab(path, &holder->transform());
  bool ok = false;
  if (!spawned) {
    fw::Log::Error("rig loadout: bicycle {}: {}", path, spawned.error());
  } else if (const PlayerOtherData* data = spawned.value()->GetComponent<PlayerOtherData>(); !data) {
    fw::Log::Error("rig loadout: bicycle {} has no PlayerOtherData on its root", path);
  } else {
    const fw::GameObject& bike = *spawned.value();
    Wear(frameModel, Part(bike, "Body/Frame"));
    Wear(drivetrain, Part(bike, "Body/Drivetrain"));
    Wear(cockpit, Part(bike, "Body/Handlebar Pivot/Cockpit"));
    Wear(frontWheel, Part(bike, "Body/Handlebar Pivot/Front Wheel"));
    Wear(rearWheel, Part(bike, "Body/Rear Wheel"));
    int h = hand - 1;
    if (h < 0 || h >= static_cast<int>(data->Hands.size())) {
      fw::Log::Warning("rig loadout: hand {} is not on bicycle {} ({} there); wearing the first", hand, cycle,
                       data->Hands.size());
      h = 0;
    }
    if (!data->Hands.empty()) Wear(handModel, data->Hands[h].Get());
    ok = true;
  }
  world.Destroy(holder);
  return ok;
}

bool RigLoadout::DressRider(int skin) {
  fw::GameObject* holder = rider.Get();
  if (!holder) {
    fw::Log::Warning("rig loadout {}: no rider holder; the rider stays as it is", gameObject()->name);
    return false;
  }
  const std::string path = fmt::format("{}{}", riderPrefix, skin);
  auto spawned = engine().scenes().loader().InstantiatePrefab(path, &holder->transform());
  if (!spawned) {
    fw::Log::Error("rig loadout: rider {}: {}; the rig's own rider and rag-doll ride", path, spawned.error());
    return false;
  }
  fw::GameObject* worn = spawned.value();
  // The prefab's skin goes: out of the holder first, so nothing that looks for the rider's
  // constraints this frame finds two.
  std::vector<fw::GameObject*> old;
  for (fw::Transform* child : holder->transform().children())
    if (child->gameObject() != worn) old.push_back(child->gameObject());
  for (fw::GameObject* o : old) {
    o->SetActive(false);
    o->transform().SetParent(nullptr, false);
    engine().world().Destroy(o);
  }
  return true;
}

void RigLoadout::DressRagdoll(int skin) {
  BicycleStatus* status = gameObject()->GetComponent<BicycleStatus>();
  // A status without a doll never throws its rider; a skin is no reason to start.
  if (!status || status->ragdollPrefab.empty() || ragdollPrefix.empty()) return;
  const std::string path = fmt::format("{}{}", ragdollPrefix, skin);
  // Read now rather than at the crash: a missing doll is told once, at the start, and the crash
  // still throws the prefab's.
  if (auto doc = engine().assets().LoadJson(path); !doc) {
    fw::Log::Warning("rig loadout: rag-doll {}: {}; a crash throws {}", path, doc.error(), status->ragdollPrefab);
    return;
  }
  status->ragdollPrefab = path;
}
