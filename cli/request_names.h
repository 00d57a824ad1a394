#pragma once
// Names for the bytes on the link, as a person reads them in messages, in
// --verbose and in the transcript: a first-stage frame as its ASCII text (a
// register read also as "read D1386"), a bootloader command as its word, a
// block as "block", EOT as "EOT".

#include <cstdint>
#include <string>

// "read D1386", "VERSION", ":006401590141", "block", "EOT", or hex.
std::string RequestName(const uint8_t* data, uint32_t count);

// The bytes as text when they are all printable ASCII apart from a closing
// CR LF (a first-stage frame or a bootloader word); empty otherwise.
std::string AsciiText(const uint8_t* data, uint32_t count);
