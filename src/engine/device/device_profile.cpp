#include "engine/device/device_profile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>

#include <fmt/format.h>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"

namespace fw {
namespace {

using nlohmann::json;

// Thrown inside the reader only; FromJson turns it into the Result error.
struct ProfileError {
  // Full path of the offending key as the user would look for it, for example
  // "android.heap.freeMB" or "script[2].at".
  std::string key;
  std::string what;
};

// Marked noreturn so that callers can use the value right after a failed check, and a function
// such as NullableText can end with Fail instead of a return.
[[noreturn]] void Fail(std::string key, std::string what) { throw ProfileError{std::move(key), std::move(what)}; }

// The prefix must bring its own trailing dot: "screen." and "width" give "screen.width". Top-level
// keys use an empty prefix.
std::string Path(const std::string& prefix, std::string_view key) { return prefix + std::string(key); }

// Rejects keys outside the allowed list, skipping those that start with an underscore. A new
// profile key must be added both to its reader and to the list passed here, or files that use it
// are refused.
void CheckKeys(const json& obj, const std::string& prefix, std::initializer_list<std::string_view> allowed) {
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const std::string& k = it.key();
    if (!k.empty() && k[0] == '_') continue;
    if (std::find(allowed.begin(), allowed.end(), k) == allowed.end()) Fail(Path(prefix, k), "unknown key");
  }
}

// Returns a reference into obj, not a copy, so it is valid only while the parsed document lives.
const json& Object(const json& obj, const std::string& prefix, std::string_view key) {
  auto it = obj.find(key);
  if (it == obj.end()) Fail(Path(prefix, key), "missing");
  if (!it->is_object()) Fail(Path(prefix, key), fmt::format("expected an object, got {}", it->type_name()));
  return *it;
}

// An absent key gives nullopt, but a key that is present with the wrong type, null included, is an
// error. Negative and non-finite values are refused here, so the readers built on this one need no
// sign check.
std::optional<double> OptNumber(const json& obj, const std::string& prefix, std::string_view key) {
  auto it = obj.find(key);
  if (it == obj.end()) return std::nullopt;
  if (!it->is_number()) Fail(Path(prefix, key), fmt::format("expected a number, got {}", it->type_name()));
  double v = it->get<double>();
  if (!std::isfinite(v) || v < 0) Fail(Path(prefix, key), "must be a number of at least 0");
  return v;
}

double Number(const json& obj, const std::string& prefix, std::string_view key) {
  auto v = OptNumber(obj, prefix, key);
  if (!v) Fail(Path(prefix, key), "missing");
  return *v;
}

// The value is checked as a double before the cast. The 1e9 limit lies below the largest 32-bit
// int, so the conversion cannot overflow; 2.5 fails the whole-number test, and 0 fails where
// minimum is 1.
int Int(const json& obj, const std::string& prefix, std::string_view key, int minimum) {
  double v = Number(obj, prefix, key);
  if (v != std::floor(v) || v > 1e9) Fail(Path(prefix, key), "expected a whole number");
  if (v < minimum) Fail(Path(prefix, key), fmt::format("must be at least {}", minimum));
  return static_cast<int>(v);
}

// Converts megabytes to bytes, rounded to the nearest byte: 1.5 gives 1572864, and 0.1 gives
// 104858.
std::optional<int64_t> OptBytes(const json& obj, const std::string& prefix, std::string_view key) {
  auto mb = OptNumber(obj, prefix, key);
  if (!mb) return std::nullopt;
  return static_cast<int64_t>(std::llround(*mb * static_cast<double>(kBytesPerMB)));
}

int64_t Bytes(const json& obj, const std::string& prefix, std::string_view key) {
  auto b = OptBytes(obj, prefix, key);
  if (!b) Fail(Path(prefix, key), "missing");
  return *b;
}

std::optional<std::string> OptString(const json& obj, const std::string& prefix, std::string_view key) {
  auto it = obj.find(key);
  if (it == obj.end()) return std::nullopt;
  if (!it->is_string()) Fail(Path(prefix, key), fmt::format("expected a string, got {}", it->type_name()));
  return it->get<std::string>();
}

std::string String(const json& obj, const std::string& prefix, std::string_view key) {
  auto s = OptString(obj, prefix, key);
  if (!s) Fail(Path(prefix, key), "missing");
  return *s;
}

std::optional<bool> OptBool(const json& obj, const std::string& prefix, std::string_view key) {
  auto it = obj.find(key);
  if (it == obj.end()) return std::nullopt;
  if (!it->is_boolean()) Fail(Path(prefix, key), fmt::format("expected true or false, got {}", it->type_name()));
  return it->get<bool>();
}

// A key that must be present but may be null; text may be given as an array of lines.
std::optional<std::string> NullableText(const json& obj, const std::string& prefix, std::string_view key) {
  auto it = obj.find(key);
  if (it == obj.end()) Fail(Path(prefix, key), "missing (write null if the device gives nothing)");
  // Null means the device gives nothing, which differs from empty text: "" and an empty array both
  // return a string that is present but empty.
  if (it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_array()) {
    std::string text;
    for (size_t i = 0; i < it->size(); ++i) {
      const json& line = (*it)[i];
      if (!line.is_string()) Fail(fmt::format("{}[{}]", Path(prefix, key), i), "expected a string line");
      text += line.get<std::string>();
      // The last line gets a newline too, so ["a", "b"] becomes "a\nb\n".
      text += '\n';
    }
    return text;
  }
  Fail(Path(prefix, key), fmt::format("expected a string, an array of lines or null, got {}", it->type_name()));
}

std::optional<NetworkReachability> OptReachability(const json& obj, const std::string& prefix, std::string_view key) {
  auto s = OptString(obj, prefix, key);
  if (!s) return std::nullopt;
  // An unknown name is an error and not a fallback to the default, so a misspelt network state
  // cannot pass as a connected one.
  auto r = ParseNetworkReachability(*s);
  if (!r)
    Fail(Path(prefix, key), fmt::format("'{}' is none of NotReachable, ReachableViaCarrierDataNetwork, "
                                        "ReachableViaLocalAreaNetwork", *s));
  return r;
}

// Enforces free <= total <= max for the heap and available <= total for system memory, with
// equality allowed. The threshold is not compared with anything. where is put before the section
// name, so "android." yields "android.heap" in the message.
void CheckState(const DeviceState& s, const std::string& where) {
  if (s.heap.maxBytes <= 0) Fail(where + "heap", "maxMB must be above 0");
  if (s.heap.totalBytes > s.heap.maxBytes) Fail(where + "heap", "totalMB must not exceed maxMB");
  if (s.heap.freeBytes > s.heap.totalBytes) Fail(where + "heap", "freeMB must not exceed totalMB");
  if (s.totalMem <= 0) Fail(where + "memoryInfo", "totalMemMB must be above 0");
  if (s.availMem > s.totalMem) Fail(where + "memoryInfo", "availMemMB must not exceed totalMemMB");
}

// Reads the optional "fail" object; without it the map is empty. Its keys name bridge members, so
// they are stored as written and not compared with a fixed list. A value is either an exception
// class name or an object that can also carry a message.
std::map<std::string, JavaFailure, std::less<>> ReadFailures(const json& android, const std::string& file) {
  std::map<std::string, JavaFailure, std::less<>> out;
  auto it = android.find("fail");
  if (it == android.end()) return out;
  const std::string prefix = "android.fail";
  if (!it->is_object()) Fail(prefix, fmt::format("expected an object, got {}", it->type_name()));
  for (auto f = it->begin(); f != it->end(); ++f) {
    std::string key = prefix + "." + f.key();
    JavaFailure failure;
    if (f->is_string()) {
      failure.exception = f->get<std::string>();
    } else if (f->is_object()) {
      CheckKeys(*f, key + ".", {"exception", "message"});
      failure.exception = String(*f, key + ".", "exception");
      failure.message = OptString(*f, key + ".", "message").value_or("");
    } else {
      Fail(key, fmt::format("expected an exception class name or {{\"exception\", \"message\"}}, got {}", f->type_name()));
    }
    // Covers both forms, since a plain string and the "exception" field can each be empty.
    if (failure.exception.empty()) Fail(key, "the exception class name is empty");
    // An empty message is replaced by one naming the member and the profile, so a log shows that
    // the failure was planned. For the key "A.b" in phone.json it reads "A.b (made to fail by the
    // device profile phone.json)".
    if (failure.message.empty()) failure.message = fmt::format("{} (made to fail by the device profile {})", f.key(), file);
    out[f.key()] = std::move(failure);
  }
  return out;
}

DeviceChange ReadChange(const json& step, const std::string& prefix) {
  if (!step.is_object()) Fail(prefix, fmt::format("expected an object, got {}", step.type_name()));
  CheckKeys(step, prefix + ".", {"at", "availMemMB", "totalMemMB", "thresholdMB", "lowMemory", "heapMaxMB",
                                 "heapTotalMB", "heapFreeMB", "reachability"});
  const std::string p = prefix + ".";
  DeviceChange c;
  c.at = Number(step, p, "at");
  c.availMem = OptBytes(step, p, "availMemMB");
  c.totalMem = OptBytes(step, p, "totalMemMB");
  c.threshold = OptBytes(step, p, "thresholdMB");
  c.lowMemory = OptBool(step, p, "lowMemory");
  c.heapMax = OptBytes(step, p, "heapMaxMB");
  c.heapTotal = OptBytes(step, p, "heapTotalMB");
  c.heapFree = OptBytes(step, p, "heapFreeMB");
  c.reachability = OptReachability(step, p, "reachability");
  // These tests ask whether a field is present, not what it holds, so "lowMemory": false or
  // "availMemMB": 0 counts as a change. A step with only "at" is refused.
  if (!c.availMem && !c.totalMem && !c.threshold && !c.lowMemory && !c.heapMax && !c.heapTotal && !c.heapFree &&
      !c.reachability)
    Fail(prefix, "changes nothing");
  return c;
}

DeviceProfile Read(const json& doc, const std::string& file) {
  if (!doc.is_object()) Fail("(top level)", fmt::format("expected an object, got {}", doc.type_name()));
  CheckKeys(doc, "", {"name", "note", "systemMemoryMB", "graphicsMemoryMB", "processorCount", "processorType",
                      "processorFrequencyMHz", "graphicsDeviceName", "graphicsDeviceVendor", "graphicsApi", "screen",
                      "reachability", "android", "script"});
  DeviceProfile p;
  p.file = file;
  p.name = String(doc, "", "name");
  p.note = OptString(doc, "", "note").value_or("");
  DeviceValues& v = p.values;
  v.systemMemoryMB = Int(doc, "", "systemMemoryMB", 1);
  v.graphicsMemoryMB = Int(doc, "", "graphicsMemoryMB", 0);
  v.processorCount = Int(doc, "", "processorCount", 1);
  v.processorType = String(doc, "", "processorType");
  v.processorFrequencyMHz = Int(doc, "", "processorFrequencyMHz", 0);
  v.graphicsDeviceName = String(doc, "", "graphicsDeviceName");
  v.graphicsDeviceVendor = String(doc, "", "graphicsDeviceVendor");
  v.graphicsApi = String(doc, "", "graphicsApi");

  const json& screen = Object(doc, "", "screen");
  CheckKeys(screen, "screen.", {"width", "height", "dpi"});
  p.screenWidth = Int(screen, "screen.", "width", 1);
  p.screenHeight = Int(screen, "screen.", "height", 1);
  p.screenDpi = static_cast<float>(OptNumber(screen, "screen.", "dpi").value_or(160.0));
  p.initial.reachability = OptReachability(doc, "", "reachability").value_or(NetworkReachability::ReachableViaLocalAreaNetwork);

  const json& a = Object(doc, "", "android");
  const std::string ap = "android.";
  CheckKeys(a, ap, {"sdkInt", "release", "manufacturer", "model", "hardware", "board", "glRenderer", "glVersion",
                    "cpuinfo", "heap", "memoryInfo", "hasVibrator", "fail"});
  AndroidDeviceProfile& android = p.android;
  android.sdkInt = Int(a, ap, "sdkInt", 1);
  android.release = OptString(a, ap, "release").value_or("");
  android.manufacturer = OptString(a, ap, "manufacturer").value_or("");
  android.model = OptString(a, ap, "model").value_or("");
  android.hardware = String(a, ap, "hardware");
  android.board = String(a, ap, "board");
  android.glRenderer = NullableText(a, ap, "glRenderer");
  android.glVersion = OptString(a, ap, "glVersion");
  android.cpuinfo = NullableText(a, ap, "cpuinfo");
  android.hasVibrator = OptBool(a, ap, "hasVibrator").value_or(true);
  android.failures = ReadFailures(a, file);

  const json& heap = Object(a, ap, "heap");
  CheckKeys(heap, ap + "heap.", {"maxMB", "totalMB", "freeMB"});
  p.initial.heap.maxBytes = Bytes(heap, ap + "heap.", "maxMB");
  p.initial.heap.totalBytes = Bytes(heap, ap + "heap.", "totalMB");
  p.initial.heap.freeBytes = Bytes(heap, ap + "heap.", "freeMB");

  const json& mem = Object(a, ap, "memoryInfo");
  const std::string mp = ap + "memoryInfo.";
  CheckKeys(mem, mp, {"totalMemMB", "availMemMB", "thresholdMB", "lowMemory"});
  p.initial.totalMem = OptBytes(mem, mp, "totalMemMB").value_or(int64_t{v.systemMemoryMB} * kBytesPerMB);
  p.initial.availMem = Bytes(mem, mp, "availMemMB");
  p.initial.threshold = Bytes(mem, mp, "thresholdMB");
  p.initial.lowMemory = OptBool(mem, mp, "lowMemory");
  CheckState(p.initial, ap);

  if (auto it = doc.find("script"); it != doc.end()) {
    // The phone itself is sound; a script that cannot be played leaves it at its static figures
    // for the whole run rather than losing the phone.
    try {
      if (!it->is_array()) Fail("script", fmt::format("expected an array, got {}", it->type_name()));
      for (size_t i = 0; i < it->size(); ++i) p.script.push_back(ReadChange((*it)[i], fmt::format("script[{}]", i)));
      std::stable_sort(p.script.begin(), p.script.end(), [](auto& x, auto& y) { return x.at < y.at; });
      // Every state the run will pass through must be one a phone could report.
      DeviceState s = p.initial;
      for (const DeviceChange& c : p.script) {
        c.ApplyTo(s);
        CheckState(s, fmt::format("script (at {} s): ", c.at));
      }
    } catch (const ProfileError& e) {
      Log::Warning("device profile {}: key '{}': {}; the script is ignored and the figures stay as the profile states them",
                   file, e.key, e.what);
      p.script.clear();
    }
  }
  return p;
}

}  // namespace

