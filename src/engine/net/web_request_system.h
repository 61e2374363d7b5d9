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

  /// On the game clock, every answer reaches the game at the start of the frame after the one
  /// that sent the request: the end of that frame waits for the worker as long as it takes. A
  /// run on the manual clock then hears the same answers on the same frames however loaded the
  /// machine is; a slow server slows the run instead. Off (answers come when they come) unless
  /// set; set it before the first request.
  void SetOnGameClock(bool onGameClock);
  void EndFrame() override;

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
