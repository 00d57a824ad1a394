// USB discovery against a stand-in machine: the SetupAPI and file calls are
// answered from a list of device interfaces, and every open is recorded.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "link/os_links.h"
#include "link/usb_match.h"
#include "link/usb_win32.h"
#include "link/usb_win32_api.h"
#include "link/win32_handle_link.h"

namespace {

// One device interface of the fake machine; its place in the list is its enumeration index.
struct FakeInterface {
  std::string path;
  bool pathOpens = true;  // the interface path (the test open)
  bool pipeOpens = true;  // the path with "\" and the suffix (the link)
  bool enumFails = false; // enumeration of this index fails with another error
};

// One CreateFile call as the fake saw it, with the handle it returned, which is
// INVALID_HANDLE_VALUE for a failed open.
struct FakeOpen {
  std::string path;
  DWORD access, share, disposition, flags;
  HANDLE handle;
};

// Holds the inputs a test sets and what the discovery did, shared by all the fake API functions
// through the global machine.
struct FakeMachine {
  bool noDeviceSet = false;
  std::vector<FakeInterface> interfaces;
  std::string suffix;
  // What the discovery did.
  int enumerations = 0;
  // Counts releases of the device set, so tests can check it is released once after a search.
  int destroyed = 0;
  // Records the cbSize the caller had set in each detail buffer the fake filled.
  std::vector<DWORD> detailSizeFields;
  std::vector<FakeOpen> opens;
  std::vector<HANDLE> closed;
  // What FakeGetLastError reports; each failing fake call sets it first.
  DWORD lastError = 0;
};

// The fakes are plain function pointers with no context, so they reach the current fixture's state
// through this pointer. It is set in SetUp and cleared in TearDown.
FakeMachine* machine = nullptr;
// Any value other than INVALID_HANDLE_VALUE works; the other fakes check they are handed this same
// set.
const auto kDeviceSet = reinterpret_cast<HDEVINFO>(0x5E70);

// Checks that discovery asks for present device interfaces of the driver class, with no enumerator
// and no parent window. With noDeviceSet it fails, so nothing is enumerated or destroyed.
HDEVINFO WINAPI FakeGetClassDevs(const GUID* classGuid, PCSTR enumerator, HWND parent, DWORD flags) {
  EXPECT_EQ(std::memcmp(classGuid, &USB_DRIVER_GUID, sizeof(GUID)), 0);
  EXPECT_EQ(enumerator, nullptr);
  EXPECT_EQ(parent, nullptr);
  EXPECT_EQ(flags, static_cast<DWORD>(DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
  return machine->noDeviceSet ? INVALID_HANDLE_VALUE : kDeviceSet;
}

// An index past the list fails with ERROR_NO_MORE_ITEMS, which ends a search. Example: with two
// interfaces, indices 0 and 1 succeed and index 2 ends it, for 3 enumerations. An enumFails entry
// fails with a different error instead.
WINBOOL WINAPI FakeEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA device, const GUID*,
                                        DWORD index, PSP_DEVICE_INTERFACE_DATA data) {
  EXPECT_EQ(set, kDeviceSet);
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(data->cbSize, sizeof(SP_DEVICE_INTERFACE_DATA));
  ++machine->enumerations;
  if (index >= machine->interfaces.size()) {
    machine->lastError = ERROR_NO_MORE_ITEMS;
    return FALSE;
  }
  if (machine->interfaces[index].enumFails) {
    machine->lastError = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  // Carries the index to FakeGetDetail, which finds the path by it.
  data->Reserved = index;
  return TRUE;
}

// Follows the size-query protocol: needed is the offset of DevicePath plus the path and its
// terminator. It is reported through required, and the call fails with ERROR_INSUFFICIENT_BUFFER
// until the caller passes a buffer that large.
WINBOOL WINAPI FakeGetDetail(HDEVINFO, PSP_DEVICE_INTERFACE_DATA data,
                             PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD size, PDWORD required,
                             PSP_DEVINFO_DATA) {
  const std::string& path = machine->interfaces[data->Reserved].path;
  const DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) +
                                          path.size() + 1);
  if (required != nullptr) *required = needed;
  if (detail == nullptr || size < needed) {
    machine->lastError = ERROR_INSUFFICIENT_BUFFER;
    return FALSE;
  }
  // Recorded before the path is written, to show the caller set cbSize itself.
  machine->detailSizeFields.push_back(detail->cbSize);
  std::memcpy(detail->DevicePath, path.c_str(), path.size() + 1);
  return TRUE;
}

WINBOOL WINAPI FakeDestroy(HDEVINFO set) {
  EXPECT_EQ(set, kDeviceSet);
  ++machine->destroyed;
  return TRUE;
}

// An open succeeds for an interface path whose pathOpens is set, or for that path plus "\" and the
// suffix when pipeOpens is set. Every call, including failed ones, is recorded in order.
HANDLE WINAPI FakeCreateFile(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                             DWORD disposition, DWORD flags, HANDLE templateFile) {
  EXPECT_EQ(security, nullptr);
  EXPECT_EQ(templateFile, nullptr);
  bool opens = false;
  for (const FakeInterface& i : machine->interfaces) {
    if (path == i.path) opens = opens || i.pathOpens;
    if (path == i.path + "\\" + machine->suffix) opens = opens || i.pipeOpens;
  }
  // Far beyond any real handle of the test process.
  HANDLE handle = opens ? reinterpret_cast<HANDLE>(0x100000 + 4 * machine->opens.size())
                        : INVALID_HANDLE_VALUE;
  machine->opens.push_back({path, access, share, disposition, flags, handle});
  return handle;
}

// Only records the handle, so tests can check which handles discovery closed.
WINBOOL WINAPI FakeCloseHandle(HANDLE handle) {
  machine->closed.push_back(handle);
  return TRUE;
}

DWORD WINAPI FakeGetLastError() { return machine->lastError; }

// The common tail appended to every fake path; the paths differ only before it.
const std::string kGuidText = "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
// kMouse and kHub do not carry the PLC's device text. kPlc and kSecondPlc carry the same text and
// differ only in their instance part, so both match.
const std::string kMouse = "\\\\?\\usb#vid_046d&pid_c077#5&1f0a&0&1" + kGuidText;
const std::string kHub = "\\\\?\\usb#root_hub30#4&2b1d&0&0" + kGuidText;
const std::string kPlc = "\\\\?\\usb#vid_0b7e&pid_0001#6&3a9c&0&2" + kGuidText;
const std::string kSecondPlc = "\\\\?\\usb#vid_0b7e&pid_0001#6&3a9c&0&4" + kGuidText;

// A PLC path padded in its instance part to `length` characters.
std::string PlcPathOfLength(size_t length) {
  std::string path = kPlc;
  // Inserts 'x' just after the "#" before "6&". length must be at least kPlc's own length, or the
  // count wraps.
  path.insert(path.find("#6&") + 1, length - path.size(), 'x');
  return path;
}

// SetUp points UsbApi at the fakes and TearDown restores the platform table, so discovery code
// under test never reaches the real calls.
class UsbDiscovery : public testing::Test {
 protected:
  void SetUp() override {
    machine = &fake_;
    UsbApi() = UsbWin32Api{FakeGetClassDevs, FakeEnumDeviceInterfaces, FakeGetDetail, FakeDestroy,
                           FakeCreateFile,   FakeCloseHandle,          FakeGetLastError};
  }
  void TearDown() override {
    UsbApi() = PlatformUsbApi();
    machine = nullptr;
  }
  // The handle of a link that OpenMyDevPipe returned; the link is closed.
  HANDLE TakeHandle(Link* link) {
    auto* handleLink = dynamic_cast<Win32HandleLink*>(link);
    EXPECT_NE(handleLink, nullptr);
    HANDLE handle = handleLink != nullptr ? handleLink->Handle() : INVALID_HANDLE_VALUE;
    UsbApi() = PlatformUsbApi();  // the fake handle goes to the real CloseHandle, which refuses it
    CloseLink(link);
    return handle;
  }
  std::vector<std::string> OpenedPaths() const {
    std::vector<std::string> paths;
    for (const FakeOpen& o : fake_.opens) paths.push_back(o.path);
    return paths;
  }
  FakeMachine fake_;
};

// With no interfaces, the first enumeration already returns ERROR_NO_MORE_ITEMS, and the device
// set is still destroyed once.
TEST_F(UsbDiscovery, NoDeviceEndsAfterOneEnumeration) {
  EXPECT_EQ(OpenMyDevPipe(""), nullptr);
  EXPECT_EQ(fake_.enumerations, 1);
  EXPECT_EQ(fake_.destroyed, 1);
  EXPECT_TRUE(fake_.opens.empty());
}

TEST_F(UsbDiscovery, NoDeviceSetOpensNothing) {
  fake_.noDeviceSet = true;
  EXPECT_EQ(OpenMyDevPipe(""), nullptr);
  EXPECT_EQ(fake_.enumerations, 0);
  EXPECT_EQ(fake_.destroyed, 0);
}

TEST_F(UsbDiscovery, PlcAmongOtherDevicesIsOpenedTwice) {
  fake_.interfaces = {{kMouse}, {kHub}, {kPlc}, {kSecondPlc}};
  Link* link = OpenMyDevPipe("");
  ASSERT_NE(link, nullptr);
  // Only the PLC is opened: its interface path as a test, closed again, then
  // the path with a single "\" as the link.
  EXPECT_EQ(OpenedPaths(), (std::vector<std::string>{kPlc, kPlc + "\\"}));
  // Only the test open is closed here; the link's handle stays open until TakeHandle.
  EXPECT_EQ(fake_.closed, std::vector<HANDLE>{fake_.opens[0].handle});
  for (const FakeOpen& o : fake_.opens) {
    EXPECT_EQ(o.access, static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE));
    EXPECT_EQ(o.share, static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE));
    EXPECT_EQ(o.disposition, static_cast<DWORD>(OPEN_EXISTING));
    EXPECT_EQ(o.flags, 0u);
  }
  EXPECT_EQ(fake_.enumerations, 3);  // the search stops at the PLC
  EXPECT_EQ(fake_.destroyed, 1);
  // Detail is fetched for each of the three interfaces examined, each time with cbSize set to the
  // fixed part of the struct.
  EXPECT_EQ(fake_.detailSizeFields,
            std::vector<DWORD>(3, sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)));
  // The link wraps the handle of the second open, the path with "\".
  EXPECT_EQ(TakeHandle(link), fake_.opens[1].handle);
}

