#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace fw {

using WebHeaders = std::vector<std::pair<std::string, std::string>>;

/// Per-request settings. The defaults suit small documents from a public server.
struct WebRequestOptions {
  /// Seconds allowed to establish the connection (including TLS); <= 0 keeps curl's default.
  double connectTimeoutSeconds = 10.0;
  /// Seconds allowed for the whole transfer, connection included; <= 0 means no limit.
  double timeoutSeconds = 30.0;
  /// Largest response body accepted; a longer one fails the request (a hostile or broken server
  /// must not fill the memory).
  size_t maxBodyBytes = 8u * 1024u * 1024u;
  /// Redirects followed at most; one more is a network error. 0 follows none (a 3xx answer is
  /// then delivered as it is).
  int maxRedirects = 5;
  /// Extra request headers ("Accept", "Authorization"...).
  WebHeaders headers;
  /// For Perform() only: once the flag turns true the transfer stops within about 50 ms and
  /// ends as WebFailure::Aborted (a service shutting down does not wait for a hung server).
  /// Requests made with Get()/Post() use Abort() instead.
  std::shared_ptr<const std::atomic<bool>> abort;
};

/// Why a request failed. Everything but Http and None counts as a network error.
enum class WebFailure {
  None,
  Http,        ///< the server answered with a status of 400 or more
  Offline,     ///< the offline override was on when the request was made
  BadUrl,      ///< refused before sending: malformed address or scheme other than http/https/file
  Timeout,     ///< connect or total time-out
  Connection,  ///< refused, reset, closed early, name not resolved, TLS failure, unreadable file...
  TooLarge,    ///< the response body was larger than `maxBodyBytes`
  Aborted,     ///< Abort() was called
  Unavailable, ///< no WebRequestSystem on the current engine, or the engine shut down
};

/// The outcome of a transfer as the worker hands it to the main thread.
struct WebResponse {
  WebFailure failure = WebFailure::None;
  int status = 0;  ///< HTTP status; 200 for a file:// document that was read; 0 with no answer
  std::string body;
  WebHeaders headers;  ///< of the last response (after redirects), names as sent
  std::string error;   ///< empty on success
};

/// One asynchronous GET or POST. Made with Get()/Post(), sent at once through the current
/// engine's WebRequestSystem; the transfer runs on the system's worker thread and its result is
/// applied on the main thread at the start of a later frame, never inside Get()/Post() and never
/// in the middle of a frame. A routine waits for it with `co_await fw::WaitOn(request)`.
///
///   auto req = fw::WebRequest::Get("https://example.org/config.json");
///   co_await fw::WaitOn(req);
///   if (req->succeeded()) Use(req->text()); else fw::Log::Warning("{}", req->error());
///
/// Only http://, https:// and file:// (GET only) addresses are accepted; TLS peers are always
/// verified. Every method is main thread only. The engine keeps a request alive until it is
/// done, so dropping the last handle does not cancel it (Abort() does).
class WebRequest : public WaitObject {
 public:
  using Callback = std::function<void(const WebRequest&)>;

  static std::shared_ptr<WebRequest> Get(std::string url, WebRequestOptions options = {});
  /// `body` is sent as it is with the given Content-Type ("application/json"...).
  static std::shared_ptr<WebRequest> Post(std::string url, std::string body, std::string contentType,
                                          WebRequestOptions options = {});

  /// A blocking transfer for outside services' own worker threads (never the main thread: it
  /// waits for the whole answer). Same address checks, limits and TLS rules as Get()/Post();
  /// `method` is "GET" or "POST". Any thread.
  static WebResponse Perform(std::string_view method, std::string url, std::string body = {},
                             std::string contentType = {}, WebRequestOptions options = {});

  ~WebRequest() override;
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  /// WaitObject: a routine waiting on the request resumes once it is done.
  bool KeepWaiting() const override { return !m_done; }

  const std::string& method() const { return m_method; }
  const std::string& url() const { return m_url; }
  bool isDone() const { return m_done; }
  /// Done with a 1xx-3xx status (or a file read).
  bool succeeded() const { return m_done && m_response.failure == WebFailure::None; }
  /// Done without a usable HTTP answer: offline, refused address, time-out, connection failure,
  /// oversize body, aborted, no request system.
  bool isNetworkError() const;
  /// Done with an HTTP status of 400 or more; status() tells which.
  bool isHttpError() const { return m_done && m_response.failure == WebFailure::Http; }
  WebFailure failure() const { return m_response.failure; }
  /// The HTTP status, 0 until done or when no answer came.
  int status() const { return m_response.status; }
  /// The response body (also for HTTP errors), empty until done.
  const std::string& text() const { return m_response.body; }
  /// Response headers of the final answer.
  const WebHeaders& headers() const { return m_response.headers; }
  /// The first header of that name (any case), or empty.
  std::string header(std::string_view name) const;
  /// Empty on success; otherwise a line naming the method and address and what went wrong
  /// ("GET http://host/x: HTTP 404 Not Found", "... : offline", "... : Operation timed out...").
  const std::string& error() const { return m_response.error; }

  /// Runs `callback` once the request is done, only if `owner` still exists then (a destroyed
  /// owner's callback is dropped). Runs at once if the request is already done.
  void OnComplete(Ref<Object> owner, Callback callback);
  /// The same without an owner: the callback always runs; it must not capture raw pointers to
  /// scene objects.
  void OnComplete(Callback callback);

  /// Ends the request now as a network error "aborted" and stops the transfer. Completion
  /// callbacks run inside this call. No effect on a finished request.
  void Abort();

 private:
  friend class WebRequestSystem;
  struct Callbacks {
    Ref<Object> owner;
    bool hasOwner = false;
    Callback fn;
  };

  WebRequest(std::string method, std::string url, WebRequestOptions options);
  /// Applies the result and runs the callbacks (main thread). Later calls are ignored.
  void Complete(WebResponse response);
  static std::shared_ptr<WebRequest> Send(std::shared_ptr<WebRequest> request);

  std::string m_method;
  std::string m_url;
  std::string m_body;
  std::string m_contentType;
  WebRequestOptions m_options;
  uint64_t m_id = 0;
  bool m_done = false;
  WebResponse m_response;
  std::vector<Callbacks> m_callbacks;
  std::function<void()> m_cancel;  // set by the system while the transfer is in flight
};

}  // namespace fw
