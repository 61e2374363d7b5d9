#include "engine/net/web_worker.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/io/printable_text.h"
#include "engine/net/web_url.h"

namespace fw {
namespace {

// Enough parallel sockets for a probe, a config fetch and an upload at once; more simply queue
// inside curl.
constexpr long kMaxConnections = 16;
constexpr long kMaxConnectionsPerHost = 6;
// The idle wait between two looks at the command queue; Start/Cancel/shutdown wake it early.
constexpr int kPollMilliseconds = 1000;

std::once_flag g_curlInit;

void InitCurlOnce() {
  std::call_once(g_curlInit, [] {
    CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (rc != CURLE_OK) Log::Error("web requests: curl_global_init failed: {}", curl_easy_strerror(rc));
  });
}

long ToMilliseconds(double seconds) {
  if (seconds <= 0) return 0;
  return std::max(1L, static_cast<long>(seconds * 1000.0 + 0.5));
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

struct WebWorker::Transfer {
  WebTransferSpec job;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::string body;
  WebHeaders headers;
  std::string statusLine;
  bool tooLarge = false;

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headerList) curl_slist_free_all(headerList);
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->body.size() + n > t->job.options.maxBodyBytes) {
      t->tooLarge = true;
      return 0;  // curl ends the transfer with a write error
    }
    t->body.append(data, n);
    return n;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
      // A new answer (after a redirect or a 100 Continue): only the last one's headers count.
      t->headers.clear();
      t->statusLine = Trim(line);
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
      // Headers are small, but a server could send endless ones: they count against the limit.
      if (t->headers.size() < 256) t->headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    return n;
  }

  /// Configures the easy handle; false if curl refused an option.
  bool Configure() {
    easy = curl_easy_init();
    if (!easy) return false;
    const WebRequestOptions& o = job.options;
    bool ok = true;
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK; };
    set(CURLOPT_URL, job.url.c_str());
    set(CURLOPT_PRIVATE, static_cast<void*>(this));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ERRORBUFFER, errorBuffer);
    set(CURLOPT_PROTOCOLS_STR, job.isFile ? "file" : "http,https");
    // A redirect may never lead to a local file or another protocol.
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, o.maxRedirects > 0 ? 1L : 0L);
    set(CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, o.maxRedirects)));
    set(CURLOPT_CONNECTTIMEOUT_MS, ToMilliseconds(o.connectTimeoutSeconds));
    set(CURLOPT_TIMEOUT_MS, ToMilliseconds(o.timeoutSeconds));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_USERAGENT, "Freewheel/" FW_VERSION);
    // Compressed answers are unpacked before OnBody, so the size limit applies to what we keep.
    set(CURLOPT_ACCEPT_ENCODING, "");
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.maxBodyBytes));
    // The loopback never goes through a proxy from the environment.
    set(CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");

    for (const auto& [name, value] : o.headers)
      headerList = curl_slist_append(headerList, fmt::format("{}: {}", name, value).c_str());
    if (job.method == "POST") {
      set(CURLOPT_POST, 1L);
      set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.body.size()));
      set(CURLOPT_POSTFIELDS, job.body.data());
      if (!job.contentType.empty())
        headerList = curl_slist_append(headerList, fmt::format("Content-Type: {}", job.contentType).c_str());
      // No "Expect: 100-continue" round trip before the body.
      headerList = curl_slist_append(headerList, "Expect:");
    }
    if (headerList) set(CURLOPT_HTTPHEADER, headerList);
    return ok;
  }

  WebResponse Finish(CURLcode code) {
    WebResponse r;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    r.status = static_cast<int>(status);
    r.headers = std::move(headers);
    std::string prefix = fmt::format("{} {}: ", job.method, PrintableUrl(job.url));
    if (code == CURLE_OK) {
      if (job.isFile) r.status = 200;
      r.body = std::move(body);
      if (r.status >= 400) {
        r.failure = WebFailure::Http;
        // "HTTP/1.1 404 Not Found" -> "HTTP 404 Not Found"; HTTP/2 has no reason phrase.
        std::string reason;
        if (size_t sp = statusLine.find(' '); sp != std::string::npos) {
          size_t sp2 = statusLine.find(' ', sp + 1);
          if (sp2 != std::string::npos) reason = Trim(std::string_view(statusLine).substr(sp2 + 1));
        }
        // The reason phrase is the server's text: it reaches the log, so no control bytes.
        r.error = prefix + (reason.empty() ? fmt::format("HTTP {}", r.status)
                                           : fmt::format("HTTP {} {}", r.status, PrintableText(reason, 120)));
      }
      return r;
    }
    std::string detail = errorBuffer[0] ? PrintableText(Trim(errorBuffer)) : std::string(curl_easy_strerror(code));
    if (code == CURLE_FILESIZE_EXCEEDED || tooLarge) {
      r.failure = WebFailure::TooLarge;
      r.error = prefix + fmt::format("response body larger than {} bytes", job.options.maxBodyBytes);
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
      r.failure = WebFailure::Timeout;
      r.error = prefix + detail;
    } else {
      r.failure = WebFailure::Connection;
      r.error = prefix + detail;
    }
    return r;
  }
};

