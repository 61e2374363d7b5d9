/*
 * Start launches a coroutine that configures the player before calling Prepare, then polls until
 * the player is ready, has failed or is gone.
 */
#include "game/frontend/video_player_script.h"

#include "engine/core/log.h"
#include "engine/ui/raw_image.h"
#include "engine/video/video_player.h"

void VideoPlayerScript::Describe(fw::TypeBuilder<VideoPlayerScript>& t) {
  t.Field("videoPlayer", &VideoPlayerScript::videoPlayer)
      .Field("videoUrl", &VideoPlayerScript::videoUrl)
      .Field("rawImage", &VideoPlayerScript::rawImage);
}
FW_REGISTER_COMPONENT(VideoPlayerScript)

void VideoPlayerScript::Start() { StartRoutine(PlayWhenPrepared()); }

fw::Routine VideoPlayerScript::PlayWhenPrepared() {
  if (!videoPlayer || !rawImage || videoUrl.empty()) co_return;
  videoPlayer->url = videoUrl;
  videoPlayer->renderMode = fw::VideoRenderMode::APIOnly;
  videoPlayer->Prepare();
  while (true) {
    co_await fw::WaitForSeconds(1.0f);
    // Resolved again after each wait because the player can be destroyed while the routine sleeps;
    // a failed or vanished player ends the polling, which has no other time limit.
    fw::VideoPlayer* player = videoPlayer.Get();
    if (!player || player->failed()) co_return;  // the player logged why
    if (!player->isPrepared()) continue;
    if (fw::ui::RawImage* image = rawImage.Get()) image->SetTexture(player->texture());
    player->Play();
    co_return;
  }
}
