#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fw {

/// Decodes one video stream on its own thread into RGBA frames, a few frames ahead of the
/// player. Opens a local file or an http(s) / file address through libavformat; nothing else
/// (no pipes, no device or concatenation protocols). The owner takes frames by presentation
/// time and never waits for the decoder.
///
/// Every method is for the owning (main) thread; the worker only fills the queue.
class VideoDecoder {
 public:
  struct Frame {
    double time = 0;  ///< presentation time, seconds from the start of the stream
    int64_t index = 0;
    std::vector<uint8_t> rgba;  ///< width x height x 4, rows from the top
  };
  struct Info {
    int width = 0, height = 0;
    double frameRate = 0;  ///< frames per second, 0 when the stream does not say
    double duration = 0;   ///< seconds, 0 when unknown
  };
  enum class State { Opening, Ready, Failed };

  /// Starts the worker at once; it opens `source` and decodes ahead. `aheadFrames` bounds the
  /// memory the queue holds.
  explicit VideoDecoder(std::string source, int aheadFrames = 4);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  State state() const;
  /// Valid once state() is Ready.
  Info info() const;
  /// Why the source could not be played; empty otherwise.
  std::string error() const;

  /// Moves into `out` the latest decoded frame due at `time` (frames before it are dropped);
  /// false when none is due yet.
  bool TakeDue(double time, Frame& out);
  /// Moves the earliest decoded frame into `out`, due or not (the first picture of a player
  /// that is being prepared); false when none is decoded yet.
  bool TakeNext(Frame& out);
  /// The stream has been decoded to its end and every frame was taken.
  bool Finished() const;
  /// Decodes again from the start (a looping player); frames queued so far are dropped.
  void Restart();
  /// Gives a frame's buffer back so the worker can reuse it.
  void Recycle(std::vector<uint8_t>&& buffer);

 private:
  void Run();
  bool Open(struct Session& s);
  void Fail(std::string why);

  const std::string m_source;
  const size_t m_ahead;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Frame> m_queue;
  std::vector<std::vector<uint8_t>> m_spare;
  State m_state = State::Opening;
  Info m_info;
  std::string m_error;
  bool m_endOfStream = false;
  bool m_restart = false;
  uint64_t m_generation = 0;  // grows on every restart; frames of an older one are dropped
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

}  // namespace fw
