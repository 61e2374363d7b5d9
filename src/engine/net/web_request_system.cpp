#include "engine/net/web_request_system.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/net/network.h"
#include "engine/net/web_request.h"
#include "engine/net/web_url.h"
#include "engine/net/web_worker.h"

namespace fw {

/// The requests in flight by id. Main thread only; the worker's posted results reach it through
/// a shared pointer so that none of them needs the system itself.
struct WebRequestSystem::Table {
  std::unordered_map<uint64_t, std::shared_ptr<WebRequest>> requests;
  uint64_t nextId = 1;

  // On the game clock: the worker leaves its answers here (any thread) and the main thread
  // hands them on at the end of the frame, in the order the requests were sent.
  std::atomic<bool> onGameClock{false};
  std::vector<uint64_t> awaiting;  // main thread
  std::mutex arrivedMutex;
  std::condition_variable arrivedChanged;
  std::unordered_map<uint64_t, WebResponse> arrived;

  void Arrive(uint64_t id, WebResponse response) {
    {
      std::lock_guard lock(arrivedMutex);
      arrived[id] = std::move(response);
    }
    arrivedChanged.notify_all();
  }

  void Deliver(uint64_t id, WebResponse response) {
    auto it = requests.find(id);
    if (it == requests.end()) return;  // aborted meanwhile
    std::shared_ptr<WebRequest> request = std::move(it->second);
    requests.erase(it);
    if (response.failure != WebFailure::None) Log::Debug("web request failed: {}", response.error);
    request->Complete(std::move(response));
  }
};

WebRequestSystem::WebRequestSystem(Engine& engine) : m_engine(engine), m_table(std::make_shared<Table>()) {
  MainThreadQueue* queue = &m_engine.mainThread();
  std::shared_ptr<Table> table = m_table;
  m_worker = std::make_shared<WebWorker>([queue, table](uint64_t id, WebResponse response) {
    if (table->onGameClock.load()) return table->Arrive(id, std::move(response));
    queue->Post([table, id, response = std::move(response)]() mutable { table->Deliver(id, std::move(response)); });
  });
}

WebRequestSystem::~WebRequestSystem() {
  m_worker.reset();  // aborts the transfers and joins the thread
  auto pending = std::move(m_table->requests);
  m_table->requests.clear();
  for (auto& [id, request] : pending) {
    request->m_cancel = nullptr;
    request->m_callbacks.clear();  // the objects they were for are gone
    WebResponse r;
    r.failure = WebFailure::Unavailable;
    r.error = fmt::format("{} {}: engine shut down", request->method(), PrintableUrl(request->url()));
    request->Complete(std::move(r));
  }
}

size_t WebRequestSystem::inFlight() const { return m_table->requests.size(); }

void WebRequestSystem::SetOnGameClock(bool onGameClock) { m_table->onGameClock.store(onGameClock); }

void WebRequestSystem::EndFrame() {
  Table& table = *m_table;
  if (table.awaiting.empty()) return;
  std::vector<std::pair<uint64_t, WebResponse>> answers;
  {
    std::unique_lock lock(table.arrivedMutex);
    for (uint64_t id : table.awaiting) {
      // An aborted request is answered already; the worker drops its transfer.
      if (!table.requests.count(id)) {
        table.arrived.erase(id);
        continue;
      }
      table.arrivedChanged.wait(lock, [&] { return table.arrived.count(id) > 0; });
      auto it = table.arrived.find(id);
      answers.emplace_back(id, std::move(it->second));
      table.arrived.erase(it);
    }
  }
  table.awaiting.clear();
  std::shared_ptr<Table> shared = m_table;
  for (auto& [id, response] : answers)
    m_engine.mainThread().Post([shared, id = id, response = std::move(response)]() mutable {
      shared->Deliver(id, std::move(response));
    });
}

void WebRequestSystem::Send(const std::shared_ptr<WebRequest>& request) {
  uint64_t id = m_table->nextId++;
  request->m_id = id;
  m_table->requests[id] = request;
  std::weak_ptr<Table> weakTable = m_table;
  std::weak_ptr<WebWorker> weakWorker = m_worker;
  request->m_cancel = [weakTable, weakWorker, id] {
    if (auto worker = weakWorker.lock()) worker->Cancel(id);
    if (auto table = weakTable.lock()) table->requests.erase(id);
  };

  // Failures found here still arrive at the next frame, like every other result, so a caller
  // can always attach its callbacks after Get()/Post().
  auto failLater = [&](WebFailure failure, std::string error) {
    WebResponse r;
    r.failure = failure;
    r.error = std::move(error);
    std::shared_ptr<Table> table = m_table;
    m_engine.mainThread().Post([table, id, r = std::move(r)]() mutable { table->Deliver(id, std::move(r)); });
  };

  auto url = ParseWebUrl(request->url(), {"http", "https", "file"});
  if (!url.ok()) return failLater(WebFailure::BadUrl, fmt::format("{} {}", request->method(), url.error()));
  std::string prefix = fmt::format("{} {}: ", request->method(), PrintableUrl(request->url()));
  bool isFile = url.value().scheme == "file";
  if (isFile && request->method() != "GET")
    return failLater(WebFailure::BadUrl, prefix + "only GET is possible on a file:// address");
  if (!isFile && !Network::MaySend(request->url())) return failLater(WebFailure::Offline, prefix + "offline");

  WebTransferSpec job;
  job.id = id;
  job.method = request->method();
  job.url = request->url();
  job.isFile = isFile;
  job.body = request->m_body;
  job.contentType = request->m_contentType;
  job.options = request->m_options;
  if (m_table->onGameClock.load()) m_table->awaiting.push_back(id);
  m_worker->Start(std::move(job));
}

void AddWebRequests(Engine& engine) {
  if (engine.GetSystem<WebRequestSystem>()) return;
  engine.AddSystem(std::make_unique<WebRequestSystem>(engine));
}

}  // namespace fw
