// Draws the boot splash's looping clip (a bicycle rolling past hills at dusk) and encodes it as
// VP8 in WebM with FFmpeg's libraries, with its first frame as a still to show until the video
// is ready:
//   freewheel_clipgen --out assets/Video/boot_loop.webm --poster assets/Video/boot_loop_poster.png
// The clip loops seamlessly: the ground scrolls by whole periods of its pattern and the wheels
// turn with the ground. Frames are drawn with distance-field shapes, anti-aliased over a pixel.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr float kPi = 3.14159265358979f;

// Channels nominally run from 0 to 1. Drawing does not clamp them; main does that when it converts
// a frame to bytes.
struct Rgb {
  float r, g, b;
};

// Linear and unclamped: t = 0 gives a, t = 1 gives b, and a t above 1 goes past b. DrawFrame's sky
// relies on later layers to hide that case.
Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Coverage of a shape at a pixel from its signed distance (negative inside), over one pixel.
float Cover(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

// Projects the point onto the line and clamps t to the segment, which is what makes the ends
// round. For (0,0)-(10,0) and the point (13,4), t is 1.3, clamped to 1, and the distance is 5. The
// ends must differ, because the squared length is the divisor.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  float abx = bx - ax, aby = by - ay;
  float t = std::clamp(((px - ax) * abx + (py - ay) * aby) / (abx * abx + aby * aby), 0.0f, 1.0f);
  float dx = px - (ax + abx * t), dy = py - (ay + aby * t);
  return std::sqrt(dx * dx + dy * dy);
}

// Row-major float pixels, starting out black. Keeping floats lets many translucent edges pile up
// without rounding between blends. At and Blend do no bounds checks, so Line and Circle clip their
// pixel ranges to the canvas first.
class Canvas {
 public:
  Canvas(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h) {}
  int width, height;
  std::vector<Rgb> rgb;

  Rgb& At(int x, int y) { return rgb[static_cast<size_t>(y) * width + x]; }
  void Blend(int x, int y, Rgb c, float alpha) {
    if (alpha <= 0) return;
    Rgb& p = At(x, y);
    p = Mix(p, c, alpha);
  }
  // A thick line with round ends.
  void Line(float ax, float ay, float bx, float by, float thickness, Rgb c) {
    // The box reaches a full thickness plus one pixel beyond the ends, more than the half
    // thickness plus half a pixel that can receive colour, so no edge is cut off. A line outside
    // the canvas gets an empty range or pixels with zero coverage.
    int x0 = std::max(0, static_cast<int>(std::min(ax, bx) - thickness - 1));
    int x1 = std::min(width - 1, static_cast<int>(std::max(ax, bx) + thickness + 1));
    int y0 = std::max(0, static_cast<int>(std::min(ay, by) - thickness - 1));
    int y1 = std::min(height - 1, static_cast<int>(std::max(ay, by) + thickness + 1));
    // Distances are taken from pixel centres, hence the + 0.5. The thickness is the full width, so
    // half of it is subtracted to get the signed distance.
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        Blend(x, y, c, Cover(SegmentDistance(x + 0.5f, y + 0.5f, ax, ay, bx, by) - thickness * 0.5f));
  }
  // A ring (thickness > 0) or a disc (thickness <= 0).
  void Circle(float cx, float cy, float radius, float thickness, Rgb c) {
    int x0 = std::max(0, static_cast<int>(cx - radius - thickness - 1));
    int x1 = std::min(width - 1, static_cast<int>(cx + radius + thickness + 1));
    int y0 = std::max(0, static_cast<int>(cy - radius - thickness - 1));
    int y1 = std::min(height - 1, static_cast<int>(cy + radius + thickness + 1));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        // d is negative inside the circle. A ring uses its absolute value, so the band is centred
        // on the radius: radius 28 with thickness 4 covers about 26 to 30.
        float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius;
        Blend(x, y, c, Cover(thickness > 0 ? std::abs(d) - thickness * 0.5f : d));
      }
  }
};

// Hills as the sum of two waves whose periods divide the scroll of one loop.
float HillHeight(float x, float period, float amplitude, float phase) {
  // The second wave has half the period of the first, so the sum still repeats once per period.
  // The weights add up to 1, which keeps the result within plus or minus amplitude.
  return amplitude * (0.6f * std::sin(2 * kPi * x / period + phase) + 0.4f * std::sin(4 * kPi * x / period + 2 * phase));
}

