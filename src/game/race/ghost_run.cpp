/*
 * Turns a recorded ride into a byte string and back, plays it back at a given race time, and keeps
 * one run per level. Save encodes a run and stores the bytes in a file, or in a table held by the
 * engine when there is no data folder. Load fetches the bytes from the same place and passes them
 * through Decode either way, so both stores obey the same checks. Encode and Decode must agree on
 * field order and widths, and a change to the layout needs kHeaderBytes, kSampleBytes and kVersion
 * looked at together. PoseAt then blends between neighbouring samples.
 */
#include "game/race/ghost_run.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/file_io.h"
#include "engine/scene/scene_limits.h"

namespace {

constexpr char kMagic[8] = {'F', 'W', 'G', 'H', 'O', 'S', 'T', '\0'};
// In order: magic, version, level, track length, samples per second, finish time, sample count; 36
// bytes. Decode computes the expected file size from this, so it must match what Encode writes
// before the first sample.
constexpr size_t kHeaderBytes = 8 + 4 + 4 + 4 + 4 + 8 + 4;
constexpr size_t kSampleFloats = 8;
constexpr size_t kSampleBytes = kSampleFloats * 4;

// Hashes byte by byte with 32-bit wraparound. Taking each byte as unsigned keeps values from 0x80
// up from being sign-extended, so the result is the same whether char is signed or not.
uint32_t Fnv1a(std::string_view bytes) {
  uint32_t h = 2166136261u;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// Shifting out the low byte first fixes the order whatever the machine's own: 0x01020304 is
// written as 04 03 02 01.
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xffu));
}
void PutU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xffu));
}
// Copies the bit pattern, so the float comes back exactly as it was, with no rounding through
// text.
void PutF32(std::string& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(out, v);
}
void PutF64(std::string& out, double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  PutU64(out, v);
}

// Reads little-endian values from the front of a byte range; the caller has checked the size.
struct Reader {
  std::string_view bytes;
  size_t at = 0;
  uint32_t U32() {
    uint32_t v = 0;
    // The step through unsigned char matters: a signed char holding 0xFF would widen to 0xFFFFFFFF
    // and overwrite the higher bytes.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    at += 4;
    return v;
  }
  uint64_t U64() {
    // The low half is read first, matching PutU64; the two reads move the position, so their order
    // cannot be swapped.
    uint64_t lo = U32(), hi = U32();
    return lo | (hi << 32);
  }
  float F32() {
    uint32_t v = U32();
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  double F64() {
    uint64_t v = U64();
    double d;
    std::memcpy(&d, &v, 8);
    return d;
  }
};

// Runs of engines without a data folder (tests, in-memory progress), by level.
struct GhostMemory {
  std::map<int, std::string> files;
};

}  // namespace

// k is not clamped here; PoseAt passes 0 to 1, where 0 gives a and 1 gives b.
GhostPose GhostPose::Mix(const GhostPose& a, const GhostPose& b, float k) {
  GhostPose p;
  p.position = glm::mix(a.position, b.position, k);
  p.rotation = glm::slerp(a.rotation, b.rotation, k);
  p.lean = a.lean + (b.lean - a.lean) * k;
  return p;
}

double GhostRun::SampleTime(size_t i) const {
  // With 5 samples and a finish at 0.17 s, the last one is at 0.17, not at 4 / 20 = 0.20.
  if (!samples.empty() && i + 1 == samples.size()) return finishSeconds;
  return static_cast<double>(i) / kSampleHz;
}

