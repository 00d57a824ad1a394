#pragma once
// The small JSON that --json writes and the several-ports parent reads back:
// flat objects of strings, numbers, true, false and null, one a line.

#include <map>
#include <optional>
#include <string>
#include <string_view>

// `text` as a JSON string literal, quotes included, always valid UTF-8: valid
// characters are kept as they are apart from the quote, the backslash and
// control characters; a byte that is not part of valid UTF-8 is written as
// \u00XX, XX its value (a JSON reader sees the Latin-1 character of that
// number; ParseFlatJson gives the byte back).
std::string JsonQuoted(std::string_view text);

// ',"name":' and `json`, a value already written as JSON: one member of a flat
// object after its first.
std::string JsonMember(std::string_view name, const std::string& json);

// A flat object's members, each value as text (a string unescaped, a number,
// true, false or null as written). Nothing when the line is not such an object.
std::optional<std::map<std::string, std::string>> ParseFlatJson(std::string_view line);
