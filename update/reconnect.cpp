#include "update/reconnect.h"

#include "catalogue/model_traits.h"
#include "catalogue/shared_state.h"
#include "update/messages.h"

namespace {

void CloseSerial(LinkProvider& links) {
  if (hSerial != nullptr) links.Close(hSerial);
  hSerial = nullptr;
}

}  // namespace

void ReconnectAfterErase(Operator& ui, LinkProvider& links) {
  const ModelTraits& traits = SelectedTraits();
  switch (traits.reconnect) {
    case ReconnectAction::Replug:
      // The bootloader enumerates as a new USB device: the old handle is dead.
      CloseSerial(links);
      if (CurrentRunListener().StopRequested()) return;
      ui.ShowMessage(msg::kReplugPrompt, msg::kCaptionInformation, MessageIcon::Information,
                     Outcome::Prompt);
      ui.WaitSeconds(traits.reconnectWaitSeconds);
      hSerial = links.OpenUsb("");
      return;
    case ReconnectAction::PowerCycle:
      CloseSerial(links);
      if (CurrentRunListener().StopRequested()) return;
      ui.ShowMessage(msg::kPowerCyclePrompt, msg::kCaptionInformation, MessageIcon::Information,
                     Outcome::Prompt);
      ui.WaitSeconds(traits.reconnectWaitSeconds);
      // The operator may have picked another port meanwhile; that is the one to open.
      hSerial = links.OpenCom(selectedComPort.Get().data());
      return;
    case ReconnectAction::KeepLink:
      break;
  }
  ui.WaitSeconds(traits.reconnectWaitSeconds);
  // The bootloader answers on the same port from now on: how promptly the
  // running firmware answered says nothing of it.
  if (hSerial != nullptr) hSerial->replies.ForgetLatencies();
}
