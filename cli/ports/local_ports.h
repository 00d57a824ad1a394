#pragma once
// The ports of this machine as plcburn offers them: what --list-ports shows,
// what --all and the default port take, how the link line and the worker's
// "CANNOT open" message name a port, and the --port part of the help. One
// implementation per platform: local_ports_linux.cpp (ttys, sysfs, the
// "usb:BUS-PORTS" names), local_ports_win32.cpp (COM names, SetupAPI).

#include <string>
#include <vector>

// One line per port; each starts with what --port takes.
std::vector<std::string> PortListLines();

// Every PLC --list-ports finds for the model, for --all.
std::vector<std::string> AllPlcPorts(bool usb);

// The port of a COM model when --port is not given; empty, with `why` set,
// when there is none or more than one to choose from.
std::string DefaultComPort(std::string& why);

// The link the worker will use, as the person should read it.
std::string LinkDescription(bool usb, const std::string& port);

// The serial number of the USB device behind the port (the PLC's, or a
// USB-serial adapter's); empty when there is none or it cannot be had.
std::string UsbSerialFor(bool usb, const std::string& port);

// The name the worker shows in "CANNOT open <name> Port!!!": at most 9 characters.
std::string PortDisplayName(const std::string& port);

// Puts every port plcburn changed back as it was; for an exit that cannot wait
// for the worker.
void RestorePortsBeforeExit();

// The help text's lines on --port.
const char* PortHelp();
