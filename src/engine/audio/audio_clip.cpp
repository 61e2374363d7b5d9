/*
 * Turns the bytes of a WAV or Ogg Vorbis file into an immutable clip of 16-bit samples. Decode
 * picks the decoder by the first four bytes. Both decoders check channel count and sample rate
 * themselves, so a bad file comes back as an error, and then hand their samples to Create, which
 * asserts the same limits. WAV chunks are read straight from the bytes, while Ogg goes through
 * vorbisfile, fed by callbacks over the same memory. The field reader at the end gets clips for
 * asset paths from the audio system or, without one, from a temporary cache.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>
#include <vorbis/vorbisfile.h>

#include "engine/audio/audio_clip_cache.h"
#include "engine/audio/audio_system.h"
#include "engine/core/assert.h"
#include "engine/core/engine.h"

namespace fw {
namespace {

// Assembles a little-endian value byte by byte, so host byte order and alignment do not matter: 10
// 27 00 00 (hex) gives 10000. The caller makes sure four bytes are there. The top byte is widened
// first because shifting it as an int could reach the sign bit.
uint32_t ReadU32(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
uint16_t ReadU16(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

// vorbisfile reads through these from the bytes already in memory.
struct MemoryReader {
  // A view, not a copy: the file's bytes must outlive the decoding.
  std::string_view bytes;
  // Stays within 0..bytes.size(); MemRead subtracts it unsigned and relies on that.
  size_t pos = 0;
};

// Follows fread: copies whole items and returns their number. With 10 bytes left and size 4 it
// copies 8 bytes and returns 2.
size_t MemRead(void* out, size_t size, size_t count, void* source) {
  auto* r = static_cast<MemoryReader*>(source);
  if (size == 0) return 0;
  size_t n = std::min(count, (r->bytes.size() - r->pos) / size);
  std::memcpy(out, r->bytes.data() + r->pos, n * size);
  r->pos += n * size;
  return n;
}

// Follows fseek: a target outside the data returns -1 and leaves the position alone, while the
// exact end is allowed.
int MemSeek(void* source, ogg_int64_t offset, int whence) {
  auto* r = static_cast<MemoryReader*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(r->pos)
                                                                 : static_cast<ogg_int64_t>(r->bytes.size());
  ogg_int64_t to = base + offset;
  if (to < 0 || to > static_cast<ogg_int64_t>(r->bytes.size())) return -1;
  r->pos = static_cast<size_t>(to);
  return 0;
}

long MemTell(void* source) { return static_cast<long>(static_cast<MemoryReader*>(source)->pos); }

// OV_HOLE has no text here because DecodeOgg skips it while reading.
const char* VorbisErrorText(long code) {
  switch (code) {
    case OV_EREAD: return "read error";
    case OV_ENOTVORBIS: return "not Vorbis data";
    case OV_EVERSION: return "unsupported Vorbis version";
    case OV_EBADHEADER: return "broken Vorbis header";
    case OV_EFAULT: return "decoder fault";
    case OV_EBADLINK: return "broken Ogg link";
    case OV_EINVAL: return "invalid Vorbis stream";
    default: return "undecodable Vorbis data";
  }
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<int16_t> samples, int channels,
                                             int frequency) {
  FW_ASSERT(channels == 1 || channels == 2, "a clip has one or two channels");
  FW_ASSERT(frequency > 0, "a clip's frequency is positive");
  // The constructor is private, so std::make_shared could not call it.
  auto clip = std::shared_ptr<AudioClip>(new AudioClip());
  clip->m_name = std::move(name);
  clip->m_channels = channels;
  clip->m_frequency = frequency;
  clip->m_samples = std::move(samples);
  // Drops an incomplete last frame: 7 stereo samples become 6, so the interleaved channels stay
  // paired.
  clip->m_samples.resize(clip->m_samples.size() - clip->m_samples.size() % static_cast<size_t>(channels));
  return clip;
}

// One channel at 22050 Hz merely satisfies Create's asserts; with no samples the length is 0.
std::shared_ptr<AudioClip> AudioClip::Silent(std::string name) { return Create(std::move(name), {}, 1, 22050); }

float AudioClip::Peak() const {
  // Kept as int because the absolute value of -32768 does not fit in int16_t. That sample gives
  // exactly 1.0, and a clip without samples gives 0.
  int peak = 0;
  for (int16_t s : m_samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return static_cast<float>(peak) / 32768.0f;
}

Result<std::shared_ptr<AudioClip>> AudioClip::Decode(std::string_view bytes, std::string name) {
  if (bytes.size() >= 4 && bytes.substr(0, 4) == "RIFF") return DecodeWav(bytes, std::move(name));
  if (bytes.size() >= 4 && bytes.substr(0, 4) == "OggS") return DecodeOgg(bytes, std::move(name));
  if (bytes.empty()) return MakeError("the file is empty");
  return MakeError("neither a WAV nor an Ogg Vorbis file");
}

// Walks the chunks in file order, skips the ones it does not know and returns at the first data
// chunk, which needs the format chunk before it to be understood.
Result<std::shared_ptr<AudioClip>> AudioClip::DecodeWav(std::string_view bytes, std::string name) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
    return MakeError("not a RIFF WAVE file");
  int channels = 0, bits = 0;
  uint32_t frequency = 0;
  bool haveFormat = false;
  // The first chunk follows "RIFF", a size and "WAVE". That size is not used; chunks are checked
  // against the bytes really present.
  size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    std::string_view id = bytes.substr(pos, 4);
    uint32_t size = ReadU32(bytes.data() + pos + 4);
    size_t body = pos + 8;
    // The loop condition keeps body within the data, so this subtraction cannot wrap, whereas
    // adding the claimed size to body first might.
    if (size > bytes.size() - body)
      return MakeError(fmt::format("WAV chunk \"{}\" claims {} bytes but only {} remain", id, size, bytes.size() - body));
    const char* p = bytes.data() + body;
    if (id == "fmt ") {
      if (size < 16) return MakeError("WAV format chunk too short");
      uint16_t format = ReadU16(p);
      // WAVE_FORMAT_EXTENSIBLE carries the real format in its sub-format GUID.
      if (format == 0xFFFE && size >= 26) format = ReadU16(p + 24);
      // An extensible header too short to hold a sub-format keeps 0xFFFE and is refused here too.
      if (format != 1) return MakeError(fmt::format("WAV format {} is not PCM", format));
      channels = ReadU16(p + 2);
      frequency = ReadU32(p + 4);
      bits = ReadU16(p + 14);
      if (channels != 1 && channels != 2) return MakeError(fmt::format("WAV has {} channels (1 or 2 supported)", channels));
      if (bits != 8 && bits != 16) return MakeError(fmt::format("WAV has {}-bit samples (8 or 16 supported)", bits));
      // The upper limit also keeps the value within int for the cast below.
      if (frequency == 0 || frequency > 384000) return MakeError(fmt::format("WAV sample rate {} Hz is invalid", frequency));
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) return MakeError("WAV data chunk before its format chunk");
      std::vector<int16_t> samples;
      if (bits == 8) {
        samples.resize(size);
        // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        for (uint32_t i = 0; i < size; ++i)
          samples[i] = static_cast<int16_t>((static_cast<int>(static_cast<unsigned char>(p[i])) - 128) * 256);
      } else {
        // An odd trailing byte is left out: 7 bytes give 3 samples.
        samples.resize(size / 2);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(ReadU16(p + 2 * i));
      }
      return std::shared_ptr<AudioClip>(Create(std::move(name), std::move(samples), channels, static_cast<int>(frequency)));
    }
    // A 5-byte chunk advances by 6. Padding missing at the end of the file only ends the loop.
    pos = body + size + (size & 1);  // chunks are padded to an even length
  }
  return MakeError(haveFormat ? "WAV has no data chunk" : "WAV has no format chunk");
}

Result<std::shared_ptr<AudioClip>> AudioClip::DecodeOgg(std::string_view bytes, std::string name) {
  MemoryReader reader{bytes, 0};
  // No close callback, as the reader owns nothing. Having seek and tell lets vorbisfile treat the
  // stream as seekable and know its length in advance.
  ov_callbacks callbacks{MemRead, MemSeek, nullptr, MemTell};
  OggVorbis_File file;
  if (int rc = ov_open_callbacks(&reader, &file, nullptr, 0, callbacks); rc < 0)
    return MakeError(fmt::format("Ogg Vorbis cannot be opened: {}", VorbisErrorText(rc)));
  // Declared only after a successful open, since a failed one leaves nothing to clear; from here
  // on it covers each return.
  struct Closer {
    OggVorbis_File* f;
    ~Closer() { ov_clear(f); }
  } closer{&file};

  vorbis_info* info = ov_info(&file, -1);
  if (!info) return MakeError("Ogg Vorbis stream has no header");
  int channels = info->channels;
  long frequency = info->rate;
  if (channels != 1 && channels != 2) return MakeError(fmt::format("Ogg Vorbis has {} channels (1 or 2 supported)", channels));
  if (frequency <= 0 || frequency > 384000) return MakeError(fmt::format("Ogg Vorbis sample rate {} Hz is invalid", frequency));

  std::vector<int16_t> samples;
  // The total counts frames, hence the factor for channels. It only sizes the reservation; the
  // loop decides the real length, and a negative error code is ignored.
  if (ogg_int64_t total = ov_pcm_total(&file, -1); total > 0)
    samples.reserve(static_cast<size_t>(total) * static_cast<size_t>(channels));
  char buffer[8192];
  for (;;) {
    int section = 0;
    // Asks for signed 16-bit samples in host byte order. The result is a byte count, often less
    // than the buffer, 0 at the end or a negative code.
    long n = ov_read(&file, buffer, sizeof buffer, std::endian::native == std::endian::big ? 1 : 0, 2, 1, &section);
    if (n == 0) break;
    if (n == OV_HOLE) continue;  // a gap in the data; the decoder resynchronises
    if (n < 0) return MakeError(fmt::format("Ogg Vorbis data is corrupt: {}", VorbisErrorText(n)));
    // Chained Ogg streams may switch format at a link, but a clip has a single channel count and
    // rate.
    if (vorbis_info* si = ov_info(&file, section); si && (si->channels != channels || si->rate != frequency))
      return MakeError("Ogg Vorbis changes its channel count or rate midway");
    size_t count = static_cast<size_t>(n) / 2;
    size_t at = samples.size();
    samples.resize(at + count);
    std::memcpy(samples.data() + at, buffer, count * 2);  // signed 16-bit in host order, as asked
  }
  // Stricter than WAV, where an empty data chunk gives an empty clip.
  if (samples.empty()) return MakeError("Ogg Vorbis stream has no audio");
  return std::shared_ptr<AudioClip>(Create(std::move(name), std::move(samples), channels, static_cast<int>(frequency)));
}

Status FieldTraits<std::shared_ptr<const AudioClip>>::Read(const Json& j, std::shared_ptr<const AudioClip>& out,
                                                          const FieldContext& ctx) {
  if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
    out.reset();
    return {};
  }
  if (!j.is_string()) return detail::TypeError(ctx, "an audio clip asset path (string)", j);
  Engine* engine = Engine::Current();
  if (!engine) return MakeError(fmt::format("{}an audio clip cannot be loaded without an engine", ctx.Where()));
  std::string path = j.get<std::string>();
  if (auto* audio = engine->GetSystem<AudioSystem>()) {
    out = audio->LoadClip(path);
  } else {
    // Without the audio system nothing is heard, but the clip still describes itself.
    AudioClipCache once;
    // The clip outlives this cache through its shared pointer.
    out = once.Load(engine->assets(), path);
  }
  return {};
}

}  // namespace fw
