#pragma once

namespace fw {

/// Seconds since the process started (more exactly: since the engine library's static
/// initialisation). Thread-safe.
double ProcessUptimeSeconds();

}  // namespace fw
