/*
 * Lists Windows COM ports by enumerating every present device of every class and keeping the port
 * name that PortNameFromFriendlyName extracts from each friendly name.
 */
#include "link/serial_ports.h"

#include <windows.h>
#include <setupapi.h>

#include <cstring>

#include "link/port_name.h"

#ifndef _WIN64
// Checks the 32-bit layout of the record whose size goes into cbSize below.
static_assert(sizeof(SP_DEVINFO_DATA) == 28, "device information record of 32-bit Windows");
#endif

bool ListComPorts(std::vector<std::string>& names) {
  HDEVINFO devices = SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
  if (devices == INVALID_HANDLE_VALUE) return false;
  // Cleared only once the device list is had, so a failure above leaves the caller's names as they
  // were.
  names.clear();
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
    BYTE friendlyName[1024];
    std::memset(friendlyName, 0, sizeof friendlyName);
    // One byte less than the buffer: the name stays terminated even if the
    // property fills it.
    if (!SetupDiGetDeviceRegistryPropertyA(devices, &device, SPDRP_FRIENDLYNAME, nullptr, friendlyName,
                                           sizeof friendlyName - 1, nullptr)) {
      // A device without a friendly name is skipped, not treated as an error.
      continue;
    }
    char portName[kPortNameSize];
    if (!PortNameFromFriendlyName(reinterpret_cast<const char*>(friendlyName), portName)) continue;
    names.emplace_back(portName);
  }
  // The device list is freed here, after every device has been read.
  SetupDiDestroyDeviceInfoList(devices);
  return true;
}
