#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/device/network_reachability.h"

/// Readers of the Linux /proc text files the desktop build learns the machine from. Pure
/// functions of the text, so that fixtures test them.
namespace fw::proc {

struct Meminfo {
  int64_t totalKB = 0;
  int64_t availableKB = 0;  ///< MemAvailable, or MemFree + Buffers + Cached on old kernels
};

/// Empty when the text has no MemTotal line.
std::optional<Meminfo> ParseMeminfo(std::string_view text);

struct Cpuinfo {
  int processorCount = 0;   ///< "processor" entries; 0 if none
  std::string processorType;  ///< "model name", else "Processor", else "Hardware"; empty if none
  int frequencyMHz = 0;     ///< the first "cpu MHz", rounded; 0 if none
};

Cpuinfo ParseCpuinfo(std::string_view text);

/// The resident set size in pages: the second figure of /proc/self/statm. Empty when the text
/// does not start with two whole numbers.
std::optional<int64_t> ParseStatmResidentPages(std::string_view text);

/// Reachability from /proc/net/route: a default route that is up means a network; one through a
/// cellular modem interface (wwan*, rmnet*, ccmni*) counts as carrier data.
NetworkReachability ParseRouteTable(std::string_view text);

/// The whole file, or empty when it cannot be read. Files under /proc report size 0, so this
/// reads until the end rather than by size.
std::optional<std::string> ReadWholeFile(const std::string& path);

}  // namespace fw::proc
