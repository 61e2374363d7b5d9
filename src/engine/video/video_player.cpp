/*
 * Advances a playback clock with real frame time and swaps the decoder's latest due picture into
 * one lasting texture. Prepare opens a VideoDecoder, and Update polls it until the first picture
 * arrives, which marks the player prepared; from then on Update moves the clock while playing. A
 * Play that comes too early is remembered in m_playWhenPrepared. At the end of the stream Update
 * either restarts the decoder or stops playing, leaving the last picture in place.
 */
#include "engine/video/video_player.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/net/network.h"
#include "engine/video/video_decoder.h"

namespace fw {

namespace {

bool StartsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// An address as it may appear in the log: without a "user:password@" part.
std::string ForLog(const std::string& url) {
  size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  size_t hostStart = scheme + 3;
  size_t hostEnd = url.find_first_of("/?#", hostStart);
  // Searches back from the end of the host part, so an '@' in a path or query is not mistaken for
  // a login: u:p@host/a becomes ***@host/a.
  size_t at = url.rfind('@', hostEnd == std::string::npos ? url.size() : hostEnd);
  if (at == std::string::npos || at < hostStart) return url;
  return url.substr(0, hostStart) + "***@" + url.substr(at + 1);
}

}  // namespace

void VideoPlayer::Describe(TypeBuilder<VideoPlayer>& t) {
  t.Field("url", &VideoPlayer::url)
      .Field("renderMode", &VideoPlayer::renderMode)
      .Field("isLooping", &VideoPlayer::isLooping)
      .Field("playOnAwake", &VideoPlayer::playOnAwake)
      .Field("playbackSpeed", &VideoPlayer::playbackSpeed)
      .Method("Prepare", &VideoPlayer::Prepare)
      .Method("Play", &VideoPlayer::Play)
      .Method("Pause", &VideoPlayer::Pause)
      .Method("Stop", &VideoPlayer::Stop);
}

VideoPlayer::VideoPlayer() : m_texture(std::make_shared<Image>()) {}
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::Awake() {
  if (renderMode != VideoRenderMode::APIOnly) {
    Log::Warning("VideoPlayer '{}': unknown renderMode {}, rendering into its texture only", gameObject()->name,
                 static_cast<int>(renderMode));
    renderMode = VideoRenderMode::APIOnly;
  }
  if (!std::isfinite(playbackSpeed) || playbackSpeed < 0.0f) {
    Log::Warning("VideoPlayer '{}': playbackSpeed {} is not a speed, using 1", gameObject()->name, playbackSpeed);
    playbackSpeed = 1.0f;
  }
  m_texture->name = "video:" + ForLog(url);
  if (playOnAwake) Play();
}

void VideoPlayer::OnDestroy() { m_decoder.reset(); }

std::string VideoPlayer::ResolvedSource() const {
  if (url.find("://") != std::string::npos) return url;
  std::filesystem::path p(url);
  if (p.is_absolute()) return url;
  return (std::filesystem::path(engine().settings().assetsDir) / p).string();
}

void VideoPlayer::Open() {
  // Destroying the old decoder joins its thread before a new one starts.
  m_decoder.reset();
  m_prepared = false;
  m_playing = false;
  m_failed = false;
  m_clock = 0;
  m_openedUrl = url;
  if (url.empty()) {
    Log::Warning("VideoPlayer '{}': no url to play", gameObject()->name);
    m_failed = true;
    return;
  }
  if ((StartsWith(url, "http://") || StartsWith(url, "https://")) && Network::OfflineOverride()) {
    Log::Warning("VideoPlayer '{}': {} not opened: offline", gameObject()->name, ForLog(url));
    m_failed = true;
    return;
  }
  m_texture->name = "video:" + ForLog(url);
  m_decoder = std::make_unique<VideoDecoder>(ResolvedSource());
}

void VideoPlayer::Prepare() {
  // A source already open is kept, so repeated calls do not restart it; when the first opening
  // fails, m_decoder is empty and the next call tries again.
  if (m_decoder && m_openedUrl == url) return;
  Open();
}

void VideoPlayer::Play() {
  if (!m_decoder || m_openedUrl != url) Prepare();
  // Open may fail at once, for an empty url or when offline; then no wish to play is kept.
  if (m_prepared) m_playing = true;
  else m_playWhenPrepared = !m_failed;
}

// Keeps the decoder and the clock, so Play goes on from the same place.
void VideoPlayer::Pause() {
  m_playing = false;
  m_playWhenPrepared = false;
}

void VideoPlayer::Stop() {
  m_decoder.reset();
  m_playing = false;
  m_playWhenPrepared = false;
  m_prepared = false;
  m_clock = 0;
  m_openedUrl.clear();
}

int VideoPlayer::width() const { return m_prepared ? m_texture->width : 0; }
int VideoPlayer::height() const { return m_prepared ? m_texture->height : 0; }
double VideoPlayer::frameRate() const { return m_decoder && m_prepared ? m_decoder->info().frameRate : 0.0; }
double VideoPlayer::length() const { return m_decoder && m_prepared ? m_decoder->info().duration : 0.0; }

bool VideoPlayer::ShowDue(double clock) {
  VideoDecoder::Frame f;
  bool took = m_prepared ? m_decoder->TakeDue(clock, f) : m_decoder->TakeNext(f);
  if (!took) return false;
  const VideoDecoder::Info info = m_decoder->info();
  m_texture->width = info.width;
  m_texture->height = info.height;
  // Trades buffers instead of copying pixels: f ends up with the previous picture's memory, which
  // goes back to the worker. It may be empty, as before the first picture, hence the check below.
  std::swap(m_texture->rgba, f.rgba);
  ++m_texture->version;
  m_shownTime = f.time;
  m_shownFrame = f.index;
  if (!f.rgba.empty()) m_decoder->Recycle(std::move(f.rgba));
  return true;
}

void VideoPlayer::Update() {
  if (!m_decoder) return;
  if (!m_prepared) {
    if (m_decoder->state() == VideoDecoder::State::Failed) {
      Log::Warning("VideoPlayer '{}': {}: {}", gameObject()->name, ForLog(url), m_decoder->error());
      m_decoder.reset();
      m_failed = true;
      m_playWhenPrepared = false;
      return;
    }
    if (!ShowDue(0)) return;
    m_prepared = true;
    // The first picture may not lie at 0; starting the clock there gives it its normal time on
    // screen.
    m_clock = m_shownTime;
    if (m_playWhenPrepared) m_playing = true;
    m_playWhenPrepared = false;
    return;
  }
  if (!m_playing) return;
  m_clock += static_cast<double>(engine().time().unscaledDeltaTime) * playbackSpeed;
  ShowDue(m_clock);
  const double frameSeconds = frameRate() > 0 ? 1.0 / frameRate() : 0.0;
  // Keeps the last picture up for its own duration: at 25 frames per second, one shown at 9.96 s
  // holds until the clock reaches 10.0.
  if (m_decoder->Finished() && m_clock >= m_shownTime + frameSeconds) {
    if (m_decoder->state() == VideoDecoder::State::Failed) {
      Log::Warning("VideoPlayer '{}': {}: {}", gameObject()->name, ForLog(url), m_decoder->error());
      m_failed = true;
      m_playing = false;
    } else if (isLooping) {
      // Restart empties the queue and clears the end flag, so Finished stays false until the new
      // pass is decoded and taken, unless reopening the source fails.
      m_decoder->Restart();
      m_clock = 0;
      ++m_loops;
    } else {
      m_playing = false;
    }
  }
}

FW_REGISTER_COMPONENT(VideoPlayer)

}  // namespace fw
