/*
 * Turns mono 16-bit samples into complete WAV or Ogg Vorbis files. Both writers build the whole
 * file in a string and hand it to Save, so a refusal by the Vorbis encoder comes before the output
 * file is opened. WAV is a fixed header followed by the samples, while Ogg passes them through
 * analysis blocks, packets and pages.
 */
#include "soundgen/encoders.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <vorbis/vorbisenc.h>

namespace soundgen {
namespace {

// Writes the low byte first whatever the host's byte order, as RIFF requires: 36 becomes 24 00 00
// 00 in hex.
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

// A failed open leaves the stream in an error state and the write then does nothing, so one test
// covers both.
bool Save(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
  return static_cast<bool>(f);
}

}  // namespace

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int rate) {
  std::string out;
  uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  out += "RIFF";
  // The RIFF size leaves out its own 8-byte preamble: 44 header bytes minus 8, plus the data. One
  // second at 22050 Hz has 44100 data bytes and stores 44136.
  PutU32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  PutU32(out, 16);
  PutU16(out, 1);  // PCM
  PutU16(out, 1);  // mono
  PutU32(out, static_cast<uint32_t>(rate));
  PutU32(out, static_cast<uint32_t>(rate) * 2);
  PutU16(out, 2);
  PutU16(out, 16);
  out += "data";
  PutU32(out, dataBytes);
  for (int16_t s : samples) PutU16(out, static_cast<uint16_t>(s));
  return Save(path, out);
}

bool WriteOgg(const std::string& path, const std::vector<int16_t>& samples, int rate, float quality) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 1, rate, quality) != 0) {
    std::fprintf(stderr, "%s: the Vorbis encoder refused %d Hz at quality %.2f\n", path.c_str(), rate, quality);
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "freewheel_soundgen");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x46574831);

  std::string out;
  ogg_page page;
  ogg_packet packet;
  // Without force, only pages libogg considers full come out; with it, whatever is pending does
  // too. The page points into the stream's own memory, so it is copied at once.
  auto flushPages = [&](bool force) {
    while (force ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
      out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
      out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    }
  };
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  flushPages(true);  // audio starts on a fresh page

  const size_t chunk = 4096;
  // Runs one extra round with n = 0 to signal the end: 10000 samples go in as 4096, 4096, 1808 and
  // 0. Empty input goes straight to the 0.
  for (size_t at = 0;; at += chunk) {
    size_t n = at < samples.size() ? std::min(chunk, samples.size() - at) : 0;
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i) buffer[0][i] = static_cast<float>(samples[at + i]) / 32768.0f;
    }
    vorbis_analysis_wrote(&vd, static_cast<int>(n));  // 0 marks the end of the stream
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        flushPages(false);
      }
    }
    if (n == 0) break;
  }
  flushPages(true);

  // vi goes last, because the analysis state refers to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return Save(path, out);
}

}  // namespace soundgen
