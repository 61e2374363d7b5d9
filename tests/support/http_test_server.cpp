/*
 * Answers HTTP over loopback sockets so that client code can be tested against scripted replies.
 * The constructor binds a port and starts the accept thread, which hands each accepted socket to a
 * new thread running Serve. Serve reads one request, records it, looks up the handler for its
 * path, then sends, delays, withholds or breaks off the answer. Routes, recorded requests and
 * connection threads are shared under m_mutex. Stopping relies on m_stopping plus a pipe that the
 * blocking polls also watch, so a waiting thread wakes at once.
 */
#include "support/http_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include <fmt/format.h>

namespace fw::testing {
namespace {

// Tested before each read, so a head can overshoot this by one 16 KiB read before the connection
// is dropped.
constexpr size_t kMaxHeadBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = 64 * 1024 * 1024;

// The size test comes first because std::equal reads as many characters from b as a has. The casts
// matter: std::tolower is undefined for negative char values.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// send() may take only part of the data, so the loop drops what was accepted and goes on.
// MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE would end
// the test process.
bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

uint16_t BoundPort(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  return ntohs(addr.sin_port);
}

}  // namespace

std::string HttpTestRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (SameText(key, name)) return value;
  return {};
}

HttpTestResponse HttpTestResponse::Ok(std::string body, std::string contentType) {
  HttpTestResponse r;
  r.body = std::move(body);
  r.contentType = std::move(contentType);
  return r;
}

HttpTestResponse HttpTestResponse::Status(int status, std::string body) {
  HttpTestResponse r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

HttpTestResponse HttpTestResponse::Redirect(std::string location, int status) {
  HttpTestResponse r;
  r.status = status;
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

HttpTestResponse HttpTestResponse::Hang() {
  HttpTestResponse r;
  r.behaviour = Behaviour::Hang;
  return r;
}

HttpTestResponse HttpTestResponse::CloseMidBody(std::string body) {
  HttpTestResponse r;
  r.body = std::move(body);
  r.behaviour = Behaviour::CloseMidBody;
  return r;
}

HttpTestResponse HttpTestResponse::Reset() {
  HttpTestResponse r;
  r.behaviour = Behaviour::Reset;
  return r;
}

HttpTestServer::HttpTestServer() {
  m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Port 0 lets the kernel pick a free port, which BoundPort reads back below.
  sockaddr_in addr = Loopback(0);
  if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(m_listenFd, 64) != 0 || ::pipe2(m_wakePipe, O_CLOEXEC) != 0)
    throw std::runtime_error("HttpTestServer: cannot listen on 127.0.0.1");
  m_port = BoundPort(m_listenFd);
  // Started last, because the thread polls the listening socket and the pipe straight away.
  m_acceptThread = std::thread([this] { AcceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
  // Set before the pipe is written, so that a thread woken by the byte already sees the flag.
  // Nobody reads the byte, so the pipe stays readable and wakes every poller, not just the first.
  m_stopping = true;
  char byte = 1;
  [[maybe_unused]] ssize_t written = ::write(m_wakePipe[1], &byte, 1);
  if (m_acceptThread.joinable()) m_acceptThread.join();
  std::vector<std::thread> connections;
  {
    // The accept thread has ended, so the list can no longer grow. The joins happen outside the
    // lock because a connection thread may still need m_mutex to record its request.
    std::lock_guard lock(m_mutex);
    connections.swap(m_connections);
  }
  for (auto& t : connections) t.join();
  ::close(m_listenFd);
  ::close(m_wakePipe[0]);
  ::close(m_wakePipe[1]);
}

std::string HttpTestServer::Url(std::string_view path) const { return fmt::format("http://127.0.0.1:{}{}", m_port, path); }

void HttpTestServer::Route(std::string path, HttpTestResponse response) {
  // The handler keeps its own copy of the response and returns a fresh one per request, so a route
  // can be hit repeatedly.
  Route(std::move(path), Handler([response](const HttpTestRequest&) { return response; }));
}

void HttpTestServer::Route(std::string path, Handler handler) {
  std::lock_guard lock(m_mutex);
  m_routes[std::move(path)] = std::move(handler);
}

std::vector<HttpTestRequest> HttpTestServer::Requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

size_t HttpTestServer::RequestCount() const {
  std::lock_guard lock(m_mutex);
  return m_requests.size();
}

bool HttpTestServer::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_mutex);
  // The predicate is tested before waiting, so requests that arrived earlier count and the call
  // may return immediately.
  return m_requestSeen.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

uint16_t HttpTestServer::UnusedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = Loopback(0);
  uint16_t port = 0;
  // Bound but never passed to listen(). The result is 0 if the socket or the bind fails.
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) port = BoundPort(fd);
  if (fd >= 0) ::close(fd);
  return port;
}

bool HttpTestServer::Pause(std::chrono::milliseconds duration) const {
  // Must not reach poll(), where a negative timeout means waiting without limit.
  if (duration.count() <= 0) return !m_stopping;
  pollfd p{m_wakePipe[0], POLLIN, 0};
  ::poll(&p, 1, static_cast<int>(duration.count()));
  return !m_stopping;
}

void HttpTestServer::AcceptLoop() {
  while (!m_stopping) {
    pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (m_stopping) return;
    // Also covers an interrupted poll, where revents keeps its initial 0 and the loop simply polls
    // again.
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(m_mutex);
    // Finished threads stay in the list until the destructor joins them.
    m_connections.emplace_back([this, fd] { Serve(fd); });
  }
}

