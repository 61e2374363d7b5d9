/*
 * Measures real seconds since construction on the steady clock, so that changing the system time
 * cannot disturb it.
 */
#include "engine/core/time.h"

#include <chrono>

namespace fw {
namespace {
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

RealClock::RealClock() : m_start(SteadySeconds()) {}
double RealClock::Now() { return SteadySeconds() - m_start; }

}  // namespace fw
