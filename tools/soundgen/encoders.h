#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

/// Mono 16-bit PCM RIFF WAVE. Returns false (after printing why) on an I/O error.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int rate);
/// Mono Ogg Vorbis at a VBR quality in [-0.1, 1]. A fixed stream serial keeps it reproducible.
bool WriteOgg(const std::string& path, const std::vector<int16_t>& samples, int rate, float quality);

}  // namespace soundgen
