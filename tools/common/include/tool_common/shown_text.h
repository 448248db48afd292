// How text that came from outside (a value on the command line, a key of a file, a path) appears
// in a message: on one line, every control character and NUL visible, and a value of any length
// cut to a few dozen characters, so that a message stays one readable line on a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tools {

// Values longer than this many bytes are cut in quotedValue().
constexpr std::size_t kShownValueBytes = 64;
// Paths longer than this are cut in shownPath(): a path is context rather than the fault itself.
constexpr std::size_t kShownPathBytes = 1024;

// `text` with every byte that is not printable made visible: \n, \t, \r, \\0 for NUL, \xHH
// for the other control characters, DEL and bytes that are not part of valid UTF-8.
std::string escapedText(std::string_view text);

// `text` escaped, cut after `limit` bytes of the original (never inside a UTF-8 character) with
// "…" and the full length: aaaa… (100000 bytes).
std::string shortenedText(std::string_view text, std::size_t limit);

// `text` escaped and in double quotes, cut after kShownValueBytes bytes like shortenedText:
// "aaaa…" (100000 bytes).
std::string quotedValue(std::string_view text);

// A path escaped, cut after kShownPathBytes bytes like a value; an empty path reads "".
std::string shownPath(std::string_view path);

}  // namespace tools
