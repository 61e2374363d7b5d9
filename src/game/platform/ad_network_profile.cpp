/*
 * Turns JSON text into an ad network profile, checking the type and range of each value it reads.
 * Parse starts from Healthy and overwrites only what the text contains, so an empty object gives
 * the healthy profile; the first bad value ends it with an error. Reader carries the file name
 * into the messages and holds the error until Parse returns it. LoadOrDefault reads a file, hands
 * it to Parse and answers any failure with a warning and Healthy, so its callers get a profile
 * either way.
 */
#include "game/platform/ad_network_profile.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"

namespace {

using Json = nlohmann::json;

// Both checks return true for an absent key and leave the output at its default. False means that
// error is filled in and the output is unchanged, so the caller must stop and return that error.
struct Reader {
  std::string file;
  std::string error;
  bool Number(const Json& j, const char* key, double& out, double lo, double hi, const std::string& where) {
    if (!j.contains(key)) return true;
    const Json& v = j[key];
    // The type test comes first because reading a text as a double would throw. The finite test is
    // needed since NaN is neither below lo nor above hi; both bounds are themselves allowed.
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo || v.get<double>() > hi) {
      error = fmt::format("{}: {}/{} must be a number from {} to {}, got {}", file, where, key, lo, hi, v.dump());
      return false;
    }
    out = v.get<double>();
    return true;
  }
  bool Range(const Json& j, const char* key, double& lo, double& hi, double max, const std::string& where) {
    if (!j.contains(key)) return true;
    const Json& v = j[key];
    // The size is tested before the elements are read. Equal ends are fine: with a maximum of 600,
    // [2, 2] passes, while [3, 2] and [0, 601] are refused.
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() || v[0].get<double>() < 0 ||
        v[1].get<double>() < v[0].get<double>() || v[1].get<double>() > max) {
      error = fmt::format("{}: {}/{} must be [low, high] with 0 <= low <= high <= {}, got {}", file, where, key, max, v.dump());
      return false;
    }
    lo = v[0].get<double>();
    hi = v[1].get<double>();
    return true;
  }
};

}  // namespace

AdNetworkProfile AdNetworkProfile::Healthy() {
  AdNetworkProfile p;
  // One entry is present from the start, so a profile that sets errorRate but lists no errors
  // still passes the last check in Parse.
  p.errors = {{0, "INTERNAL_ERROR", "Internal error."}};
  return p;
}

bool AdNetworkProfile::InOutage(double now) const {
  for (const auto& o : outages)
    if (now >= o.start && now < o.start + o.duration) return true;
  return false;
}

