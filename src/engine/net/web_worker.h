#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>

#include "engine/net/web_request.h"

namespace fw {

/// What the worker needs to run one transfer; copied out of the WebRequest on the main thread.
struct WebTransferSpec {
  uint64_t id = 0;
  std::string method;  ///< "GET" or "POST"
  std::string url;     ///< already checked by ParseWebUrl
  bool isFile = false;
  std::string body;
  std::string contentType;
  WebRequestOptions options;
};

/// The thread that runs every transfer of one engine through a single curl multi handle, so a
/// burst of requests costs sockets, not threads. Internal to the web request system.
/// Start() and Cancel() may be called from any thread; `done` runs on the worker thread and
/// must only hand the result on (the system posts it to the main thread).
class WebWorker {
 public:
  using Done = std::function<void(uint64_t id, WebResponse response)>;

  explicit WebWorker(Done done);
  /// Aborts whatever is in flight (without calling `done`) and joins the thread.
  ~WebWorker();
  WebWorker(const WebWorker&) = delete;
  WebWorker& operator=(const WebWorker&) = delete;

  void Start(WebTransferSpec job);
  /// Drops the transfer; `done` is not called for it. Unknown or finished ids are ignored.
  void Cancel(uint64_t id);

 private:
  friend WebResponse PerformBlocking(WebTransferSpec job);
  struct Transfer;
  void Run();

  Done m_done;
  CURLM* m_multi = nullptr;
  std::mutex m_mutex;
  std::vector<WebTransferSpec> m_starts;
  std::vector<uint64_t> m_cancels;
  bool m_stop = false;
  std::thread m_thread;
};

/// Runs one transfer on the calling thread with the same settings as the worker's.
WebResponse PerformBlocking(WebTransferSpec job);

}  // namespace fw
