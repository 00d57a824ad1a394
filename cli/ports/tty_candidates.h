#pragma once
// The ttys plcburn may take by itself on Linux, of those the system lists
// (link/serial_ports.h), for --list-ports, --all and the default port; and how
// the worker's message names a tty.

#include <sys/types.h>

#include <string>
#include <vector>

// Why plcburn never takes a listed port by itself, or "" when it may: the
// kernel's console (switching it to 9600 7E1 and writing frames to it would
// wreck the console), or the terminal plcburn itself runs on (`ownTerminals`:
// device numbers of its standard streams' terminals).
std::string PortExclusion(const std::string& sysfsRoot, const std::string& path,
                          const std::vector<dev_t>& ownTerminals);

// The device numbers of the terminals on standard input, output and error.
std::vector<dev_t> OwnTerminals();

// Every listed port that plcburn may take by itself, for --all.
std::vector<std::string> CandidatePorts(const std::string& sysfsRoot, const std::string& devRoot,
                                        const std::vector<dev_t>& ownTerminals);

// The port to use when --port is not given: the one candidate left after the
// exclusions. With none or several, empty, and `error` says which there are.
std::string ChooseDefaultPort(const std::string& sysfsRoot, const std::string& devRoot,
                              const std::vector<dev_t>& ownTerminals, std::string& error);

// The name the worker shows in "CANNOT open <name> Port!!!": the path
// without "/dev/", at most 9 characters.
std::string TtyDisplayName(const std::string& path);
