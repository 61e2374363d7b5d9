#pragma once
#include <cstdint>

namespace fw::bench {
/// Heap allocations made by the benchmark binary so far (every operator new is counted), so a
/// benchmark can report what one frame allocates.
uint64_t AllocationCount();
}  // namespace fw::bench
