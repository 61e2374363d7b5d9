#include "engine/core/log_file_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <fmt/format.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>

namespace fw {
namespace {

Result<int> OpenFresh(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return MakeError(fmt::format("{}: {}", path, std::strerror(errno)));
  // A file left by an older build (or kept when rotation could not rename it) may be wider open.
  ::fchmod(fd, 0600);
  return fd;
}

class FdSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  FdSink(int fd, std::string path, int keepPrevious, uint64_t maxBytes)
      : m_fd(fd), m_path(std::move(path)), m_keepPrevious(keepPrevious), m_maxBytes(maxBytes) {}
  ~FdSink() override {
    if (m_fd >= 0) ::close(m_fd);
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    if (m_fd < 0) return;
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
      ssize_t n = ::write(m_fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // a full disk drops the line; the console still has it
      p += n;
      left -= static_cast<size_t>(n);
      m_written += static_cast<uint64_t>(n);
    }
    if (m_maxBytes > 0 && m_written >= m_maxBytes) MoveAlong();
  }
  void flush_() override {}

 private:
  // Under the sink's lock: no line is written while the files move.
  void MoveAlong() {
    ::close(m_fd);
    LogFileSink::Rotate(m_path, m_keepPrevious);
    auto fd = OpenFresh(m_path);
    m_fd = fd ? fd.value() : -1;  // the console keeps logging if the file cannot be made again
    m_written = 0;
  }

  int m_fd;
  std::string m_path;
  int m_keepPrevious;
  uint64_t m_maxBytes;
  uint64_t m_written = 0;
};

}  // namespace

std::string LogFileSink::PreviousPath(const std::string& path, int n) {
  std::filesystem::path p(path);
  std::filesystem::path name = p.stem();
  name += fmt::format(".{}", n);
  name += p.extension();
  return (p.parent_path() / name).string();
}

void LogFileSink::Rotate(const std::string& path, int keepPrevious) {
  std::error_code ec;
  if (keepPrevious <= 0) {
    std::filesystem::remove(path, ec);
    return;
  }
  std::filesystem::remove(PreviousPath(path, keepPrevious), ec);
  for (int i = keepPrevious - 1; i >= 1; --i) {
    std::string from = PreviousPath(path, i);
    if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, PreviousPath(path, i + 1), ec);
  }
  if (std::filesystem::exists(path, ec)) std::filesystem::rename(path, PreviousPath(path, 1), ec);
}

Result<std::shared_ptr<spdlog::sinks::sink>> LogFileSink::Open(const std::string& path, int keepPrevious,
                                                               uint64_t maxBytes) {
  Rotate(path, keepPrevious);
  auto fd = OpenFresh(path);
  if (!fd) return MakeError(fd.error());
  return std::shared_ptr<spdlog::sinks::sink>(std::make_shared<FdSink>(fd.value(), path, keepPrevious, maxBytes));
}

}  // namespace fw
