#pragma once
// What every harness needs: a scratch file to hand the bytes to loaders that read files, and a
// quiet log (a line per input would cost more than the input).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/log.h"

namespace fuzz {

/// A folder of this process's own under the temp folder, made once. Never destroyed: the exit
/// handler that removes the folder runs after static destructors.
inline const std::string& ScratchDir() {
  static const std::string* dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("fw_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return new std::string(d.string());
  }();
  return *dir;
}

/// Writes the bytes to `name` in the scratch folder (sub-folders made) and returns its path.
inline std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size) {
  std::filesystem::path p = std::filesystem::path(ScratchDir()) / name;
  std::filesystem::create_directories(p.parent_path());
  FILE* f = std::fopen(p.c_str(), "wb");
  if (f) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return p.string();
}

inline void QuietLog() {
  static bool done = [] {
    fw::LogSettings s;
    s.console = false;
    s.ringCapacity = 16;
    fw::Log::Configure(s);
    std::atexit([] { std::filesystem::remove_all(ScratchDir()); });
    return true;
  }();
  (void)done;
}

inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