// Copies only the fields that are present. Once a change sets lowMemory, the flag stays as stated
// and no longer follows the threshold, because no change can return it to unset.
void DeviceChange::ApplyTo(DeviceState& s) const {
  if (availMem) s.availMem = *availMem;
  if (totalMem) s.totalMem = *totalMem;
  if (threshold) s.threshold = *threshold;
  if (lowMemory) s.lowMemory = *lowMemory;
  if (heapMax) s.heap.maxBytes = *heapMax;
  if (heapTotal) s.heap.totalBytes = *heapTotal;
  if (heapFree) s.heap.freeBytes = *heapFree;
  if (reachability) s.reachability = *reachability;
}

// Lists the present fields in a fixed order, whatever the order in the JSON. The time is not
// included; callers print at themselves.
std::string DeviceChange::Describe() const {
  std::string out;
  auto add = [&](std::string part) { out += (out.empty() ? "" : ", ") + part; };
  // Divides as a double so that fractions survive: 1572864 bytes show as 1.5 MB.
  auto mb = [](int64_t b) { return fmt::format("{} MB", static_cast<double>(b) / kBytesPerMB); };
  if (availMem) add("availMem " + mb(*availMem));
  if (totalMem) add("totalMem " + mb(*totalMem));
  if (threshold) add("threshold " + mb(*threshold));
  if (lowMemory) add(fmt::format("lowMemory {}", *lowMemory));
  if (heapMax) add("heap max " + mb(*heapMax));
  if (heapTotal) add("heap total " + mb(*heapTotal));
  if (heapFree) add("heap free " + mb(*heapFree));
  if (reachability) add(std::string("reachability ") + ToString(*reachability));
  return out;
}

Result<DeviceProfile> DeviceProfile::FromJson(const json& doc, const std::string& file) {
  try {
    return Read(doc, file);
  } catch (const ProfileError& e) {
    return MakeError(fmt::format("device profile {}: key '{}': {}", file, e.key, e.what));
  }
}

// The path is also passed on as the profile's file name, so it appears in key errors and in the
// default failure messages.
Result<DeviceProfile> DeviceProfile::Load(const std::string& path) {
  auto doc = AssetStore::ReadJsonFile(path);
  if (!doc) return MakeError("device profile " + doc.error());
  return FromJson(doc.value(), path);
}

}  // namespace fw
