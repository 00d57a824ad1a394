#pragma once
// The --port names refused before anything starts: one port named twice
// (two updates of one PLC at once would interleave on its line and share a
// transcript), and plcburn's own terminal (its frames would go to the person's
// screen, and Ctrl-C on it would reach the line, not plcburn).

#include <string>
#include <vector>

// Empty when every port may run; otherwise the reason, naming the port.
std::string RefusedPorts(const std::vector<std::string>& ports);

// One implementation per platform (refused_ports_posix.cpp, refused_ports_win32.cpp):
// the same text for two names of one port, and why a port is plcburn's own
// terminal ("" when it is not).
std::string PortKey(const std::string& port);
std::string OwnTerminalReason(const std::string& port);
