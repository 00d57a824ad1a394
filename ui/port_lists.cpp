/*
 * Fills the port combo box either with the listed serial ports or with the single entry "USB".
 * totalComPort always equals the number of entries added, so each fill can remove exactly that
 * many.
 */
#include "ui/port_lists.h"

#include <string>
#include <vector>

#include "catalogue/shared_state.h"
#include "link/serial_ports.h"

namespace {

// Removes what the last fill added; the list holds nothing else.
void ClearPortList(HWND portList) {
  for (int32_t i = 0; i < totalComPort; ++i) SendMessageA(portList, CB_DELETESTRING, 0, 0);
  totalComPort = 0;
}

}  // namespace

void EnumComPort(HWND portList) {
  std::vector<std::string> names;
  // If enumeration fails, the old entries and count are kept.
  if (!ListComPorts(names)) return;
  ClearPortList(portList);
  for (const std::string& name : names) {
    SendMessageA(portList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    ++totalComPort;
  }
}

void EnumUSBPort(HWND portList) {
  ClearPortList(portList);
  SendMessageA(portList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("USB"));
  SendMessageA(portList, CB_SETCURSEL, 0, 0);
  totalComPort = 1;
}