WebWorker::WebWorker(Done done) : m_done(std::move(done)) {
  InitCurlOnce();
  m_multi = curl_multi_init();
  if (m_multi) {
    curl_multi_setopt(m_multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, kMaxConnections);
    curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
  } else {
    Log::Error("web requests: curl_multi_init failed; every request will fail");
  }
  m_thread = std::thread([this] { Run(); });
}

WebWorker::~WebWorker() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  if (m_multi) curl_multi_wakeup(m_multi);
  if (m_thread.joinable()) m_thread.join();
  if (m_multi) curl_multi_cleanup(m_multi);
}

void WebWorker::Start(WebTransferSpec job) {
  {
    std::lock_guard lock(m_mutex);
    m_starts.push_back(std::move(job));
  }
  if (m_multi) curl_multi_wakeup(m_multi);
}

void WebWorker::Cancel(uint64_t id) {
  {
    std::lock_guard lock(m_mutex);
    m_cancels.push_back(id);
  }
  if (m_multi) curl_multi_wakeup(m_multi);
}

void WebWorker::Run() {
  std::unordered_map<uint64_t, std::unique_ptr<Transfer>> active;
  auto drop = [&](uint64_t id) {
    auto it = active.find(id);
    if (it == active.end()) return;
    curl_multi_remove_handle(m_multi, it->second->easy);
    active.erase(it);
  };

  while (true) {
    std::vector<WebTransferSpec> starts;
    std::vector<uint64_t> cancels;
    {
      std::lock_guard lock(m_mutex);
      if (m_stop) break;
      starts.swap(m_starts);
      cancels.swap(m_cancels);
    }
    // Starts before cancels: a request aborted right after it was made is in `starts` too.
    for (auto& job : starts) {
      auto t = std::make_unique<Transfer>();
      t->job = std::move(job);
      uint64_t id = t->job.id;
      if (!m_multi || !t->Configure() || curl_multi_add_handle(m_multi, t->easy) != CURLM_OK) {
        WebResponse r;
        r.failure = WebFailure::Connection;
        r.error = fmt::format("{} {}: the transfer could not be set up", t->job.method, PrintableUrl(t->job.url));
        m_done(id, std::move(r));
        continue;
      }
      active[id] = std::move(t);
    }
    for (uint64_t id : cancels) drop(id);

    if (!m_multi) {
      // Nothing can run; sleep until the next command.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    int running = 0;
    curl_multi_perform(m_multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m_multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      void* priv = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
      auto* t = static_cast<Transfer*>(priv);
      CURLcode code = msg->data.result;
      uint64_t id = t->job.id;
      WebResponse r = t->Finish(code);
      drop(id);  // invalidates msg and t
      m_done(id, std::move(r));
    }
    curl_multi_poll(m_multi, nullptr, 0, kPollMilliseconds, nullptr);
  }

  for (auto& [id, t] : active) curl_multi_remove_handle(m_multi, t->easy);
  active.clear();
}

WebResponse PerformBlocking(WebTransferSpec job) {
  InitCurlOnce();
  WebWorker::Transfer t;
  t.job = std::move(job);
  if (!t.Configure()) {
    WebResponse r;
    r.failure = WebFailure::Connection;
    r.error = fmt::format("{} {}: the transfer could not be set up", t.job.method, PrintableUrl(t.job.url));
    return r;
  }
  if (!t.job.options.abort) return t.Finish(curl_easy_perform(t.easy));

  // An abortable transfer runs on a private multi handle so that the flag is looked at between
  // short polls; curl's progress callback would only come about once a second on a silent line.
  CURLM* multi = curl_multi_init();
  if (!multi || curl_multi_add_handle(multi, t.easy) != CURLM_OK) {
    if (multi) curl_multi_cleanup(multi);
    WebResponse r;
    r.failure = WebFailure::Connection;
    r.error = fmt::format("{} {}: the transfer could not be set up", t.job.method, PrintableUrl(t.job.url));
    return r;
  }
  CURLcode result = CURLE_OK;
  bool done = false;
  bool aborted = false;
  while (!done) {
    if (t.job.options.abort->load()) {
      aborted = true;
      break;
    }
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      result = msg->data.result;
      done = true;
    }
    if (!done) curl_multi_poll(multi, nullptr, 0, 50, nullptr);
  }
  curl_multi_remove_handle(multi, t.easy);
  curl_multi_cleanup(multi);
  if (aborted) {
    WebResponse r;
    r.failure = WebFailure::Aborted;
    r.error = fmt::format("{} {}: aborted", t.job.method, PrintableUrl(t.job.url));
    return r;
  }
  return t.Finish(result);
}

}  // namespace fw