// Paints back to front, so the order of the calls decides what hides what. The sky pass overwrites
// every pixel, which lets main reuse one canvas without clearing it. Sizes are fractions of w and
// h, and y grows downwards.
void DrawFrame(Canvas& c, float loopFraction) {
  const int w = c.width, h = c.height;
  const Rgb skyTop{0.13f, 0.16f, 0.24f}, skyLow{0.85f, 0.45f, 0.30f};
  const Rgb farHill{0.30f, 0.22f, 0.32f}, nearHill{0.18f, 0.16f, 0.26f}, road{0.10f, 0.10f, 0.14f};
  const Rgb sun{1.0f, 0.80f, 0.35f}, bike{1.0f, 0.80f, 0.20f}, tyre{0.95f, 0.95f, 0.97f};
  const float groundY = h * 0.80f;
  // Squaring the ratio keeps the top colour dominant: halfway down to the ground the mix is only a
  // quarter. Below groundY the ratio passes 1, but the road is painted over those rows.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) c.At(x, y) = Mix(skyTop, skyLow, std::pow(static_cast<float>(y) / groundY, 2.0f));
  // The sun's lower edge is at 0.68 h, while the far hills' outline stays between 0.50 h and 0.66
  // h, so the hills drawn next always hide its bottom.
  c.Circle(w * 0.72f, h * 0.52f, h * 0.16f, 0, sun);

  // Far hills scroll once per loop, near hills twice, the road's dashes four times.
  const float farScroll = loopFraction * w, nearScroll = loopFraction * w * 2, roadScroll = loopFraction * w * 4;
  for (int x = 0; x < w; ++x) {
    // The outline is a y value, so height is subtracted. A pixel below it has a negative distance
    // and gets full cover.
    float far = groundY - h * 0.22f - HillHeight(x + farScroll, static_cast<float>(w), h * 0.08f, 0.3f);
    float near = groundY - h * 0.10f - HillHeight(x + nearScroll, w / 2.0f, h * 0.06f, 1.7f);
    for (int y = 0; y < h; ++y) {
      float fy = y + 0.5f;
      c.Blend(x, y, farHill, Cover(far - fy));
      c.Blend(x, y, nearHill, Cover(near - fy));
      c.Blend(x, y, road, Cover(groundY - fy));
    }
  }
  const float dash = w / 8.0f;
  // fmod keeps the offset within one dash spacing, so a fixed set of dashes is enough. While dash
  // 0 slides off the left edge, dash 8 comes in from the right.
  for (int i = -1; i <= 8; ++i) {
    float x = i * dash - std::fmod(roadScroll, dash);
    c.Line(x, groundY + h * 0.09f, x + dash * 0.45f, groundY + h * 0.09f, h * 0.018f, Rgb{0.9f, 0.85f, 0.6f});
  }

  // The bicycle: wheels turn with the road under them (no sliding), a slight bob on the bumps.
  const float r = h * 0.13f, bob = std::sin(loopFraction * 2 * kPi * 4) * h * 0.006f;
  const float rearX = w * 0.38f, frontX = rearX + r * 2.7f, wheelY = groundY - r + bob;
  // Rolling to the right turns the wheels clockwise on screen (y grows downwards).
  const float turn = roadScroll / r;
  for (float cx : {rearX, frontX}) {
    c.Circle(cx, wheelY, r, h * 0.022f, tyre);
    for (int s = 0; s < 6; ++s) {
      float a = turn + s * kPi / 3;
      c.Line(cx, wheelY, cx + std::cos(a) * r, wheelY + std::sin(a) * r, h * 0.006f, Rgb{0.8f, 0.8f, 0.85f});
    }
  }
  // The frame's joints are all offsets from the wheel centres in units of r, so the bicycle scales
  // with the height and bobs as one piece.
  const float crankX = rearX + r * 1.15f, crankY = wheelY + r * 0.1f;
  const float seatX = rearX + r * 0.8f, seatY = wheelY - r * 0.95f;
  const float headX = frontX - r * 0.25f, headY = wheelY - r * 1.05f;
  const float frame = h * 0.024f;
  c.Line(rearX, wheelY, crankX, crankY, frame, bike);
  c.Line(rearX, wheelY, seatX, seatY, frame, bike);
  c.Line(seatX, seatY, crankX, crankY, frame, bike);
  c.Line(seatX, seatY, headX, headY, frame, bike);
  c.Line(crankX, crankY, headX, headY, frame, bike);
  c.Line(headX, headY, frontX, wheelY, frame, bike);
  c.Line(headX, headY, headX - r * 0.15f, headY - r * 0.35f, frame, bike);
  c.Line(headX - r * 0.35f, headY - r * 0.38f, headX + r * 0.05f, headY - r * 0.38f, frame * 0.8f, tyre);
  c.Line(seatX - r * 0.2f, seatY - r * 0.1f, seatX + r * 0.2f, seatY - r * 0.1f, frame, tyre);
  // Pedals go round twice per wheel turn's worth of road.
  const float pedal = turn * 0.5f, crankLength = r * 0.35f;
  // The angle is half of turn, so the cranks make one revolution while the wheels make two. The
  // second arm negates both offsets to stay opposite the first.
  c.Line(crankX, crankY, crankX + std::cos(pedal) * crankLength, crankY + std::sin(pedal) * crankLength, frame * 0.7f, tyre);
  c.Line(crankX, crankY, crankX - std::cos(pedal) * crankLength, crankY - std::sin(pedal) * crankLength, frame * 0.7f, tyre);
  c.Circle(crankX, crankY, r * 0.12f, 0, bike);
}

