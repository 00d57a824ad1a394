#pragma once
// What plcburn says after Ctrl-C, SIGTERM or SIGHUP ended a run: the state the
// PLC was left in and what the person must do next.

#include <string>

// "INTERRUPTED: ..." as one line; `eraseBegun`: the bootloader's flash erase
// had been sent when the run stopped.
std::string InterruptionMessage(bool eraseBegun);
