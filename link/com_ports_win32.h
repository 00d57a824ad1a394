#pragma once
// The COM ports present, as the window's port list and plcburn-cli's
// --list-ports show them: every device whose friendly name holds "(COMn)".

#include <string>
#include <vector>

// False, with `names` untouched, when the device list cannot be had.
bool ListComPorts(std::vector<std::string>& names);
