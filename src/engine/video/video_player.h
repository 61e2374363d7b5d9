#pragma once
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/graphics/image.h"

namespace fw {

class VideoDecoder;

/// Where a video player's pictures go. API-only: into the player's own texture, which code hands
/// to whatever shows it (a RawImage); the player draws nothing by itself.
enum class VideoRenderMode { APIOnly = 0 };

/// Plays a video into its own texture. The source is a local file, a path inside the assets
/// folder, or a file:// / http(s):// address; libavformat opens it and a decoder thread stays
/// a few frames ahead, so no frame ever waits for the disk, the network or the decoder.
///
/// Prepare() opens the source; isPrepared() turns true once the first picture is in texture().
/// Play() prepares first when needed and starts when prepared. Playback runs on real (unscaled)
/// frame time, so it goes on while the game's time is stopped, and it runs headless too (the
/// texture is written whatever renders it). When the decoder falls behind, the picture shown
/// stays on the last decoded frame until the next one is due.
///
/// A source that cannot be opened or decoded logs one warning naming it, and the player stays
/// unprepared. With the network offline override on, http(s) sources are not opened.
///
/// Scene form: {"type": "VideoPlayer", "url": "Video/clip.webm", "renderMode": 0,
/// "isLooping": false, "playOnAwake": false, "playbackSpeed": 1}.
///
/// Main thread only.
class VideoPlayer final : public Component {
  FW_COMPONENT(VideoPlayer)

 public:
  static void Describe(TypeBuilder<VideoPlayer>& t);

  std::string url;
  VideoRenderMode renderMode = VideoRenderMode::APIOnly;
  bool isLooping = false;
  bool playOnAwake = false;
  float playbackSpeed = 1.0f;

  VideoPlayer();
  ~VideoPlayer() override;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  /// Opens `url` and decodes its first picture in the background. Again after a failure or a
  /// change of `url`: starts over.
  void Prepare();
  void Play();
  void Pause();
  /// Stops, closes the source and keeps the last picture in the texture.
  void Stop();

  bool isPrepared() const { return m_prepared; }
  bool isPlaying() const { return m_playing; }
  /// The source failed to open or decode (logged).
  bool failed() const { return m_failed; }
  /// Seconds of the video shown, from its start.
  double time() const { return m_shownTime; }
  /// Index of the picture in the texture, from 0; -1 before the first.
  long long frame() const { return m_shownFrame; }
  /// Times the video started over (looping).
  int loopCount() const { return m_loops; }
  /// Picture size and rate, known once prepared (0 before).
  int width() const;
  int height() const;
  double frameRate() const;
  double length() const;

  /// The player's own texture: one Image for the player's whole life, its pixels replaced (and
  /// its version raised) for every new picture. Empty until prepared.
  ImagePtr texture() const { return m_texture; }

  /// `url` as the decoder opens it: assets-relative paths made absolute.
  std::string ResolvedSource() const;

 private:
  void Open();
  // Puts the frame due at `clock` (before preparing: the first one) into the texture.
  bool ShowDue(double clock);

  std::unique_ptr<VideoDecoder> m_decoder;
  std::shared_ptr<Image> m_texture;
  std::string m_openedUrl;
  bool m_prepared = false;
  bool m_playing = false;
  bool m_playWhenPrepared = false;
  bool m_failed = false;
  double m_clock = 0;  // playback position, seconds
  double m_shownTime = 0;
  long long m_shownFrame = -1;
  int m_loops = 0;
};

}  // namespace fw
