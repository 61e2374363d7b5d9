/*
 * Keeps the first live component in a shared reference and activates its game object whenever it
 * is enabled.
 */
#include "game/ads/banner_bg_manager.h"

#include "engine/core/game_object.h"

FW_REGISTER_COMPONENT(BannerBGManager)

void BannerBGManager::Awake() {
  if (!Instance.IsValid()) Instance = this;
}

void BannerBGManager::OnEnable() { gameObject()->SetActive(true); }

void BannerBGManager::OnDestroy() {
  if (Instance.Get() == this) Instance.Reset();
}
