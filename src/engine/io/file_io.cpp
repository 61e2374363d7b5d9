/*
 * Replaces and reads whole files through POSIX calls, reporting failures as messages instead of
 * exceptions. Writing goes through a temporary file that takes the real name only once its bytes
 * are synced. Reading grows a string chunk by chunk up to a limit. Calls that a signal can
 * interrupt at open, read or write are repeated.
 */
#include "engine/io/file_io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

namespace fw {
namespace {

std::string Errno() { return std::strerror(errno); }

// O_CLOEXEC keeps the descriptor from being inherited by a program this process starts.
int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::open(path, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

Status WriteFileAtomically(const std::string& path, std::string_view contents, mode_t mode) {
  // Unique per process and call, so two writers never share a temporary file.
  static std::atomic<unsigned> counter{0};
  std::string tmp = fmt::format("{}.tmp-{}-{}", path, ::getpid(), counter++);
  // O_EXCL makes an existing file of that name an error instead of writing into it.
  int fd = OpenRetrying(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
  if (fd < 0) return MakeError(fmt::format("cannot write {}: cannot create {}: {}", path, tmp, Errno()));
  auto fail = [&](const char* step) {
    // The message is built first because close and unlink may overwrite errno.
    std::string message = fmt::format("cannot write {}: {} failed: {}", path, step, Errno());
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return MakeError(std::move(message));
  };
  const char* data = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so it is reported as a full disk.
      if (n == 0) errno = ENOSPC;
      return fail("write");
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  // Has to precede the rename, or a power loss could leave the path naming a file whose data never
  // reached the disk.
  if (::fsync(fd) != 0) return fail("fsync");
  int closed = ::close(fd);
  // Keeps fail from closing the number again after a failed close, when another thread may already
  // own it.
  fd = -1;
  if (closed != 0) return fail("close");
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("rename");

  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  int dirFd = OpenRetrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  // From here the new contents are in place; an error means only that the rename may not survive a
  // power loss.
  if (dirFd < 0) return MakeError(fmt::format("wrote {}, but cannot open its folder to sync it: {}", path, Errno()));
  int synced = ::fsync(dirFd);
  std::string syncError = synced != 0 ? Errno() : std::string();
  ::close(dirFd);
  if (synced != 0) return MakeError(fmt::format("wrote {}, but syncing its folder failed: {}", path, syncError));
  return {};
}

Result<std::string> ReadFileLimited(const std::string& path, size_t maxBytes) {
  int fd = OpenRetrying(path.c_str(), O_RDONLY);
  if (fd < 0) return MakeError(fmt::format("cannot open {}: {}", path, Errno()));
  // Reads straight into the result, one chunk past its end at a time; one byte more than the
  // limit is enough to know the file is too long.
  constexpr size_t kChunk = 64 * 1024;
  std::string out;
  size_t used = 0;
  while (true) {
    // With a limit of 10 the first read asks for 11 bytes: getting 11 means too long, while
    // getting 10 leads to a 1-byte read that must find the end.
    size_t want = std::min(kChunk, maxBytes + 1 - used);
    out.resize(used + want);
    ssize_t n = ::read(fd, out.data() + used, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::string message = fmt::format("cannot read {}: {}", path, Errno());
      ::close(fd);
      return MakeError(std::move(message));
    }
    used += static_cast<size_t>(n);
    if (n == 0) break;
    if (used > maxBytes) {
      ::close(fd);
      return MakeError(fmt::format("{} is larger than {} bytes", path, maxBytes));
    }
  }
  // Cuts off the part of the last chunk that was not filled.
  out.resize(used);
  ::close(fd);
  return out;
}

}  // namespace fw
