#pragma once
#include <memory>
#include <vector>

#include "engine/tween/tween.h"

namespace fw {

/// A timeline of tweeners, intervals and callbacks, played as one tween with its own delay,
/// loops and callbacks. Items are placed at start times; a tweener's span is its own delay and
/// loops. Sequences do not nest. The timeline runs linearly: each tweener keeps its own ease.
/// Restart loops put every item back to its start value; Yoyo loops play the items backwards.
class Sequence final : public Tween {
 public:
  explicit Sequence(uint64_t handle) : Tween(handle) {}

  bool isSequence() const override { return true; }
  double LoopDuration() const override { return m_duration; }
  bool Goto(double position) override;
  bool Rewind() override;

  /// After everything added so far.
  void Append(std::unique_ptr<Tween> tween);
  /// At the start time of the item added last (Append, Insert, interval or callback).
  void Join(std::unique_ptr<Tween> tween);
  void Insert(double at, std::unique_ptr<Tween> tween);
  void AppendInterval(double seconds);
  void AppendCallback(Callback callback);
  void InsertCallback(double at, Callback callback);

  /// Whether items may still be added: a sequence is fixed once it has started playing.
  bool editable() const { return !m_startFired && m_elapsed == 0; }
  template <class F>
  void ForEachTween(F&& f) const {
    for (auto& item : m_items)
      if (item.tween) f(*item.tween);
  }

 private:
  struct Item {
    double start = 0;
    std::unique_ptr<Tween> tween;  // null for a callback
    Callback callback;
    bool fired = false;  // the callback ran in the current loop
  };

  void Add(double at, std::unique_ptr<Tween> tween, Callback callback);
  /// Moves through one loop from a to b (seconds since the loop's start, a <= b). Backwards
  /// loops map them to D - a down to D - b on the timeline.
  bool Sweep(double a, double b, bool forward);
  bool RewindItems();
  void ResetCallbacks();

  std::vector<Item> m_items;  // by start time, then in the order added
  double m_duration = 0;
  double m_lastStart = 0;
  int m_loop = 0;
};

}  // namespace fw
