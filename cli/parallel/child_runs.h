#pragma once
// Several ports at once, as the parent sees them: each port's run rebuilt from
// its child's --json events, one live line per port, and the summary table.

#include <map>
#include <string>
#include <vector>

struct PortRun {
  std::string port;
  std::string phase = "Starting";
  int percent = 0;
  int elapsed = 0;
  int retries = 0;     // the most failed attempts the run counted
  std::string prompt;  // a prompt waiting for its answer
  std::string finalText;
  std::string finalCaption;
  double seconds = 0;  // wall time from start to end, measured by the parent
  int status = -1;     // the child's exit status once it has ended
  // Its start and check events, for the inventory of --check.
  std::string usbSerial;
  std::string identifier;  // "0x3010 KQ200, KQ200-AIO"
  std::string variant;
  std::string bootloaderVersion;
  std::string verdict;

  bool Ended() const { return status >= 0; }
  void Apply(const std::map<std::string, std::string>& event);
  std::string LiveLine() const;
};

// Port, final message, time and retries, one row a port.
std::string SummaryTable(const std::vector<PortRun>& runs);

// --check: port, USB serial, identifier, variant, bootloader version, exit
// status and verdict, one row a PLC.
std::string InventoryTable(const std::vector<PortRun>& runs);

// 0 only when every run succeeded; otherwise the highest status of any run.
int WorstStatus(const std::vector<PortRun>& runs);