TEST_F(UsbDiscovery, PathBufferHoldsTheLastPathExamined) {
  char path[kUsbPathSize] = {};
  fake_.interfaces = {{kMouse}, {kPlc}, {kHub}};
  // Returns 1 when a PLC path opened, and the buffer holds that path.
  EXPECT_EQ(GetUsbDeviceFileName(&USB_DRIVER_GUID, path), 1);
  EXPECT_STREQ(path, kPlc.c_str());

  std::memset(path, 0, sizeof path);
  fake_.interfaces = {{kMouse}, {kHub}};
  EXPECT_EQ(GetUsbDeviceFileName(&USB_DRIVER_GUID, path), 0);
  EXPECT_STREQ(path, kHub.c_str());  // replaced in turn, none opened
}

// Only the lower-case device text matches, so nothing is opened.
TEST_F(UsbDiscovery, UpperCaseVendorTextDoesNotMatch) {
  std::string upper = kPlc;
  upper.replace(upper.find("vid_0b7e&pid_0001"), 17, "VID_0B7E&PID_0001");
  fake_.interfaces = {{upper}};
  EXPECT_EQ(OpenMyDevPipe(""), nullptr);
  EXPECT_TRUE(fake_.opens.empty());
}

// The first PLC's test open fails, so discovery moves on to the second PLC and opens it as the
// link.
TEST_F(UsbDiscovery, PlcHeldByAnotherProgramIsPassedOver) {
  fake_.interfaces = {{kPlc, /*pathOpens=*/false}, {kSecondPlc}};
  Link* link = OpenMyDevPipe("");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(OpenedPaths(), (std::vector<std::string>{kPlc, kSecondPlc, kSecondPlc + "\\"}));
  TakeHandle(link);
}

