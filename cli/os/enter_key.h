#pragma once
// The person's answer to a prompt: a line on standard input. One
// implementation per platform (enter_key_posix.cpp, enter_key_win32.cpp).

#include "cli/os/stop_request.h"

// Waits for Enter on standard input (`stdinFd`); end of input or a dead
// terminal answers too, since nobody can press Enter any more. False when a
// stop request ends the wait first.
bool WaitForEnter(int stdinFd, const StopRequest& stop);
