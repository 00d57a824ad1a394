#pragma once
// USB discovery on Windows: the PLC's device among the present devices of the
// USB device interface class, recognised by the vendor/product text in its path.

#include <windows.h>
#include <setupapi.h>

#include <string>
#include <vector>

#include "link/link.h"

extern const GUID USB_DRIVER_GUID;

// Fetches the interface's device path into `path` (kUsbPathSize bytes) and opens
// it when it is the PLC's. INVALID_HANDLE_VALUE otherwise.
HANDLE OpenOneDevice(HDEVINFO deviceInfo, PSP_DEVICE_INTERFACE_DATA interfaceData, char* path);

// The first PLC device of the class that opens; its path stays in `path`.
HANDLE OpenUsbDevice(const GUID* interfaceClass, char* path);

// 1 when the PLC's device was found and opened (the test handle is closed
// again, the path stays in `path`), 0 otherwise.
int GetUsbDeviceFileName(const GUID* interfaceClass, char* path);

// Every PLC device path of the class, in SetupAPI's order.
std::vector<std::string> ListPlcDevicePaths(const GUID* interfaceClass);

// Opens `devicePath` followed by "\" and `suffix`; null when that does not fit
// the path buffer or the open fails (GetLastError() tells why).
Link* OpenPlcDevicePath(const char* devicePath, const char* suffix);