TEST_F(UsbDiscovery, FirstOfTwoPlcsIsUsed) {
  fake_.interfaces = {{kPlc}, {kSecondPlc}};
  Link* link = OpenMyDevPipe("");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(OpenedPaths(), (std::vector<std::string>{kPlc, kPlc + "\\"}));
  TakeHandle(link);
}

// A failure other than ERROR_NO_MORE_ITEMS skips that index. The PLC at index 1 is then found, so
// the count stays at 2.
TEST_F(UsbDiscovery, OtherEnumerationFailureGoesOnWithTheNextIndex) {
  fake_.interfaces = {{kMouse, true, true, /*enumFails=*/true}, {kPlc}};
  Link* link = OpenMyDevPipe("");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(fake_.enumerations, 2);
  TakeHandle(link);
}

// The pipe open fails, so OpenMyDevPipe returns nullptr, yet the test handle was still closed
// once.
TEST_F(UsbDiscovery, FailedFinalOpenIsTheInvalidLink) {
  fake_.interfaces = {{kPlc, true, /*pipeOpens=*/false}};
  EXPECT_EQ(OpenMyDevPipe(""), nullptr);
  EXPECT_EQ(OpenedPaths(), (std::vector<std::string>{kPlc, kPlc + "\\"}));
  EXPECT_EQ(fake_.closed, std::vector<HANDLE>{fake_.opens[0].handle});
}

