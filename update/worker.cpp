#include "update/worker.h"

#include "catalogue/catalogue.h"
#include "catalogue/model_traits.h"
#include "catalogue/shared_state.h"
#include "update/image_limit.h"
#include "update/messages.h"
#include "update/stage_pass.h"

ParamStruct paramStruct;

namespace {

// Stands in for a missing operator so that a half-wired front end cannot crash
// the worker; a real front end always passes one.
class SilentOperator final : public Operator {
 public:
  void ShowMessage(const char*, const char*, MessageIcon, Outcome) override {}
  void EnableStartControl(bool) override {}
  void StopElapsedTimer() override {}
  void WaitSeconds(unsigned) override {}
};

// Neither link can be opened: the run ends with the link-failure message.
class NoLinks final : public LinkProvider {
 public:
  Link* OpenCom(const char*) override { return nullptr; }
  Link* OpenUsb(const char*) override { return nullptr; }
  void Close(Link*) override {}
};

// The ends before any link is open (image refused, link not opened): nothing
// was exchanged, so only the elapsed time needs resetting, and it is reset
// before the button comes back so that a new run never counts from the old
// time.
unsigned EndBeforeLink(Operator& ui, Ending ending) {
  ui.StopElapsedTimer();
  ui.ShowMessage(ending.text, msg::kCaptionError, MessageIcon::Error, ending.outcome);
  elapsedTime = 0;
  ui.EnableStartControl(true);
  CloseFile();
  SetRunListener(nullptr);
  return 0;
}

unsigned CleanUp(Operator& ui, LinkProvider& links) {
  elapsedTime = 0;
  flashStatus = 0;
  progress = 0;
  errCounter = 0;
  totalErrCounter = 0;
  ui.EnableStartControl(true);
  if (hSerial != nullptr) links.Close(hSerial);
  hSerial = nullptr;
  CloseFile();
  SetRunListener(nullptr);
  return 0;
}

bool LoadImage(BuiltInImage* image) {
  ImageBytes bytes;
  hGLOBAL = image;
  const bool loaded = image != nullptr && image->Load(&bytes) && bytes.data != nullptr;
  if (!loaded) bytes = ImageBytes{};
  fin = bytes.data;
  finEnd = bytes.data + bytes.length;
  fileLength = bytes.length;
  return loaded;
}

}  // namespace

Ending ImageRefusal(BuiltInImage* image) {
  if (!LoadImage(image)) return {msg::kImageMissing, Outcome::ImageMissing};
  return ImageSizeRefusal(SelectedModelName(), fileLength);
}

Link* OpenSelectedLink(LinkProvider& links, char* failureText) {
  const bool usb = IsUsbModel(SelectedModelName());
  const auto portName = selectedComPort.Get();
  Link* link = usb ? links.OpenUsb("") : links.OpenCom(portName.data());
  if (link == nullptr && failureText != nullptr) {
    ComposeLinkFailure(failureText, usb ? "USB" : portName.data());
  }
  return link;
}

unsigned StartBurn(void* param) {
  static SilentOperator silentOperator;
  static NoLinks noLinks;
  const ParamStruct* given = static_cast<const ParamStruct*>(param);
  const ParamStruct none;
  if (given == nullptr) given = &none;
  Operator& ui = given->ui != nullptr ? *given->ui : silentOperator;
  LinkProvider& links = given->links != nullptr ? *given->links : noLinks;

  const Ending refusal = ImageRefusal(given->image);
  ui.EnableStartControl(false);
  if (refusal.text != nullptr) return EndBeforeLink(ui, refusal);

  SetRunListener(ui.Listener());

  char text[msg::kLinkFailureSlot];
  hSerial = OpenSelectedLink(links, text);
  if (hSerial == nullptr && CurrentRunListener().StopRequested()) {
    ui.StopElapsedTimer();
    ui.RunInterrupted(false);
    return CleanUp(ui, links);
  }
  if (hSerial == nullptr) return EndBeforeLink(ui, {text, Outcome::LinkNotOpened});

  UpdateRun run;
  run.ui = &ui;
  run.links = &links;
  do {
    run.endFlag = true;
    for (bool& failed : run.checkFailed) failed = false;
    RunStagePass(run);
    // A stop during the reconnect's prompt or wait ends the run before the next pass.
    if (!run.endFlag && CurrentRunListener().StopRequested()) run.interrupted = true;
  } while (!run.endFlag && !run.interrupted);
  if (run.interrupted) {
    ui.StopElapsedTimer();
    ui.RunInterrupted(flashStatus != 0);
  }
  return CleanUp(ui, links);
}

void CloseFile() {
  // Released once per run; a second call finds nothing left to release.
  if (hGLOBAL != nullptr) hGLOBAL->Release();
  hGLOBAL = nullptr;
}
