#pragma once
#include <string>

namespace fw {

class SystemInfo;
class AndroidBridge;

/// Every device value the game reads, one "key: value" line each: SystemInfo's figures, then on
/// "Android" the bridge's answers (a call that throws shows its exception), the phone's
/// /proc/cpuinfo text and the memory script. Asks the bridge the way game code does, so the
/// handles it takes are released when it returns. For `freewheel --print-device`.
std::string DescribeDevice(const SystemInfo& info, AndroidBridge& bridge);

}  // namespace fw
