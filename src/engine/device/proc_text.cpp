/*
 * Turns the text of Linux /proc files into figures; only ReadWholeFile touches the file system.
 * The "key : value" parsers share ForEachEntry, which passes trimmed views into the caller's text
 * to a lambda that picks the keys it wants, while the route table and statm are walked column by
 * column. Missing data shows up as an empty optional, a zero or empty field, or NotReachable.
 */
#include "engine/device/proc_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fw::proc {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Calls fn(key, value) for every "key : value" line.
template <class F>
void ForEachEntry(std::string_view text, F&& fn) {
  size_t pos = 0;
  // A last line without a newline still counts: end becomes text.size(), and pos then steps past
  // it and ends the loop. Lines without a colon are skipped, and only the first colon splits.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (size_t colon = line.find(':'); colon != std::string_view::npos)
      fn(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    pos = end + 1;
  }
}

// Reads the digits up to the unit, so "16384 kB" gives 16384. from_chars skips no leading blanks,
// so the value must be trimmed first; an overflowing number gives nullopt.
std::optional<int64_t> LeadingInt(std::string_view s) {
  int64_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || ptr == s.data()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<Meminfo> ParseMeminfo(std::string_view text) {
  std::optional<int64_t> total, available, free, buffers, cached;
  ForEachEntry(text, [&](std::string_view key, std::string_view value) {
    if (key == "MemTotal") total = LeadingInt(value);
    else if (key == "MemAvailable") available = LeadingInt(value);
    else if (key == "MemFree") free = LeadingInt(value);
    else if (key == "Buffers") buffers = LeadingInt(value);
    else if (key == "Cached") cached = LeadingInt(value);
  });
  if (!total || *total <= 0) return std::nullopt;
  Meminfo m;
  m.totalKB = *total;
  // Absent parts of the fallback count as zero: MemFree 1000, Buffers 200 and Cached 3000 give
  // 4200.
  m.availableKB = available ? *available : free.value_or(0) + buffers.value_or(0) + cached.value_or(0);
  return m;
}

Cpuinfo ParseCpuinfo(std::string_view text) {
  Cpuinfo c;
  std::string modelName, processor, hardware;
  ForEachEntry(text, [&](std::string_view key, std::string_view value) {
    if (key == "processor") {
      ++c.processorCount;
    } else if (key == "model name" && modelName.empty()) {
      modelName = value;
    } else if (key == "Processor" && processor.empty()) {
      processor = value;
    } else if (key == "Hardware" && hardware.empty()) {
      hardware = value;
    } else if (key == "cpu MHz" && c.frequencyMHz == 0) {
      std::string v(value);
      char* end = nullptr;
      double mhz = std::strtod(v.c_str(), &end);
      // The end check rejects text without a number; 2399.6 becomes 2400.
      if (end != v.c_str() && mhz > 0 && mhz < 1e6) c.frequencyMHz = static_cast<int>(std::lround(mhz));
    }
  });
  c.processorType = !modelName.empty() ? modelName : !processor.empty() ? processor : hardware;
  return c;
}

NetworkReachability ParseRouteTable(std::string_view text) {
  NetworkReachability best = NetworkReachability::NotReachable;
  std::istringstream in{std::string(text)};
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string iface, destination, gateway, flags;
    if (!(fields >> iface >> destination >> gateway >> flags)) continue;
    if (destination != "00000000") continue;
    unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
    if (!(f & 0x1)) continue;  // RTF_UP
    bool cellular = iface.rfind("wwan", 0) == 0 || iface.rfind("rmnet", 0) == 0 || iface.rfind("ccmni", 0) == 0;
    // A default route outside the modem interfaces settles the answer at once. A cellular one is
    // only remembered, because a later line may still hold a local network route.
    if (!cellular) return NetworkReachability::ReachableViaLocalAreaNetwork;
    best = NetworkReachability::ReachableViaCarrierDataNetwork;
  }
  return best;
}

std::optional<int64_t> ParseStatmResidentPages(std::string_view text) {
  int64_t figures[2] = {0, 0};
  size_t pos = 0;
  for (int64_t& figure : figures) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Stops at a 17th digit, before the figure could overflow int64_t. "5000 1200 300" gives
      // 5000, then 1200, and the rest is not looked at.
      if (pos - start > 15) return std::nullopt;
      figure = figure * 10 + (text[pos] - '0');
      ++pos;
    }
    if (pos == start) return std::nullopt;
    if (pos < text.size() && text[pos] != ' ' && text[pos] != '\n') return std::nullopt;
  }
  return figures[1];
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

}  // namespace fw::proc
