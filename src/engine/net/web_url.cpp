#include "engine/net/web_url.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include <curl/curl.h>
#include <fmt/format.h>

#include "engine/io/printable_text.h"

namespace fw {
namespace {

// Longer than any address the game builds; anything beyond is garbage or an attack.
constexpr size_t kMaxUrlLength = 8192;

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

struct CurlUrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

}  // namespace

std::string PrintableUrl(std::string_view url) {
  // Credentials in the address ("https://user:pass@host/") never reach a log line.
  std::string redacted;
  if (size_t scheme = url.find("://"); scheme != std::string_view::npos) {
    size_t start = scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string_view authority = url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
      redacted = std::string(url.substr(0, start)) + "***" + std::string(url.substr(start + at));
      url = redacted;
    }
  }
  return PrintableText(url, 200);
}

Result<WebUrl> ParseWebUrl(std::string_view url, std::initializer_list<std::string_view> allowedSchemes) {
  if (url.empty()) return MakeError("refused an empty URL");
  if (url.size() > kMaxUrlLength)
    return MakeError(fmt::format("refused URL '{}': longer than {} characters", PrintableUrl(url), kMaxUrlLength));
  for (unsigned char c : url) {
    if (c <= 0x20 || c >= 0x7f)
      return MakeError(fmt::format("refused URL '{}': it contains a blank, control or non-ASCII character",
                                   PrintableUrl(url)));
  }

  // The scheme is read here rather than by curl so that "javascript:" and friends get a plain
  // answer instead of a parse error.
  size_t colon = url.find(':');
  std::string_view scheme = colon == std::string_view::npos ? std::string_view{} : url.substr(0, colon);
  bool schemeOk = !scheme.empty() && std::isalpha(static_cast<unsigned char>(scheme[0]));
  for (char c : scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') schemeOk = false;
  if (!schemeOk) return MakeError(fmt::format("refused URL '{}': it has no scheme", PrintableUrl(url)));

  WebUrl parsed;
  parsed.scheme = Lower(scheme);
  bool allowed = std::any_of(allowedSchemes.begin(), allowedSchemes.end(),
                             [&](std::string_view s) { return s == parsed.scheme; });
  if (!allowed) {
    std::string list;
    for (std::string_view s : allowedSchemes) list += (list.empty() ? "" : ", ") + std::string(s);
    return MakeError(
        fmt::format("refused URL '{}': scheme '{}' is not allowed (only {})", PrintableUrl(url), parsed.scheme, list));
  }
  if (url.substr(colon + 1, 2) != "//")
    return MakeError(fmt::format("refused URL '{}': expected '{}://'", PrintableUrl(url), parsed.scheme));

  std::unique_ptr<CURLU, CurlUrlDeleter> handle(curl_url());
  if (!handle) return MakeError("out of memory while checking a URL");
  std::string copy(url);
  CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), 0);
  if (rc != CURLUE_OK)
    return MakeError(fmt::format("refused URL '{}': {}", PrintableUrl(url), curl_url_strerror(rc)));
  if (parsed.scheme != "file") {
    char* host = nullptr;
    rc = curl_url_get(handle.get(), CURLUPART_HOST, &host, 0);
    if (rc != CURLUE_OK || !host || !*host) {
      curl_free(host);
      return MakeError(fmt::format("refused URL '{}': it has no host", PrintableUrl(url)));
    }
    parsed.host = host;
    curl_free(host);
  }
  return parsed;
}

}  // namespace fw
