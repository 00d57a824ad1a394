#pragma once
// plcburn --port A --port B ...: one child plcburn per port, all at once. The
// core keeps program-wide state, so each update has a process of its own; the
// parent only reads each child's --json events, shows a live line per port,
// relays the prompts and ends with the summary table and the worst status.

#include <string>
#include <vector>

struct SeveralPorts {
  std::string program;                  // this plcburn, run again for each port
  std::vector<std::string> ports;
  std::vector<std::string> commonArgs;  // what every child gets besides its port
  std::string transcript;               // each child writes TRANSCRIPT.<port name>
  bool yes = false;                     // prompts answered for all at once
  bool jsonOut = false;                 // pass the children's events on to stdout
  bool check = false;                   // --check: the inventory table instead of the summary
};

// Returns the exit status: 0 only when every port's update succeeded. One
// implementation per platform (several_ports_posix.cpp, several_ports_win32.cpp).
int RunSeveralPorts(const SeveralPorts& plan);
