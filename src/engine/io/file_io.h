#pragma once
#include <string>
#include <string_view>

#include <sys/types.h>

#include "engine/core/result.h"

namespace fw {

/// Replaces the file at `path` with `contents` so that after a crash, a power loss or a full
/// disk the path holds either the old file or the whole new one, never a part or nothing:
/// the bytes go to a temporary file beside it, every step is checked (write, fsync, close),
/// the temporary file is renamed over the path, and the folder is synced so the rename holds.
/// On failure the old file is untouched, the temporary file is removed and the error names
/// the path and what failed. The folder must exist. Any thread; callers writing the same path
/// from several threads must serialise themselves.
Status WriteFileAtomically(const std::string& path, std::string_view contents, mode_t mode = 0644);

/// Reads a whole file, but never more than `maxBytes`: a longer file (or an endless one such as
/// /dev/zero) fails as soon as the limit is passed, without reading the rest. Any thread.
Result<std::string> ReadFileLimited(const std::string& path, size_t maxBytes);

}  // namespace fw
