#pragma once
// What plcburn says when the link cannot be opened: the window's
// "CANNOT open <name> Port!!!" with the port named whole (the window's slot
// holds 9 characters), then the system's reason, and for the reasons a
// person can act on the fix (one implementation per platform:
// open_failure_hint_posix.cpp, open_failure_hint_win32.cpp).

#include <string>
#include <vector>

#include "cli/links/cli_links.h"

// The message line, e.g. "CANNOT open /tmp/eval/x/no-such-tty Port!!!".
std::string OpenFailureMessage(const OpenFailure& failure);

// The lines under it, e.g. "No such file or directory".
std::vector<std::string> OpenFailureReason(const OpenFailure& failure);

// The fix for the failure's reason, or "".
std::string OpenFailureHint(const OpenFailure& failure);
