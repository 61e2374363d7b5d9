/*
 * Decodes a video on a worker thread into a short queue of RGBA frames, from which the player
 * takes them by time or one by one. The worker alone touches the FFmpeg objects; the queue, the
 * spare buffers and the status are shared under one mutex, and a condition variable wakes the
 * worker when there is room, a restart or a stop. FFmpeg itself is reached through a table of
 * function pointers filled once per process, so nothing may be called through it until loading has
 * succeeded. A restart only sets flags and bumps a generation number, and the worker does the
 * actual seek or reopening.
 */
#include "engine/video/video_decoder.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include <fmt/format.h>

#include "engine/core/log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace fw {

namespace {

// FFmpeg is opened when the first video is prepared, not when the program starts: its
// libraries and theirs are most of what a process would load, and most runs (headless races,
// the simulator, --version) never play a video. The headers fix the ABI, so the libraries
// opened are the ones of the same major versions.
struct LibAv {
  // decltype takes just the signature from the header, so these members create no link-time
  // reference to FFmpeg.
  decltype(&::av_dict_free) av_dict_free = nullptr;
  decltype(&::av_dict_set) av_dict_set = nullptr;
  decltype(&::av_find_best_stream) av_find_best_stream = nullptr;
  decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
  decltype(&::av_frame_free) av_frame_free = nullptr;
  decltype(&::av_frame_unref) av_frame_unref = nullptr;
  decltype(&::av_guess_frame_rate) av_guess_frame_rate = nullptr;
  decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
  decltype(&::av_packet_free) av_packet_free = nullptr;
  decltype(&::av_packet_unref) av_packet_unref = nullptr;
  decltype(&::av_read_frame) av_read_frame = nullptr;
  decltype(&::av_seek_frame) av_seek_frame = nullptr;
  decltype(&::av_strerror) av_strerror = nullptr;
  decltype(&::avcodec_flush_buffers) avcodec_flush_buffers = nullptr;
  decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
  decltype(&::avcodec_parameters_to_context) avcodec_parameters_to_context = nullptr;
  decltype(&::avcodec_receive_frame) avcodec_receive_frame = nullptr;
  decltype(&::avcodec_send_packet) avcodec_send_packet = nullptr;
  decltype(&::avformat_alloc_context) avformat_alloc_context = nullptr;
  decltype(&::avformat_close_input) avformat_close_input = nullptr;
  decltype(&::avformat_find_stream_info) avformat_find_stream_info = nullptr;
  decltype(&::avformat_open_input) avformat_open_input = nullptr;
  decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
  decltype(&::avcodec_open2) avcodec_open2 = nullptr;
  decltype(&::sws_freeContext) sws_freeContext = nullptr;
  decltype(&::sws_getCachedContext) sws_getCachedContext = nullptr;
  decltype(&::sws_scale) sws_scale = nullptr;
  bool loaded = false;
  std::string error;  ///< why not, when not loaded
};
// Written inside the call_once of LoadLibAv and read after it, which is why it needs no lock of
// its own.
LibAv g_av;

// F is deduced from the table member, so the cast always matches the declared signature. A missing
// symbol leaves its name in g_av.error.
template <class F>
bool Bind(void* lib, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(lib, name));
  if (!out) g_av.error = fmt::format("FFmpeg has no {}", name);
  return out != nullptr;
}

// RTLD_NOW makes unresolved symbols fail here instead of in the middle of playback. RTLD_LOCAL
// keeps the symbols out of the global scope, so they are looked up through the returned handle.
void* OpenLibrary(const char* base, int major) {
  std::string file = fmt::format("lib{}.so.{}", base, major);
  void* lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) g_av.error = fmt::format("{} could not be loaded ({})", file, dlerror());
  return lib;
}

