#pragma once
#include <cstddef>
#include <memory>

#include "engine/core/engine_system.h"

namespace fw {

class Engine;
class WebRequest;
class WebWorker;

/// Owns the worker thread that runs this engine's web requests (one thread, one curl multi
/// handle, any number of transfers) and brings their results to the main thread through the
/// engine's main-thread queue. Destroying it (with the engine) aborts whatever is in flight and
/// joins the worker; requests still pending then end as "engine shut down" without running
/// their callbacks. Main thread only.
class WebRequestSystem : public EngineSystem {
 public:
  explicit WebRequestSystem(Engine& engine);
  ~WebRequestSystem() override;
  const char* name() const override { return "WebRequests"; }

  /// Requests sent and not yet done.
  size_t inFlight() const;

 private:
  friend class WebRequest;
  struct Table;
  void Send(const std::shared_ptr<WebRequest>& request);

  Engine& m_engine;
  std::shared_ptr<Table> m_table;
  std::shared_ptr<WebWorker> m_worker;
};

/// Adds the web request system to the engine. Add it before anything sends a request.
void AddWebRequests(Engine& engine);

}  // namespace fw
