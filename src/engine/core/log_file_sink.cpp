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

class FdSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit FdSink(int fd) : m_fd(fd) {}
  ~FdSink() override { ::close(m_fd); }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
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
    }
  }
  void flush_() override {}

 private:
  int m_fd;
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

Result<std::shared_ptr<spdlog::sinks::sink>> LogFileSink::Open(const std::string& path, int keepPrevious) {
  Rotate(path, keepPrevious);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return MakeError(fmt::format("{}: {}", path, std::strerror(errno)));
  // A file left by an older build (or kept when rotation could not rename it) may be wider open.
  ::fchmod(fd, 0600);
  return std::shared_ptr<spdlog::sinks::sink>(std::make_shared<FdSink>(fd));
}

}  // namespace fw
