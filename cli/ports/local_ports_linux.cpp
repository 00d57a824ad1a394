#include "cli/ports/local_ports.h"

#include "cli/ports/tty_candidates.h"
#include "cli/ports/usb_ports_linux.h"
#include "cli/text/safe_text.h"
#include "link/serial_ports.h"
#include "link/serial_posix.h"
#include "link/usb_linux.h"

std::vector<std::string> PortListLines() {
  std::vector<std::string> lines;
  const auto own = OwnTerminals();
  for (const auto& port : ListSerialPorts(kSysfsRoot, kDevRoot)) {
    const std::string why = PortExclusion(kSysfsRoot, port, own);
    lines.push_back(why.empty() ? port : port + "  (" + why + ": never chosen by itself)");
  }
  for (const auto& line : UsbPortLines(kSysfsRoot, kDevRoot)) lines.push_back(line);
  return lines;
}

// A COM model takes only the ports it may take by itself (never a console or
// its own terminal); a USB model each PLC's tty, or its bus path when the
// kernel gave it none (libusb reaches it).
std::vector<std::string> AllPlcPorts(bool usb) {
  if (!usb) return CandidatePorts(kSysfsRoot, kDevRoot, OwnTerminals());
  std::vector<std::string> ports;
  for (const auto& device : FindPlcUsbDevices(kSysfsRoot, kDevRoot)) {
    ports.push_back(device.ttys.empty() ? kUsbPortPrefix + device.name : device.ttys.front());
  }
  return ports;
}

std::string DefaultComPort(std::string& why) {
  return ChooseDefaultPort(kSysfsRoot, kDevRoot, OwnTerminals(), why);
}

std::string LinkDescription(bool usb, const std::string& port) {
  // An explicit tty always wins over discovery.
  if (usb && UsbBusPath(port).empty() && !port.empty()) return port;
  if (usb) return UsbLinkDescription(kSysfsRoot, kDevRoot, port);
  return port.empty() ? "no serial port" : port;
}

std::string UsbSerialFor(bool usb, const std::string& port) {
  // Without --port a COM model has no port yet; a USB model takes the first PLC.
  if (port.empty() && !usb) return "";
  return UsbSerialOfPort(kSysfsRoot, kDevRoot, port);
}

// Escaped before it is cut to the slot, so no name puts a control character
// into the worker's message.
std::string PortDisplayName(const std::string& port) {
  return TtyDisplayName(PrintableName(port));
}

void RestorePortsBeforeExit() { RestoreOpenTtys(); }

const char* PortHelp() {
  return R"(  --port PATH         the PLC's tty; always wins over USB discovery. A bare
                      name (ttyUSB0) is looked up under /dev, a path with a
                      "/" is used as given. Default: a USB model takes the
                      device with vendor 0b7e, product 0001; a COM model the
                      one serial port that is neither a console nor plcburn's
                      own terminal (with none or several: exit status 2)
  --port usb:BUS-PORTS
                      the USB PLC at that bus path (e.g. usb:1-4.2, as
                      --list-ports shows), also after the replug
)";
}
