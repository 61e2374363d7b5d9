/*
 * Runs web requests in two ways. Get and Post build a request and hand it to the current engine's
 * WebRequestSystem, which later calls Complete; that stores the response, then runs the callbacks
 * in the order they were added. Abort reaches the same Complete from the caller's side, and m_done
 * lets only the first result count. Perform needs no engine or request object: it makes its own
 * checks, then blocks and returns the response.
 */
#include "engine/net/web_request.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/net/web_request_system.h"
#include "engine/net/network.h"
#include "engine/net/web_url.h"
#include "engine/net/web_worker.h"

namespace fw {

WebRequest::WebRequest(std::string method, std::string url, WebRequestOptions options)
    : m_method(std::move(method)), m_url(std::move(url)), m_options(std::move(options)) {}

WebRequest::~WebRequest() = default;

std::shared_ptr<WebRequest> WebRequest::Get(std::string url, WebRequestOptions options) {
  // The constructor is private, so std::make_shared could not reach it.
  return Send(std::shared_ptr<WebRequest>(new WebRequest("GET", std::move(url), std::move(options))));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string contentType,
                                             WebRequestOptions options) {
  auto request = std::shared_ptr<WebRequest>(new WebRequest("POST", std::move(url), std::move(options)));
  // Filled in before Send, since the system copies both into the transfer job there.
  request->m_body = std::move(body);
  request->m_contentType = std::move(contentType);
  return Send(std::move(request));
}

std::shared_ptr<WebRequest> WebRequest::Send(std::shared_ptr<WebRequest> request) {
  Engine* engine = Engine::Current();
  WebRequestSystem* system = engine ? engine->GetSystem<WebRequestSystem>() : nullptr;
  if (!system) {
    // Nothing could ever deliver a later result, so this one fails on the spot.
    WebResponse r;
    r.failure = WebFailure::Unavailable;
    r.error = fmt::format("{} {}: web requests are not available (no WebRequestSystem on the engine)",
                          request->m_method, PrintableUrl(request->m_url));
    Log::Error("{}", r.error);
    // No callback can be attached yet; one added after the return runs at once, because m_done is
    // set.
    request->Complete(std::move(r));
    return request;
  }
  system->Send(request);
  return request;
}

// A 404 is Http and gives false here, while a time-out gives true.
bool WebRequest::isNetworkError() const {
  return m_done && m_response.failure != WebFailure::None && m_response.failure != WebFailure::Http;
}

std::string WebRequest::header(std::string_view name) const {
  auto same = [](std::string_view a, std::string_view b) {
    // Sizes are compared first because this std::equal takes no end for `b`; the casts are needed
    // since std::tolower is undefined for negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  };
  for (const auto& [key, value] : m_response.headers)
    if (same(key, name)) return value;
  return {};
}

void WebRequest::OnComplete(Ref<Object> owner, Callback callback) {
  if (!callback) return;
  if (m_done) {
    if (owner) callback(*this);
    return;
  }
  // The flag tells an owner that has died from no owner at all; the Ref is empty in both cases.
  m_callbacks.push_back({owner, true, std::move(callback)});
}

void WebRequest::OnComplete(Callback callback) {
  if (!callback) return;
  if (m_done) {
    callback(*this);
    return;
  }
  m_callbacks.push_back({{}, false, std::move(callback)});
}

void WebRequest::Abort() {
  if (m_done) return;
  // Taken out first because Complete clears m_cancel, which would leave the transfer running.
  std::function<void()> cancel = std::move(m_cancel);
  m_cancel = nullptr;
  WebResponse r;
  r.failure = WebFailure::Aborted;
  r.error = fmt::format("{} {}: aborted", m_method, PrintableUrl(m_url));
  Complete(std::move(r));
  // Last: dropping the engine's reference may end this object.
  if (cancel) cancel();
}

void WebRequest::Complete(WebResponse response) {
  if (m_done) return;
  // Set before the callbacks run, so an Abort from inside one returns at once and an OnComplete
  // runs directly.
  m_done = true;
  m_cancel = nullptr;
  m_response = std::move(response);
  // Moved to a local so captures are freed on return; a callback holding its own request's
  // shared_ptr would otherwise keep it alive.
  auto callbacks = std::move(m_callbacks);
  m_callbacks.clear();
  for (auto& c : callbacks)
    if (!c.hasOwner || c.owner) c.fn(*this);
}

}  // namespace fw

namespace fw {

WebResponse WebRequest::Perform(std::string_view method, std::string url, std::string body, std::string contentType,
                                WebRequestOptions options) {
  WebResponse r;
  auto parsed = ParseWebUrl(url, {"http", "https", "file"});
  if (!parsed.ok()) {
    r.failure = WebFailure::BadUrl;
    r.error = fmt::format("{} {}", method, parsed.error());
    return r;
  }
  // Built while `url` still holds the address; it is moved into the job below.
  std::string prefix = fmt::format("{} {}: ", method, PrintableUrl(url));
  bool isFile = parsed.value().scheme == "file";
  if ((method != "GET" && method != "POST") || (isFile && method != "GET")) {
    r.failure = WebFailure::BadUrl;
    r.error = prefix + "unsupported method for this address";
    return r;
  }
  if (!isFile && !Network::MaySend(url)) {
    r.failure = WebFailure::Offline;
    r.error = prefix + "offline";
    return r;
  }
  WebTransferSpec job;
  job.method = std::string(method);
  job.url = std::move(url);
  job.isFile = isFile;
  job.body = std::move(body);
  job.contentType = std::move(contentType);
  job.options = std::move(options);
  return PerformBlocking(std::move(job));
}

}  // namespace fw