/// Loads FFmpeg once per process (any thread); false when it is missing, with the reason in
/// g_av.error. The libraries stay loaded until the process ends.
bool LoadLibAv() {
  static std::once_flag once;
  std::call_once(once, [] {
    LibAv& av = g_av;
    // avutil comes first because the others depend on it. Each step runs only if the one before
    // succeeded, so the error kept is that of the first failure.
    void* libUtil = OpenLibrary("avutil", LIBAVUTIL_VERSION_MAJOR);
    void* libCodec = libUtil ? OpenLibrary("avcodec", LIBAVCODEC_VERSION_MAJOR) : nullptr;
    void* libFormat = libCodec ? OpenLibrary("avformat", LIBAVFORMAT_VERSION_MAJOR) : nullptr;
    void* libScale = libFormat ? OpenLibrary("swscale", LIBSWSCALE_VERSION_MAJOR) : nullptr;
    // The chain stops at the first symbol not found, and loaded becomes true only when every
    // pointer is set. Callers can therefore use the whole table without checking single entries.
    av.loaded = libScale &&
         Bind(libUtil, "av_dict_free", av.av_dict_free) &&
         Bind(libUtil, "av_dict_set", av.av_dict_set) &&
         Bind(libUtil, "av_frame_alloc", av.av_frame_alloc) &&
         Bind(libUtil, "av_frame_free", av.av_frame_free) &&
         Bind(libUtil, "av_frame_unref", av.av_frame_unref) &&
         Bind(libUtil, "av_strerror", av.av_strerror) &&
         Bind(libCodec, "av_packet_alloc", av.av_packet_alloc) &&
         Bind(libCodec, "av_packet_free", av.av_packet_free) &&
         Bind(libCodec, "av_packet_unref", av.av_packet_unref) &&
         Bind(libCodec, "avcodec_flush_buffers", av.avcodec_flush_buffers) &&
         Bind(libCodec, "avcodec_free_context", av.avcodec_free_context) &&
         Bind(libCodec, "avcodec_parameters_to_context", av.avcodec_parameters_to_context) &&
         Bind(libCodec, "avcodec_receive_frame", av.avcodec_receive_frame) &&
         Bind(libCodec, "avcodec_send_packet", av.avcodec_send_packet) &&
         Bind(libCodec, "avcodec_alloc_context3", av.avcodec_alloc_context3) &&
         Bind(libCodec, "avcodec_open2", av.avcodec_open2) &&
         Bind(libFormat, "av_find_best_stream", av.av_find_best_stream) &&
         Bind(libFormat, "av_guess_frame_rate", av.av_guess_frame_rate) &&
         Bind(libFormat, "av_read_frame", av.av_read_frame) &&
         Bind(libFormat, "av_seek_frame", av.av_seek_frame) &&
         Bind(libFormat, "avformat_alloc_context", av.avformat_alloc_context) &&
         Bind(libFormat, "avformat_close_input", av.avformat_close_input) &&
         Bind(libFormat, "avformat_find_stream_info", av.avformat_find_stream_info) &&
         Bind(libFormat, "avformat_open_input", av.avformat_open_input) &&
         Bind(libScale, "sws_freeContext", av.sws_freeContext) &&
         Bind(libScale, "sws_getCachedContext", av.sws_getCachedContext) &&
         Bind(libScale, "sws_scale", av.sws_scale);
    if (av.loaded)
      Log::Debug("video: FFmpeg loaded at the first video (libavformat {}, libavcodec {})", LIBAVFORMAT_VERSION_MAJOR,
                 LIBAVCODEC_VERSION_MAJOR);
    else
      Log::Error("video: playback is unavailable, videos are skipped: {}", av.error);
  });
  return g_av.loaded;
}

// Larger pictures are refused: a hostile or broken file must not make us allocate gigabytes.
constexpr int kMaxSide = 4096;
// Seconds a network read may stall before the source counts as broken.
constexpr const char* kReadTimeoutMicroseconds = "10000000";
// Bounds the memory held by idle buffers: at the largest picture, 4096 x 4096 x 4 bytes, one takes
// 64 MiB.
constexpr size_t kMaxSpareBuffers = 8;

// Calls through g_av, so it may be used only after LoadLibAv has returned true. The zeroed buffer
// keeps the result a terminated string.
std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  g_av.av_strerror(code, text, sizeof(text));
  return text;
}

}  // namespace

// What the worker holds open; freed in one place whatever way the worker leaves.
struct Session {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* scaler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  // Index into format->streams, or -1 while no stream is chosen.
  int stream = -1;
  // Seconds per timestamp tick; with 1/90000, a timestamp of 180000 means 2 seconds.
  double timeBase = 0;
  // In seconds; subtracted from each timestamp so that playback time begins near zero even if the
  // file's clock does not.
  double startTime = 0;
  // Frames per second, or 0 when unknown.
  double frameRate = 0;
  // Pictures converted since the start or the last restart; gives each frame its index.
  int64_t decoded = 0;