TEST_F(UsbDiscovery, SuffixFollowsTheBackslash) {
  fake_.suffix = "PIPE00";
  fake_.interfaces = {{kPlc}};
  Link* link = OpenMyDevPipe("PIPE00");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(OpenedPaths().back(), kPlc + "\\PIPE00");
  TakeHandle(link);
}

// The too-long path is passed over rather than truncated, and the search goes on to the path that
// fits.
TEST_F(UsbDiscovery, PathTooLongForTheBufferIsSkippedNotCut) {
  // 298 characters take "\" and the terminator exactly; 299 do not.
  const std::string fits = PlcPathOfLength(298);
  const std::string tooLong = PlcPathOfLength(299);
  fake_.interfaces = {{tooLong}, {fits}};
  Link* link = OpenMyDevPipe("");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(OpenedPaths(), (std::vector<std::string>{fits, fits + "\\"}));
  TakeHandle(link);

  // Nothing lands beyond the 300 bytes the caller gives.
  struct Guarded {
    char path[kUsbPathSize];
    char guard[64];
  } buffer;
  std::memset(&buffer, '#', sizeof buffer);
  // Resets the records between the two parts; machine still points at fake_.
  fake_ = FakeMachine{};
  fake_.interfaces = {{PlcPathOfLength(1000)}};
  EXPECT_EQ(GetUsbDeviceFileName(&USB_DRIVER_GUID, buffer.path), 0);
  EXPECT_EQ(std::string(buffer.guard, sizeof buffer.guard), std::string(sizeof buffer.guard, '#'));
}

// plcburn-cli's --list-ports and --all: every PLC of the class, each path whole,
// and nothing opened while listing (a PLC held by another program is listed too).
TEST_F(UsbDiscovery, ListingNamesEveryPlcAndOpensNothing) {
  std::string upper = kPlc;
  upper.replace(upper.find("vid_0b7e&pid_0001"), 17, "VID_0B7E&PID_0001");
  fake_.interfaces = {{kMouse},
                      {kPlc, /*pathOpens=*/false},
                      {kHub, true, true, /*enumFails=*/true},
                      {upper},
                      {PlcPathOfLength(299)},
                      {kSecondPlc}};
  // kPlc is listed even though its test open would fail. The upper-case path and the 299-character
  // path are left out, and the index whose enumeration failed is skipped.
  EXPECT_EQ(ListPlcDevicePaths(&USB_DRIVER_GUID), (std::vector<std::string>{kPlc, kSecondPlc}));
  EXPECT_TRUE(fake_.opens.empty());
  EXPECT_EQ(fake_.enumerations, 7);  // to ERROR_NO_MORE_ITEMS, past the failed index
  EXPECT_EQ(fake_.destroyed, 1);

  // Without a device set, the list is empty.
  fake_ = FakeMachine{};
  fake_.noDeviceSet = true;
  EXPECT_TRUE(ListPlcDevicePaths(&USB_DRIVER_GUID).empty());
}

// --port with a listed path opens that PLC, without a search, as discovery
// would have opened it: the path, "\" and the suffix.
TEST_F(UsbDiscovery, NamedPathIsOpenedWithoutASearch) {
  fake_.suffix = "PIPE00";
  fake_.interfaces = {{kPlc}, {kSecondPlc}};
  Link* link = OpenPlcDevicePath(kSecondPlc.c_str(), "PIPE00");
  ASSERT_NE(link, nullptr);
  // Only the pipe path is opened; there is no test open of the bare path.
  EXPECT_EQ(OpenedPaths(), (std::vector<std::string>{kSecondPlc + "\\PIPE00"}));
  EXPECT_EQ(fake_.enumerations, 0);
  TakeHandle(link);

  fake_ = FakeMachine{};
  // A path that would not fit with "\" and the terminator is refused before any open is attempted.
  EXPECT_EQ(OpenPlcDevicePath(PlcPathOfLength(299).c_str(), ""), nullptr);
  EXPECT_TRUE(fake_.opens.empty());
}

}  // namespace