void HttpTestServer::Serve(int fd) {
  // Reads what is available; false when the peer closed, an error happened or we are stopping.
  auto readSome = [&](std::string& into) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
    while (true) {
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return false;
      if (m_stopping) return false;
      // Any event ends the wait, including hang-up and error, since recv() then reports the end of
      // the connection as 0 or less.
      if (fds[0].revents) break;
    }
    char buffer[16 * 1024];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    into.append(buffer, static_cast<size_t>(n));
    return true;
  };

  std::string data;
  size_t headEnd = std::string::npos;
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    if (data.size() > kMaxHeadBytes || !readSome(data)) {
      ::close(fd);
      return;
    }
    // Not a request line (a TLS hello on this plain port, say): answer like a real server would.
    if (!std::isupper(static_cast<unsigned char>(data[0]))) {
      SendAll(fd, "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
      ::shutdown(fd, SHUT_WR);
      ::close(fd);
      return;
    }
  }

  HttpTestRequest request;
  std::string_view head(data.data(), headEnd);
  size_t lineEnd = head.find("\r\n");
  std::string_view requestLine = head.substr(0, lineEnd);
  // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters
  // "/a?x=1" and the path becomes "/a". Without two spaces, method, target and path stay empty.
  size_t sp1 = requestLine.find(' ');
  size_t sp2 = requestLine.find(' ', sp1 == std::string_view::npos ? 0 : sp1 + 1);
  if (sp1 != std::string_view::npos && sp2 != std::string_view::npos) {
    request.method = std::string(requestLine.substr(0, sp1));
    request.target = std::string(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
  }
  request.path = request.target.substr(0, request.target.find('?'));
  while (lineEnd != std::string_view::npos) {
    size_t next = head.find("\r\n", lineEnd + 2);
    std::string_view line = head.substr(lineEnd + 2, next == std::string_view::npos ? std::string_view::npos : next - lineEnd - 2);
    if (size_t colon = line.find(':'); colon != std::string_view::npos)
      request.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    lineEnd = next;
  }

  // A missing or non-numeric length parses as 0, meaning no body. Larger claims are cut to
  // kMaxBodyBytes, and only that much is kept.
  size_t contentLength = std::min<size_t>(std::strtoull(request.Header("Content-Length").c_str(), nullptr, 10), kMaxBodyBytes);
  // Has to go out before the body is read, as such a client may hold the body back until it sees
  // this.
  if (SameText(request.Header("Expect"), "100-continue")) SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
  // Reads do not stop at the blank line, so data may already hold the start of the body.
  request.body = data.substr(headEnd + 4);
  while (request.body.size() < contentLength) {
    if (!readSome(request.body)) {
      ::close(fd);
      return;
    }
  }
  // Drops bytes past the declared length; a second request on the same connection is not served.
  request.body.resize(std::min(request.body.size(), contentLength));

  Handler handler;
  {
    // Recording comes before answering, so a client that has its reply also finds its request in
    // Requests(). The handler is copied and called after unlocking, so it may use the server's own
    // methods and does not hold up other connections.
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
    auto it = m_routes.find(request.path);
    if (it != m_routes.end()) handler = it->second;
  }
  m_requestSeen.notify_all();
  HttpTestResponse response =
      handler ? handler(request) : HttpTestResponse::Status(404, fmt::format("no route for {}", request.path));

  if (!Pause(response.delay)) {
    ::close(fd);
    return;
  }

  using B = HttpTestResponse::Behaviour;
  if (response.behaviour == B::Hang) {
    // Until the client gives up (readSome sees the close) or the server stops.
    std::string ignored;
    while (readSome(ignored)) ignored.clear();
    ::close(fd);
    return;
  }
  if (response.behaviour == B::Reset) {
    // Lingering for zero seconds makes close() send a reset in place of the normal FIN.
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
    return;
  }

  std::string out = fmt::format("HTTP/1.1 {} {}\r\nConnection: close\r\n", response.status,
                                response.reason.empty() ? std::string(Reason(response.status)) : response.reason);
  if (!response.contentType.empty()) out += fmt::format("Content-Type: {}\r\n", response.contentType);
  // CloseMidBody declares the length even if sendContentLength is false, because that is how the
  // client can tell the body is short: "abcdef" announces 6 bytes and sends 3.
  if (response.sendContentLength || response.behaviour == B::CloseMidBody)
    out += fmt::format("Content-Length: {}\r\n", response.body.size());
  for (const auto& [name, value] : response.headers) out += fmt::format("{}: {}\r\n", name, value);
  out += "\r\n";
  if (response.behaviour == B::CloseMidBody)
    out += response.body.substr(0, response.body.size() / 2);
  else
    out += response.body;
  // The result is ignored: whether or not the client took everything, the connection is closed
  // next.
  SendAll(fd, out);

  // A graceful end: our FIN first, then wait for the client's so that nothing unread turns the
  // close into a reset.
  ::shutdown(fd, SHUT_WR);
  pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
  char sink[4096];
  // Discards input until the client closes, stays quiet for 2 seconds or the server stops.
  while (!m_stopping && ::poll(fds, 2, 2000) > 0 && !m_stopping && ::recv(fd, sink, sizeof sink, 0) > 0) {
  }
  ::close(fd);
}

}  // namespace fw::testing
