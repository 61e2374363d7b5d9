#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "game/platform/ad_network_profile.h"
#include "game/platform/ad_types.h"
#include "game/platform/job_worker.h"

/// What the simulated viewer does with a full-screen ad: the player decides (a window), or a
/// script: watch to the end, close early, or never close.
enum class AdViewerScript { Player = 0, Watch, CloseEarly, Never };
bool AdViewerScriptFromName(std::string_view name, AdViewerScript& out);

/// A generated creative: a card about a feature of the game.
struct AdCreative {
  std::string headline;
  std::string body;
  std::string callToAction;
  glm::vec4 color{0.2f, 0.4f, 0.8f, 1};
};

/// The core of a desktop ad network: a profile-driven decision of every load and show, a clock
/// in real (unscaled) seconds ticked by the main thread, a worker thread on which every answer
/// is produced (as a real SDK's thread would), and the ads on screen for the overlay to draw.
/// With `answerInTick` there is no worker: the answers due run inside Tick on the main thread,
/// so a run on a manual clock gets every answer at the same frame each time (headless runs).
///
/// Threading: Tick, Present, CloseCurrent and the slot setters are main-thread calls; After,
/// the decisions and the snapshots may be called from any thread (one mutex).
class SimulatedAdNetwork {
 public:
  struct Options {
    std::string name = "network";  ///< "primary" / "secondary" in logs and on the overlay
    AdNetworkProfile profile = AdNetworkProfile::Healthy();
    uint64_t seed = 1;
    AdViewerScript viewer = AdViewerScript::Watch;
    bool answerInTick = false;
  };

  struct LoadOutcome {
    bool filled = false;
    bool rejected = false;  ///< the unit id itself was refused
    bool outage = false;    ///< the network was down
    AdNetworkProfile::ErrorCode error;
    double ecpm = 0;
    AdCreative creative;
  };

  struct ShowCallbacks {
    std::function<void()> opened, impression, closed;
    std::function<void(AdValue)> paid;
    std::function<void(AdReward)> reward;
    std::function<void(std::string)> failed;
  };

  /// The full-screen ad on screen.
  struct Showing {
    uint64_t id = 0;
    AdFormat format = AdFormat::Interstitial;
    std::string network;
    std::string unitId;
    AdCreative creative;
    double start = 0;
    double watchSeconds = 5;
    bool rewarded = false;
    bool rewardGiven = false;
    double elapsed = 0;  ///< seconds on screen so far
  };

  /// A banner, medium rectangle or native ad placed on the screen.
  struct Slot {
    uint64_t id = 0;
    AdFormat format = AdFormat::Banner;
    std::string network;
    std::string unitId;
    AdPosition position = AdPosition::Bottom;
    std::optional<glm::ivec2> offset;  ///< pixels from the top-left corner, instead of the anchor
    glm::ivec2 size{320, 50};
    bool loaded = false;
    bool visible = false;
    bool impressionCounted = false;
    double ecpm = 0;
    glm::vec4 background{0, 0, 0, 0};
    std::string templateId;  ///< native: "small" / "medium"
    glm::vec4 templateBackground{1, 1, 1, 1};
    AdCreative creative;
  };

  explicit SimulatedAdNetwork(Options options);
  ~SimulatedAdNetwork();
  SimulatedAdNetwork(const SimulatedAdNetwork&) = delete;
  SimulatedAdNetwork& operator=(const SimulatedAdNetwork&) = delete;

  const std::string& name() const { return m_options.name; }
  const AdNetworkProfile& profile() const { return m_options.profile; }
  AdViewerScript viewer() const { return m_options.viewer; }

  /// Main thread, every frame: advances the clock, hands due work to the worker (or runs it here
  /// with `answerInTick`), runs the scripted viewer.
  void Tick(double now);
  double now() const { return m_now.load(); }
  /// Runs job on the worker once `delay` seconds of network time have passed. Any thread.
  void After(double delay, std::function<void()> job);
  /// Blocks until the work due so far has run (tests, shutdown).
  void Flush();
  /// Drops the work not yet due (the game is closing): pending answers hold their SDK alive.
  void Shutdown();

  double LoadLatency(AdFormat format);
  LoadOutcome DecideLoad(AdFormat format, const std::string& unitId, bool unitIdValid);
  bool DecideShowFailure();
  /// How one event is delivered under the profile's faults: how many times (0, 1 or 2) and
  /// how much later than planned.
  struct Delivery {
    int times = 1;
    double delay = 0;
  };
  Delivery DecideDelivery();
  /// Delivers one event by `deliver` on the worker, with the profile's faults applied.
  void Emit(double delay, std::function<void()> deliver);

  /// Main thread: puts a full-screen ad on screen (one at a time: a second one fails).
  void Present(AdFormat format, const std::string& unitId, double ecpm, const AdCreative& creative, ShowCallbacks callbacks);
  std::optional<Showing> current() const;
  /// Main thread: the player pressed close (or the viewer script did).
  void CloseCurrent();

  uint64_t AddSlot(Slot slot);
  void UpdateSlot(uint64_t id, const std::function<void(Slot&)>& change);
  void RemoveSlot(uint64_t id);
  std::optional<Slot> slot(uint64_t id) const;
  std::vector<Slot> slots() const;

  /// Live networks (main thread), for the overlay.
  static std::vector<std::shared_ptr<SimulatedAdNetwork>> Live();
  static void Register(const std::shared_ptr<SimulatedAdNetwork>& network);

  AdCreative MakeCreative(AdFormat format, const std::string& unitId);
  int fullScreenShows() const { return m_shows; }

 private:
  double Uniform(double lo, double hi);

  Options m_options;
  std::atomic<double> m_now{0};
  mutable std::mutex m_mutex;
  std::mt19937_64 m_rng;
  std::multimap<std::pair<double, uint64_t>, std::function<void()>> m_timers;
  uint64_t m_timerSeq = 0;
  std::optional<Showing> m_showing;
  ShowCallbacks m_showCallbacks;
  double m_closeAt = -1;
  uint64_t m_nextId = 1;
  std::map<uint64_t, Slot> m_slots;
  int m_shows = 0;
  int m_creativeCounter = 0;
  // Last: its thread must stop before what it touches goes away.
  std::unique_ptr<JobWorker> m_worker;
};
