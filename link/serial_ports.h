#pragma once
// The serial ports present: the ports a COM model can be reached on, as the
// window's port list and plcburn's --list-ports show them. One implementation
// per platform (serial_ports_win32.cpp, serial_ports_linux.cpp); the USB PLC
// is found by usb_win32.h and usb_linux.h.

#include <string>
#include <vector>

#ifdef _WIN32
// Every device whose friendly name holds "(COMn)". False, with `names`
// untouched, when the device list cannot be had.
bool ListComPorts(std::vector<std::string>& names);
#else
// /dev/ttyS* that the kernel found a UART behind, and every /dev/ttyUSB* and
// /dev/ttyACM*; in text order, as the window's list. The roots are parameters
// so that the listing also runs against a small fake tree.
std::vector<std::string> ListSerialPorts(const std::string& sysfsRoot, const std::string& devRoot);
#endif