// An empty run gives the default pose. The early returns leave at least two samples and a time
// strictly inside the race for the search below.
GhostPose GhostRun::PoseAt(double t) const {
  if (samples.empty()) return {};
  if (samples.size() == 1 || t <= 0) return samples.front();
  if (t >= finishSeconds) return samples.back();
  // The cap at size - 2 keeps i + 1 a valid index. With 5 samples, a finish at 0.17 s and t =
  // 0.16, i is 3, the gap runs from 0.15 to 0.17 and k is 0.5.
  size_t i = std::min(static_cast<size_t>(t * kSampleHz), samples.size() - 2);
  // The last gap ends at the finish, not on the grid; a finish between two grid times puts
  // the race time of the grid's own last sample before the finish.
  while (i > 0 && SampleTime(i) > t) --i;
  double t0 = SampleTime(i), t1 = SampleTime(i + 1);
  // A gap of no length takes the later sample instead of dividing by zero.
  float k = t1 > t0 ? static_cast<float>(std::clamp((t - t0) / (t1 - t0), 0.0, 1.0)) : 1.0f;
  return GhostPose::Mix(samples[i], samples[i + 1], k);
}

std::string GhostRun::Encode() const {
  std::string out(kMagic, sizeof kMagic);
  PutU32(out, kVersion);
  PutU32(out, static_cast<uint32_t>(level));
  PutF32(out, trackLength);
  PutU32(out, kSampleHz);
  PutF64(out, finishSeconds);
  PutU32(out, static_cast<uint32_t>(samples.size()));
  for (const GhostPose& p : samples) {
    for (float f : {p.position.x, p.position.y, p.position.z, p.rotation.w, p.rotation.x, p.rotation.y, p.rotation.z, p.lean})
      PutF32(out, f);
  }
  // The hash is computed before PutU32 appends to the string, so it covers the header and samples
  // but not itself.
  PutU32(out, Fnv1a(out));
  return out;
}

fw::Result<GhostRun> GhostRun::Decode(std::string_view bytes, int level, float trackLength) {
  // The shortest length that holds a header and a hash, 40 bytes; the header reads below do no
  // bounds checks of their own.
  if (bytes.size() < kHeaderBytes + 4) return fw::MakeError(fmt::format("{} bytes, too short for a ghost", bytes.size()));
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return fw::MakeError("not a ghost file");
  Reader r{bytes, sizeof kMagic};
  uint32_t version = r.U32();
  if (version != kVersion) return fw::MakeError(fmt::format("format version {}, this game reads {}", version, kVersion));
  GhostRun run;
  uint32_t fileLevel = r.U32();
  run.trackLength = r.F32();
  uint32_t hz = r.U32();
  run.finishSeconds = r.F64();
  uint32_t count = r.U32();
  // Checked before the count is used for the size and the allocation. Two is the least PoseAt can
  // blend between: the start and the finish.
  if (count < 2 || count > kMaxSamples) return fw::MakeError(fmt::format("{} samples", count));
  size_t expected = kHeaderBytes + static_cast<size_t>(count) * kSampleBytes + 4;
  // An exact match, which keeps the sample reads below in range: 3 samples take 36 + 96 + 4 = 136
  // bytes.
  if (bytes.size() != expected)
    return fw::MakeError(fmt::format("{} bytes where {} samples take {}: cut short or run on", bytes.size(), count, expected));
  Reader tail{bytes, expected - 4};
  // Comes before the level, rate, track and time checks, so that a damaged header is reported as
  // damage and not as a run from another level.
  if (tail.U32() != Fnv1a(bytes.substr(0, expected - 4))) return fw::MakeError("damaged (its check sum does not match)");
  // Compared in 64 bits, so a negative level cannot match a large unsigned number from the file.
  if (static_cast<int64_t>(fileLevel) != level) return fw::MakeError(fmt::format("recorded on level {}, not {}", fileLevel, level));
  if (hz != kSampleHz) return fw::MakeError(fmt::format("{} samples a second, this game records {}", hz, kSampleHz));
  // On a track of 1000 units the recorded length may differ by 5; below one unit the tolerance
  // stays at 0.005.
  if (!std::isfinite(run.trackLength) || std::abs(run.trackLength - trackLength) > 0.005f * std::max(1.0f, trackLength))
    return fw::MakeError(fmt::format("recorded on a track {} units long; this one is {}", run.trackLength, trackLength));
  // The finish lies between the grid's last two times before it.
  double lastGrid = static_cast<double>(count - 2) / kSampleHz;
  // With 3 samples the finish must lie from 0.05 to 0.10 s; the small extra allows for rounding.
  if (!std::isfinite(run.finishSeconds) || run.finishSeconds < lastGrid || run.finishSeconds > lastGrid + 1.0 / kSampleHz + 1e-6)
    return fw::MakeError(fmt::format("a race time of {} s does not fit {} samples", run.finishSeconds, count));
  run.level = level;
  run.samples.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    float f[kSampleFloats];
    for (float& v : f) v = r.F32();
    // Must precede the range checks below, since a NaN compares false and would pass them.
    for (float v : f)
      if (!std::isfinite(v)) return fw::MakeError(fmt::format("sample {} is not a number", i));
    GhostPose& p = run.samples[i];
    p.position = {f[0], f[1], f[2]};
    // glm's constructor takes w first, the order Encode writes.
    p.rotation = glm::quat(f[3], f[4], f[5], f[6]);
    p.lean = f[7];
    if (glm::length(p.position) > fw::kMaxSceneCoordinate) return fw::MakeError(fmt::format("sample {} lies off the world", i));
    float norm = glm::length(p.rotation);
    if (std::abs(norm - 1.0f) > 0.01f) return fw::MakeError(fmt::format("sample {} holds no rotation", i));
    // Removes the small drift the check above lets through, so that slerp gets unit rotations.
    p.rotation /= norm;
    if (std::abs(p.lean) > 90.0f) return fw::MakeError(fmt::format("sample {} leans {} degrees", i, p.lean));
  }
  return run;
}