fw::Result<AdNetworkProfile> AdNetworkProfile::Parse(const std::string& text, const std::string& file) {
  auto parsed = fw::AssetStore::ParseJson(text, file);
  if (!parsed) return fw::MakeError(parsed.error());
  const Json& j = parsed.value();
  if (!j.is_object()) return fw::MakeError(file + ": expected an object");
  AdNetworkProfile p = Healthy();
  Reader r{file, {}};
  if (j.contains("name")) {
    if (!j["name"].is_string()) return fw::MakeError(file + ": name must be a text");
    p.name = j["name"].get<std::string>();
  }
  if (j.contains("formats")) {
    if (!j["formats"].is_object()) return fw::MakeError(file + ": formats must be an object");
    for (auto& [key, f] : j["formats"].items()) {
      AdFormat format;
      // An unknown format is an error, whereas an unknown key at the top level is simply not read.
      if (!AdFormatFromKey(key, format)) return fw::MakeError(fmt::format("{}: formats/{}: unknown format", file, key));
      if (!f.is_object()) return fw::MakeError(fmt::format("{}: formats/{} must be an object", file, key));
      Format& out = p.formats[static_cast<size_t>(format)];
      std::string where = "formats/" + key;
      // Evaluation stops at the first failed check, so r.error describes that one.
      if (!r.Number(f, "fillRate", out.fillRate, 0, 1, where) || !r.Range(f, "latency", out.latencyMin, out.latencyMax, 600, where) ||
          !r.Range(f, "ecpm", out.ecpmMin, out.ecpmMax, 10000, where) || !r.Number(f, "watchSeconds", out.watchSeconds, 0.5, 120, where))
        return fw::MakeError(r.error);
    }
  }
  if (!r.Number(j, "errorRate", p.errorRate, 0, 1, "") || !r.Number(j, "showFailureRate", p.showFailureRate, 0, 1, "") ||
      !r.Number(j, "duplicateRate", p.duplicateRate, 0, 1, "") || !r.Number(j, "dropRate", p.dropRate, 0, 1, "") ||
      !r.Number(j, "delayRate", p.delayRate, 0, 1, "") || !r.Number(j, "delaySeconds", p.delaySeconds, 0, 60, "") ||
      !r.Number(j, "initSeconds", p.initSeconds, 0, 60, ""))
    return fw::MakeError(r.error);
  if (j.contains("errors")) {
    if (!j["errors"].is_array()) return fw::MakeError(file + ": errors must be an array");
    // A list in the file replaces the built-in entry instead of adding to it.
    p.errors.clear();
    for (size_t i = 0; i < j["errors"].size(); ++i) {
      const Json& e = j["errors"][i];
      if (!e.is_object() || !e.contains("code") || !e["code"].is_number_integer() || !e.contains("name") || !e["name"].is_string())
        return fw::MakeError(fmt::format("{}: errors/{} needs an integer code and a name", file, i));
      const Json& code = e["code"];
      // The parser stores non-negative integers as unsigned and negative ones as signed, so each
      // kind is compared in its own type. A code of 3000000000 is refused here, before get<int>
      // could narrow it to another number.
      if (code.is_number_unsigned() ? code.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX)
                                    : code.get<int64_t>() < INT32_MIN || code.get<int64_t>() > INT32_MAX)
        return fw::MakeError(fmt::format("{}: errors/{}/code must be a 32-bit integer, got {}", file, i, code.dump()));
      std::string message;
      if (e.contains("message")) {
        if (!e["message"].is_string())
          return fw::MakeError(fmt::format("{}: errors/{}/message must be a text, got {}", file, i, e["message"].dump()));
        message = e["message"].get<std::string>();
      }
      p.errors.push_back({code.get<int>(), e["name"].get<std::string>(), std::move(message)});
    }
  }
  if (j.contains("outages")) {
    if (!j["outages"].is_array()) return fw::MakeError(file + ": outages must be an array");
    for (size_t i = 0; i < j["outages"].size(); ++i) {
      Outage o;
      if (!j["outages"][i].is_object() || !r.Number(j["outages"][i], "start", o.start, 0, 1e9, fmt::format("outages/{}", i)) ||
          !r.Number(j["outages"][i], "duration", o.duration, 0, 1e9, fmt::format("outages/{}", i)))
        return fw::MakeError(r.error.empty() ? fmt::format("{}: outages/{} must be an object", file, i) : r.error);
      p.outages.push_back(o);
    }
  }
  if (j.contains("rejectedUnits")) {
    if (!j["rejectedUnits"].is_array()) return fw::MakeError(file + ": rejectedUnits must be an array of texts");
    for (const auto& u : j["rejectedUnits"]) {
      if (!u.is_string()) return fw::MakeError(file + ": rejectedUnits must be an array of texts");
      p.rejectedUnits.push_back(u.get<std::string>());
    }
  }
  // Checked last because it depends on two keys: an errorRate of 0.1 with an empty list is
  // refused, since there would be no error to report, while 0 with an empty list is accepted.
  if (p.errorRate > 0 && p.errors.empty()) return fw::MakeError(file + ": errorRate is set but errors is empty");
  return p;
}

AdNetworkProfile AdNetworkProfile::LoadOrDefault(const std::string& assetsDir, const std::string& name) {
  std::string path = assetsDir + "/ads/" + name + ".json";
  std::ifstream in(path);
  if (!in) {
    fw::Log::Warning("ad network profile {} cannot be read; using the healthy built-in profile", path);
    return Healthy();
  }
  std::stringstream ss;
  ss << in.rdbuf();
  auto parsed = Parse(ss.str(), path);
  if (!parsed) {
    fw::Log::Warning("ad network profile: {}; using the healthy built-in profile", parsed.error());
    return Healthy();
  }
  return parsed.value();
}
