#pragma once
#include <functional>
#include <utility>

/// A no-argument ad callback; an empty one does nothing when run.
using AdAction = std::function<void()>;

inline void RunAction(const AdAction& action) {
  if (action) action();
}

/// One callback that runs a and then b (either may be empty).
inline AdAction Then(AdAction a, AdAction b) {
  if (!a) return b;
  if (!b) return a;
  return [a = std::move(a), b = std::move(b)] {
    a();
    b();
  };
}

/// Back-off of the ad retries: 2 to the power min(6, count) seconds.
inline float BackOffSeconds(int count) {
  int e = count < 6 ? count : 6;
  if (e < 0) e = 0;
  return static_cast<float>(1 << e);
}