  // Leaves the session ready for another Open, which the restart path uses when seeking fails. The
  // null checks also matter when FFmpeg could not be loaded: every handle is null then, and so may
  // be the function pointers.
  void Close() {
    if (scaler) g_av.sws_freeContext(scaler);
    if (frame) g_av.av_frame_free(&frame);
    if (packet) g_av.av_packet_free(&packet);
    if (codec) g_av.avcodec_free_context(&codec);
    if (format) g_av.avformat_close_input(&format);
    // sws_freeContext takes the pointer by value and cannot clear it, unlike the other free calls
    // here.
    scaler = nullptr;
    stream = -1;
    decoded = 0;
  }
  ~Session() { Close(); }
};

// At least one frame ahead is required: with a limit of 0 the worker would wait for room that
// never comes. The thread starts in the constructor body, when all members have been initialised.
VideoDecoder::VideoDecoder(std::string source, int aheadFrames)
    : m_source(std::move(source)), m_ahead(static_cast<size_t>(std::max(aheadFrames, 1))) {
  m_thread = std::thread([this] { Run(); });
}

VideoDecoder::~VideoDecoder() {
  {
    // The flag is set under the mutex so that a worker between testing its wait condition and
    // falling asleep cannot miss the wake-up. The join then keeps the members alive until the
    // worker has left.
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

VideoDecoder::State VideoDecoder::state() const {
  std::lock_guard lock(m_mutex);
  return m_state;
}

VideoDecoder::Info VideoDecoder::info() const {
  std::lock_guard lock(m_mutex);
  return m_info;
}

std::string VideoDecoder::error() const {
  std::lock_guard lock(m_mutex);
  return m_error;
}

bool VideoDecoder::TakeDue(double time, Frame& out) {
  std::unique_lock lock(m_mutex);
  bool took = false;
  while (!m_queue.empty() && m_queue.front().time <= time) {
    // In the first pass out still holds the caller's own frame, which is not collected here;
    // Recycle is the way to hand such a buffer back.
    if (took && m_spare.size() < kMaxSpareBuffers) m_spare.push_back(std::move(out.rgba));
    out = std::move(m_queue.front());
    m_queue.pop_front();
    took = true;
  }
  lock.unlock();
  if (took) m_wake.notify_all();
  return took;
}

// Ignores the frame's time and does not wait: false means only that the queue is empty at the
// moment, and Finished tells whether more can follow.
bool VideoDecoder::TakeNext(Frame& out) {
  std::unique_lock lock(m_mutex);
  if (m_queue.empty()) return false;
  out = std::move(m_queue.front());
  m_queue.pop_front();
  lock.unlock();
  m_wake.notify_all();
  return true;
}

// The end of the stream alone is not enough, as frames may still be queued. A failure counts as
// finished even if some are left.
bool VideoDecoder::Finished() const {
  std::lock_guard lock(m_mutex);
  return m_state == State::Failed || (m_endOfStream && m_queue.empty());
}

void VideoDecoder::Restart() {
  {
    std::lock_guard lock(m_mutex);
    for (auto& f : m_queue)
      if (m_spare.size() < kMaxSpareBuffers) m_spare.push_back(std::move(f.rgba));
    // Queue, flags and generation change under one lock, so the worker sees either none of the
    // restart or all of it. Frames of the old run can no longer be taken once this returns.
    m_queue.clear();
    m_restart = true;
    m_endOfStream = false;
    ++m_generation;
  }
  m_wake.notify_all();
}

// When the spare list is full the buffer is not moved from and stays with the caller.
void VideoDecoder::Recycle(std::vector<uint8_t>&& buffer) {
  std::lock_guard lock(m_mutex);
  if (m_spare.size() < kMaxSpareBuffers) m_spare.push_back(std::move(buffer));
}

void VideoDecoder::Fail(std::string why) {
  // State and reason are set together, so whoever sees Failed finds the error already filled in.
  std::lock_guard lock(m_mutex);
  m_state = State::Failed;
  m_error = std::move(why);
}

// Runs on the worker thread, at the start and again when a source cannot seek. A failure may leave
// the session half filled; its destructor releases whatever was opened. Success does not set the
// Ready state, which is left to Run.
bool VideoDecoder::Open(Session& s) {
  if (!LoadLibAv()) {
    Fail("video playback is unavailable: " + g_av.error);
    return false;
  }
  s.format = g_av.avformat_alloc_context();
  if (!s.format) {
    Fail("out of memory");
    return false;
  }
  // Lets a stop end a stalled network read at once instead of after the read time-out.
  s.format->interrupt_callback.callback = [](void* self) -> int {
    return static_cast<VideoDecoder*>(self)->m_stop.load() ? 1 : 0;
  };
  s.format->interrupt_callback.opaque = this;
  AVDictionary* options = nullptr;
  // Limits which protocols FFmpeg may use, including for anything the input itself refers to. tcp
  // and tls are listed because http and https run on top of them.
  g_av.av_dict_set(&options, "protocol_whitelist", "file,http,https,tcp,tls", 0);
  g_av.av_dict_set(&options, "rw_timeout", kReadTimeoutMicroseconds, 0);
  int rc = g_av.avformat_open_input(&s.format, m_source.c_str(), nullptr, &options);
  // avformat_open_input leaves the options it did not use in the dictionary, so it is freed on
  // success and failure alike.
  g_av.av_dict_free(&options);
  if (rc < 0) {
    s.format = nullptr;  // freed by avformat_open_input on failure
    Fail("cannot open: " + AvError(rc));
    return false;
  }
  if ((rc = g_av.avformat_find_stream_info(s.format, nullptr)) < 0) {
    Fail("unreadable stream: " + AvError(rc));
    return false;
  }
  const AVCodec* decoder = nullptr;
  s.stream = g_av.av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (s.stream < 0 || !decoder) {
    Fail(s.stream == AVERROR_DECODER_NOT_FOUND ? "no decoder for its video" : "no video stream");
    return false;
  }
  AVStream* st = s.format->streams[s.stream];
  // Checked before a decoder is set up or a frame buffer allocated from these values.
  const int w = st->codecpar->width, h = st->codecpar->height;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
    Fail("unsupported picture size " + std::to_string(w) + "x" + std::to_string(h));
    return false;
  }
  s.codec = g_av.avcodec_alloc_context3(decoder);
  // The stream's parameters must be in the context before avcodec_open2, which reads them to set
  // the decoder up.
  if (!s.codec || g_av.avcodec_parameters_to_context(s.codec, st->codecpar) < 0) {
    Fail("cannot set up the decoder");
    return false;
  }
  // One thread: the decoder already runs off the main thread, and libavcodec's own frame threads
  // would only add latency for the small clips the game plays.
  s.codec->thread_count = 1;
  if ((rc = g_av.avcodec_open2(s.codec, decoder, nullptr)) < 0) {
    Fail("cannot open the decoder: " + AvError(rc));
    return false;
  }
  s.packet = g_av.av_packet_alloc();
  s.frame = g_av.av_frame_alloc();
  if (!s.packet || !s.frame) {
    Fail("out of memory");
    return false;
  }
  s.timeBase = av_q2d(st->time_base);
  s.startTime = st->start_time != AV_NOPTS_VALUE ? static_cast<double>(st->start_time) * s.timeBase : 0.0;
  AVRational rate = g_av.av_guess_frame_rate(s.format, st, nullptr);
  s.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
  double duration = 0;
  // The stream's duration counts in its own ticks, the container's in units of 1/AV_TIME_BASE
  // second. If neither is known the reported duration is 0.
  if (st->duration != AV_NOPTS_VALUE) duration = static_cast<double>(st->duration) * s.timeBase;
  else if (s.format->duration != AV_NOPTS_VALUE) duration = static_cast<double>(s.format->duration) / AV_TIME_BASE;
  std::lock_guard lock(m_mutex);
  m_info = {w, h, s.frameRate, std::max(duration, 0.0)};
  return true;
}

// The worker's loop: each pass handles a pending stop or restart, feeds the decoder at most one
// packet and then takes out every picture it has ready. Returning or breaking out at any point
// releases the session.
void VideoDecoder::Run() {
  Session s;
  if (!Open(s)) return;
  {
    std::lock_guard lock(m_mutex);
    m_state = State::Ready;
  }
  // Copied once, so all frames share one size and the size can be read without the lock.
  const Info info = this->info();
  bool flushing = false;  // the file is read to its end; the decoder gives out what it holds

  // Converts the decoded picture and queues it; waits while the queue is full.
  auto deliver = [&](uint64_t generation) -> bool {
    AVFrame* f = s.frame;
    if (f->width != info.width || f->height != info.height) return true;  // a size change mid-stream: skipped
    // Reuses the scaler as long as size and pixel format stay the same, and replaces it when they
    // change.
    s.scaler = g_av.sws_getCachedContext(s.scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), info.width,
                                    info.height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.scaler) return true;
    Frame out;
    out.index = s.decoded++;
    int64_t pts = f->best_effort_timestamp;
    // With a tick of 1/90000 and a start of 1.0 s, timestamp 93600 gives 1.04 - 1.0 = 0.04 s.
    // Without a timestamp the index decides: frame 50 at 25 frames per second is at 2.0 s.
    out.time = pts != AV_NOPTS_VALUE ? static_cast<double>(pts) * s.timeBase - s.startTime
                                     : (s.frameRate > 0 ? static_cast<double>(out.index) / s.frameRate : 0.0);
    {
      std::lock_guard lock(m_mutex);
      if (!m_spare.empty()) {
        out.rgba = std::move(m_spare.back());
        m_spare.pop_back();
      }
    }
    // A recycled buffer normally has this size already, so nothing is allocated. Rows are packed
    // without padding, which the stride of width * 4 below relies on.
    out.rgba.resize(static_cast<size_t>(info.width) * static_cast<size_t>(info.height) * 4);
    uint8_t* dst[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {info.width * 4, 0, 0, 0};
    // Converted without holding the mutex, so the player can go on taking frames meanwhile.
    g_av.sws_scale(s.scaler, f->data, f->linesize, 0, f->height, dst, dstStride);
    std::unique_lock lock(m_mutex);
    // This wait is what keeps decoding from running ahead of playback. Stop and restart must end
    // it too, or a full queue that nobody empties would block the destructor's join.
    m_wake.wait(lock, [&] { return m_stop || m_restart || m_queue.size() < m_ahead; });
    if (m_stop) return false;
    if (m_restart || generation != m_generation) return true;  // dropped: the player starts over
    m_queue.push_back(std::move(out));
    return true;
  };

  while (!m_stop) {
    uint64_t generation;
    {
      std::unique_lock lock(m_mutex);
      // After the end the worker sleeps here with the source still open, until it is restarted or
      // stopped.
      if (m_endOfStream) m_wake.wait(lock, [&] { return m_stop || m_restart; });
      if (m_stop) break;
      // Read under the same lock as the restart flag; everything decoded in this pass belongs to
      // this generation.
      generation = m_generation;
      if (m_restart) {
        m_restart = false;
        // Seeking and reopening can take long, and Open locks this same mutex itself, so holding
        // it here would deadlock.
        lock.unlock();
        flushing = false;
        // Drops pictures left from before the restart and ends the draining state, in which the
        // decoder would accept no further packets.
        g_av.avcodec_flush_buffers(s.codec);
        s.decoded = 0;
        if (g_av.av_seek_frame(s.format, s.stream, 0, AVSEEK_FLAG_BACKWARD) < 0) {
          // A source that cannot seek (a plain HTTP answer) is opened again.
          s.Close();
          // Open has already recorded the reason through Fail.
          if (!Open(s)) return;
        }
        // Back to the top, so a stop or another restart that came in meanwhile is seen before
        // anything is read.
        continue;
      }
    }
    int rc = 0;
    if (!flushing) {
      rc = g_av.av_read_frame(s.format, s.packet);
      if (rc == AVERROR_EXIT) break;  // stopped
      if (rc < 0) {
        flushing = true;  // end of file, or a read error: show what was decoded
        // A null packet tells the decoder that no more input follows, so it gives out the pictures
        // it was still holding.
        g_av.avcodec_send_packet(s.codec, nullptr);
      } else {
        // Packets of other streams, such as audio, are dropped. The decoder has room for this one
        // because the loop below emptied it in the previous pass.
        if (s.packet->stream_index == s.stream) g_av.avcodec_send_packet(s.codec, s.packet);
        g_av.av_packet_unref(s.packet);
      }
    }
    // One packet may yield no picture or several. The loop ends when the decoder wants more input
    // or, while flushing, with AVERROR_EOF once it is empty.
    while ((rc = g_av.avcodec_receive_frame(s.codec, s.frame)) == 0) {
      bool keepGoing = deliver(generation);
      g_av.av_frame_unref(s.frame);
      if (!keepGoing) return;
    }
    if (flushing && rc == AVERROR_EOF) {
      std::lock_guard lock(m_mutex);
      // A restart may have arrived since this pass began. Marking the end then would undo the flag
      // Restart has just cleared and report the new run as finished.
      if (generation == m_generation) m_endOfStream = true;
    }
  }
}

}  // namespace fw
