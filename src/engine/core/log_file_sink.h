#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <spdlog/sinks/sink.h>

#include "engine/core/result.h"

namespace fw {

/// The log file. Opening it first shifts the earlier runs' files along (freewheel.log becomes
/// freewheel.1.log, and so on; the oldest beyond `keepPrevious` is deleted), so the log of a
/// run that crashed is still there after the next start. The file is created readable by its
/// owner only: it holds the install's identifiers. Every line goes to the kernel as it is
/// written (no buffer in the process), so a crash or a kill loses nothing already logged and
/// there is nothing to flush on exit or on a fatal signal. A file that grows past maxBytes moves
/// along the same way within the run, and the lines after go to a fresh file. Thread-safe.
class LogFileSink {
 public:
  /// keepPrevious: how many earlier runs' files to keep beside the current one.
  /// The game's cap: a long session keeps at most (keepPrevious + 1) files of this size.
  static constexpr uint64_t kMaxBytes = 5ull << 20;
  /// maxBytes: the size past which the file moves along within the run (0: no cap).
  static Result<std::shared_ptr<spdlog::sinks::sink>> Open(const std::string& path, int keepPrevious,
                                                           uint64_t maxBytes = 0);
  /// The name of the n-th earlier file: "freewheel.log", 2 -> "freewheel.2.log".
  static std::string PreviousPath(const std::string& path, int n);
  /// Moves path -> .1, .1 -> .2, ... keeping `keepPrevious` earlier files.
  static void Rotate(const std::string& path, int keepPrevious);
};

}  // namespace fw
