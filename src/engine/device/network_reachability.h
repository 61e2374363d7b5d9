#pragma once
#include <optional>
#include <string_view>

namespace fw {

/// How the device could reach the internet right now. Says nothing about whether a server
/// answers; that is the connectivity probe's job.
enum class NetworkReachability {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2,
};

/// "NotReachable", "ReachableViaCarrierDataNetwork", "ReachableViaLocalAreaNetwork".
const char* ToString(NetworkReachability reachability);
std::optional<NetworkReachability> ParseNetworkReachability(std::string_view text);

}  // namespace fw
