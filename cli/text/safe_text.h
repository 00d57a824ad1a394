#pragma once
// Text that came from outside (a file name, a port path) made safe for the
// lines plcburn writes: no name can end a line, move the cursor or forge a
// record, and what is written stays valid UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

// The length of the valid UTF-8 character that starts at `at` (1 to 4), or 0
// when the byte there starts none: a stray continuation byte, a sequence cut
// short, an overlong form, a surrogate or a code point past U+10FFFF.
size_t Utf8CharLength(std::string_view text, size_t at);

// `text` for a transcript or console line: control characters (C0, DEL and
// C1) as \n, \r, \t or \xNN, and each byte that is not part of valid UTF-8 as
// \xNN. Everything else, backslashes included, as it is.
std::string PrintableName(std::string_view text);
