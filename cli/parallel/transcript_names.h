#pragma once
// The transcript of each port when several run at once: FILE.<port>, with the
// port's whole path in the name so that no two ports share a file. A port
// under /dev by its bare name (/dev/ttyUSB0, or ttyUSB0) gives that name
// ("burn.txt.ttyUSB0"); any other path is kept whole with each byte other than
// a letter, a digit, ".", "_" or "-" written as %XX
// ("/tmp/x/plc" gives "burn.txt.%2Ftmp%2Fx%2Fplc", "usb:1-4.2" gives
// "burn.txt.usb%3A1-4.2"). The escape makes the name differ whenever the
// paths differ; the two spellings of one /dev port are one port, refused twice.

#include <string>

std::string TranscriptForPort(const std::string& transcript, const std::string& port);
