/*
 * Turns reachability values into text and back, with ToString as the single source of the names.
 */
#include "engine/device/network_reachability.h"

namespace fw {

const char* ToString(NetworkReachability reachability) {
  switch (reachability) {
    case NetworkReachability::NotReachable: return "NotReachable";
    case NetworkReachability::ReachableViaCarrierDataNetwork: return "ReachableViaCarrierDataNetwork";
    case NetworkReachability::ReachableViaLocalAreaNetwork: return "ReachableViaLocalAreaNetwork";
  }
  // Reached only by a number cast to the enum that matches no enumerator.
  return "NotReachable";
}

// The match is exact and case-sensitive; other text gives nullopt.
std::optional<NetworkReachability> ParseNetworkReachability(std::string_view text) {
  for (auto r : {NetworkReachability::NotReachable, NetworkReachability::ReachableViaCarrierDataNetwork,
                 NetworkReachability::ReachableViaLocalAreaNetwork})
    if (text == ToString(r)) return r;
  return std::nullopt;
}

}  // namespace fw
