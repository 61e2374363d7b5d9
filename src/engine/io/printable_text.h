#pragma once
#include <string>
#include <string_view>

namespace fw {

/// Text from outside the game (a server's status line, a remote value, a file's content) made
/// safe for a log line: control bytes (terminal escapes included) and bytes outside ASCII are
/// shown as \xNN, and the text is cut to `maxLength` characters with "..." after. Any thread.
std::string PrintableText(std::string_view text, size_t maxLength = 200);

}  // namespace fw
