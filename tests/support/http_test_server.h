#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace fw::testing {

/// A request as the test server received it.
struct HttpTestRequest {
  std::string method;
  std::string target;  ///< as sent: path and query
  std::string path;    ///< without the query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  /// The first header of that name (any case), or empty.
  std::string Header(std::string_view name) const;
};

/// How the server answers one request.
struct HttpTestResponse {
  enum class Behaviour {
    Answer,        ///< status line, headers and body, then close
    Hang,          ///< read the request and never answer (until the client or the server gives up)
    CloseMidBody,  ///< send the headers and half the body, then close normally
    Reset,         ///< read the request, then reset the connection (SO_LINGER 0) without answering
  };

  int status = 200;
  /// The status line's reason phrase; empty: the usual one for the status.
  std::string reason;
  std::string body;
  std::string contentType = "text/plain";
  std::vector<std::pair<std::string, std::string>> headers;  ///< extra headers ("Location"...)
  /// false: no Content-Length, the body ends when the connection closes.
  bool sendContentLength = true;
  /// Wait this long after reading the request before doing anything (ends early when the
  /// server stops).
  std::chrono::milliseconds delay{0};
  Behaviour behaviour = Behaviour::Answer;

  static HttpTestResponse Ok(std::string body, std::string contentType = "text/plain");
  static HttpTestResponse Status(int status, std::string body = {});
  static HttpTestResponse Redirect(std::string location, int status = 302);
  static HttpTestResponse Hang();
  static HttpTestResponse CloseMidBody(std::string body);
  static HttpTestResponse Reset();
};

/// A small HTTP/1.1 server on 127.0.0.1 for tests of anything that talks to the network.
/// It listens on an ephemeral port from construction, serves each connection on its own
/// thread (one request per connection, "Connection: close"), answers by path as scripted with
/// Route() (unscripted paths get 404), and records every request it read. Destroying it stops
/// the listener, ends hanging and delayed answers and joins every thread. Thread-safe.
///
///   fw::testing::HttpTestServer server;
///   server.Route("/config.json", HttpTestResponse::Ok(R"({"AllAds":true})", "application/json"));
///   auto req = fw::WebRequest::Get(server.Url("/config.json"));
class HttpTestServer {
 public:
  using Handler = std::function<HttpTestResponse(const HttpTestRequest&)>;

  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  uint16_t port() const { return m_port; }
  /// "http://127.0.0.1:<port>" followed by `path` (which starts with "/").
  std::string Url(std::string_view path) const;

  /// Answers requests for `path` (without the query) with `response`, or with what `handler`
  /// returns (called on a connection thread). Replaces an earlier route of the same path.
  void Route(std::string path, HttpTestResponse response);
  void Route(std::string path, Handler handler);

  /// Every request read so far, oldest first.
  std::vector<HttpTestRequest> Requests() const;
  size_t RequestCount() const;
  /// Blocks until at least `count` requests were read or `timeout` passed; true if they were.
  bool WaitForRequests(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  /// A loopback port that nothing listens on (bound once, then closed): connecting is refused.
  static uint16_t UnusedPort();

 private:
  void AcceptLoop();
  void Serve(int fd);
  /// Sleeps up to `duration`; false if the server is stopping.
  bool Pause(std::chrono::milliseconds duration) const;

  int m_listenFd = -1;
  int m_wakePipe[2] = {-1, -1};  // written once on stop; every poll() watches the read end
  uint16_t m_port = 0;
  std::atomic<bool> m_stopping{false};
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_requestSeen;
  std::map<std::string, Handler> m_routes;
  std::vector<HttpTestRequest> m_requests;
  std::vector<std::thread> m_connections;
  std::thread m_acceptThread;
};

}  // namespace fw::testing
