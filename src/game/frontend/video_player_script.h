#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/type_info.h"

namespace fw {
class VideoPlayer;
namespace ui {
class RawImage;
}
}  // namespace fw

/// Plays a video from an address into a UI raw image: sets the player's source, has it render
/// into its own texture only, prepares it, and once a check (one per second of game time) finds
/// it prepared, shows the player's texture in the raw image and plays. Without a player, an
/// image or an address it does nothing.
class VideoPlayerScript : public fw::Component {
  FW_COMPONENT(VideoPlayerScript)
 public:
  fw::Ref<fw::VideoPlayer> videoPlayer;
  std::string videoUrl;
  fw::Ref<fw::ui::RawImage> rawImage;

  static void Describe(fw::TypeBuilder<VideoPlayerScript>& t);
  void Start() override;

 private:
  fw::Routine PlayWhenPrepared();
};