// Prints FFmpeg's text for a negative error code and returns 1, so main can return the result
// directly as its exit status.
int Fail(const char* what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof(text));
  std::fprintf(stderr, "clipgen: %s: %s\n", what, text);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Draws and encodes the boot splash's looping clip"};
  std::string out = "boot_loop.webm", poster;
  int width = 384, height = 216, fps = 30, frames = 120, kbps = 260;
  app.add_option("--out", out, "Output file (.webm)");
  app.add_option("--poster", poster, "Also write the first frame here (.png)");
  app.add_option("--width", width)->check(CLI::Range(16, 1920));
  app.add_option("--height", height)->check(CLI::Range(16, 1080));
  app.add_option("--fps", fps)->check(CLI::Range(1, 60));
  app.add_option("--frames", frames, "Frames in one loop")->check(CLI::Range(1, 3600));
  app.add_option("--kbps", kbps)->check(CLI::Range(16, 20000));
  CLI11_PARSE(app, argc, argv);
  // Clearing the lowest bit makes both sizes even, as 4:2:0 video keeps one chroma sample per 2x2
  // block of pixels: 385 becomes 384. It has to happen before the encoder, the scaler and the
  // canvas take the sizes.
  width &= ~1;
  height &= ~1;

  AVFormatContext* fmt = nullptr;
  int rc = avformat_alloc_output_context2(&fmt, nullptr, "webm", out.c_str());
  if (rc < 0) return Fail("webm muxer", rc);
  const AVCodec* codec = avcodec_find_encoder_by_name("libvpx");
  if (!codec) {
    std::fprintf(stderr, "clipgen: this FFmpeg has no VP8 encoder (libvpx)\n");
    return 1;
  }
  AVStream* stream = avformat_new_stream(fmt, nullptr);
  AVCodecContext* enc = avcodec_alloc_context3(codec);
  enc->width = width;
  enc->height = height;
  enc->pix_fmt = AV_PIX_FMT_YUV420P;
  // One tick is one frame, so the loop below can use the frame index as the timestamp: index 45 at
  // 30 fps is 1.5 s.
  enc->time_base = AVRational{1, fps};
  enc->framerate = AVRational{fps, 1};
  enc->bit_rate = static_cast<int64_t>(kbps) * 1000;
  // Allows at most one second between key frames.
  enc->gop_size = fps;
  // This flag and the options below only take effect if they are set before avcodec_open2.
  if (fmt->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(enc->priv_data, "deadline", "good", 0);
  av_opt_set_int(enc->priv_data, "cpu-used", 1, 0);
  // Same pixels every run: one encoder thread.
  enc->thread_count = 1;
  if ((rc = avcodec_open2(enc, codec, nullptr)) < 0) return Fail("opening the encoder", rc);
  // Copied after opening, because the encoder may fill in codec data while it opens.
  avcodec_parameters_from_context(stream->codecpar, enc);
  stream->time_base = enc->time_base;
  if ((rc = avio_open(&fmt->pb, out.c_str(), AVIO_FLAG_WRITE)) < 0) return Fail(out.c_str(), rc);
  AVDictionary* muxOptions = nullptr;
  av_dict_set(&muxOptions, "fflags", "+bitexact", 0);
  fmt->flags |= AVFMT_FLAG_BITEXACT;
  if ((rc = avformat_write_header(fmt, &muxOptions)) < 0) return Fail("writing the header", rc);
  av_dict_free(&muxOptions);

  // Both sizes are equal, so this only converts packed RGB to planar YUV with reduced chroma.
  SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                   nullptr, nullptr, nullptr);
  AVFrame* frame = av_frame_alloc();
  frame->format = enc->pix_fmt;
  frame->width = width;
  frame->height = height;
  av_frame_get_buffer(frame, 0);
  AVPacket* packet = av_packet_alloc();
  Canvas canvas(width, height);
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);

  // Writes out whatever packets the encoder has ready. One frame may yield none or several, so it
  // loops until the encoder asks for more input (EAGAIN) or, when flushing, reports the end.
  // Returns 0 or a negative FFmpeg error.
  auto drain = [&](bool flushing) -> int {
    while (true) {
      int r = avcodec_receive_packet(enc, packet);
      if (r == AVERROR(EAGAIN) || (flushing && r == AVERROR_EOF)) return 0;
      if (r < 0) return r;
      // avformat_write_header may replace the stream's time base with the muxer's own, and WebM
      // counts in milliseconds. Frame 1 at 30 fps then goes from 1 to 33.
      av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if ((r = av_interleaved_write_frame(fmt, packet)) < 0) return r;
    }
  };
  // The fraction stops short of 1: the last of 120 frames is 119/120. A frame at 1 would repeat
  // the scenery of frame 0 and make the loop hesitate.
  for (int i = 0; i < frames; ++i) {
    DrawFrame(canvas, static_cast<float>(i) / static_cast<float>(frames));
    for (size_t p = 0; p < canvas.rgb.size(); ++p) {
      rgb[p * 3 + 0] = static_cast<uint8_t>(std::lround(std::clamp(canvas.rgb[p].r, 0.0f, 1.0f) * 255));
      rgb[p * 3 + 1] = static_cast<uint8_t>(std::lround(std::clamp(canvas.rgb[p].g, 0.0f, 1.0f) * 255));
      rgb[p * 3 + 2] = static_cast<uint8_t>(std::lround(std::clamp(canvas.rgb[p].b, 0.0f, 1.0f) * 255));
    }
    // The still comes from the same bytes that are about to be encoded, before any compression,
    // with an opaque alpha channel added.
    if (i == 0 && !poster.empty()) {
      std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
      for (size_t p = 0; p < canvas.rgb.size(); ++p) {
        std::copy_n(&rgb[p * 3], 3, &rgba[p * 4]);
        rgba[p * 4 + 3] = 255;
      }
      if (!stbi_write_png(poster.c_str(), width, height, 4, rgba.data(), width * 4)) {
        std::fprintf(stderr, "clipgen: cannot write %s\n", poster.c_str());
        return 1;
      }
    }
    // The encoder may still hold a reference to the previous picture's buffer. This gives the
    // frame a buffer of its own before sws_scale overwrites it.
    av_frame_make_writable(frame);
    const uint8_t* src[1] = {rgb.data()};
    int srcStride[1] = {width * 3};
    sws_scale(sws, src, srcStride, 0, height, frame->data, frame->linesize);
    frame->pts = i;
    if ((rc = avcodec_send_frame(enc, frame)) < 0) return Fail("encoding", rc);
    if ((rc = drain(false)) < 0) return Fail("writing", rc);
  }
  // A null frame tells the encoder that no more input follows. The packets it still holds must be
  // written before the trailer.
  avcodec_send_frame(enc, nullptr);
  if ((rc = drain(true)) < 0) return Fail("writing", rc);
  av_write_trailer(fmt);
  // The size is read through fmt->pb, so this has to come before avio_closep.
  std::printf("clipgen: %s, %dx%d, %d frames at %d fps, %lld bytes\n", out.c_str(), width, height, frames, fps,
              static_cast<long long>(avio_size(fmt->pb)));
  avio_closep(&fmt->pb);
  sws_freeContext(sws);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&enc);
  avformat_free_context(fmt);
  return 0;
}