std::string GhostRun::FileName(int level) { return fmt::format("ghost_lvl{}.bin", level); }

std::string GhostStore::PathOf(const fw::Engine& engine, int level) {
  const std::string& dir = engine.settings().dataDir;
  // An empty path is the signal to Load and Save to use the in-memory table.
  if (dir.empty()) return {};
  return (std::filesystem::path(dir) / GhostRun::FileName(level)).string();
}

std::optional<GhostRun> GhostStore::Load(fw::Engine& engine, int level, float trackLength) {
  std::string path = PathOf(engine, level);
  std::string bytes;
  std::string name = path.empty() ? GhostRun::FileName(level) + " (in memory)" : path;
  if (path.empty()) {
    auto& files = engine.Local<GhostMemory>().files;
    auto it = files.find(level);
    if (it == files.end()) return std::nullopt;
    bytes = it->second;
  } else {
    std::error_code ec;
    // An error while looking counts as no file, so it gives no ghost and no warning.
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    // The size of the largest file Decode could accept, so an oversized file is not read in whole.
    constexpr size_t kLimit = kHeaderBytes + static_cast<size_t>(GhostRun::kMaxSamples) * kSampleBytes + 4;
    auto read = fw::ReadFileLimited(path, kLimit);
    if (!read) {
      fw::Log::Warning("ghost file {} cannot be read: {}; riding without a ghost", path, read.error());
      return std::nullopt;
    }
    bytes = std::move(read).value();
  }
  auto run = GhostRun::Decode(bytes, level, trackLength);
  if (!run) {
    fw::Log::Warning("ghost file {} is not used: {}; riding without a ghost", name, run.error());
    return std::nullopt;
  }
  return std::move(run).value();
}

fw::Status GhostStore::Save(fw::Engine& engine, const GhostRun& run) {
  std::string path = PathOf(engine, run.level);
  if (path.empty()) {
    // Kept encoded, not as a GhostRun, so Load decodes and checks it as it would a file.
    engine.Local<GhostMemory>().files[run.level] = run.Encode();
    return {};
  }
  return fw::WriteFileAtomically(path, run.Encode());
}
