// plcburn: the Linux command-line burner. One update of the built-in image for
// the preset model, through the same worker as the window.

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/shared_state.h"
#include "cli/cli_links.h"
#include "cli/console.h"
#include "cli/exchange_watch.h"
#include "cli/exit_status.h"
#include "cli/image_file.h"
#include "cli/image_identity.h"
#include "cli/interruption_report.h"
#include "cli/options.h"
#include "cli/port_list.h"
#include "cli/progress_display.h"
#include "cli/stop_request.h"
#include "cli/terminal_operator.h"
#include "cli/transcript.h"
#include "cli/usb_port.h"
#include "link/serial_posix.h"
#include "link/usb_linux.h"
#include "update/native_image.h"
#include "update/preset.h"
#include "update/worker.h"

#ifndef PLCBURN_VERSION
#define PLCBURN_VERSION "unknown"
#endif

namespace {

// Each line starts with what --port takes.
void ListPorts(Console& console) {
  const auto own = OwnTerminals();
  for (const auto& port : ListSerialPorts(kSysfsRoot, kDevRoot)) {
    const std::string why = PortExclusion(kSysfsRoot, port, own);
    console.Result(why.empty() ? port : port + "  (" + why + ": never chosen by itself)");
  }
  for (const auto& line : UsbPortLines(kSysfsRoot, kDevRoot)) console.Result(line);
}

std::string LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
  return text;
}

// The link the worker will use, as the person should read it.
std::string LinkDescription(bool usb, const std::string& port) {
  // An explicit tty always wins over discovery.
  if (usb && UsbBusPath(port).empty() && !port.empty()) return port;
  if (usb) return UsbLinkDescription(kSysfsRoot, kDevRoot, port);
  return port.empty() ? "no serial port" : port;
}

int Refuse(const std::string& why) {
  std::fprintf(stderr, "plcburn: %s\n", why.c_str());
  return static_cast<int>(ExitStatus::Usage);
}

}  // namespace

int main(int argc, char** argv) {
  Console::IgnoreBrokenPipes();
  const CliOptions options = ParseOptions(argc, argv);
  if (!options.error.empty()) return Refuse(options.error + "\nTry 'plcburn --help'.");

  const Verbosity verbosity = options.quiet     ? Verbosity::Quiet
                              : options.verbose ? Verbosity::Verbose
                                                : Verbosity::Normal;
  Console console(stderr, ::isatty(STDERR_FILENO) != 0, stdout, ::isatty(STDOUT_FILENO) != 0,
                  verbosity);
  if (options.help) {
    std::fputs(UsageText("plcburn").c_str(), stdout);
    return 0;
  }
  if (options.listPorts) {
    ListPorts(console);
    return 0;
  }

  std::unique_ptr<ImageFile> imageFile;
  if (!options.image.empty()) {
    std::string error;
    imageFile = ImageFile::Open(options.image, &error);
    if (!imageFile) return Refuse(error);
  }
  BuiltInImage& image = imageFile ? static_cast<BuiltInImage&>(*imageFile) : NativeBuiltInImage();
  PresetModelFromImageName(image.FileName(), nullptr);
  const char* model = SelectedModelName();
  const bool usb = IsUsbModel(model);
  const ImageIdentity identity =
      imageFile ? imageFile->Identity(model) : IdentifyImage(image, model);
  if (options.version) {
    console.Result(std::string("plcburn ") + PLCBURN_VERSION);
    console.Result("Model: " + identity.model);
    console.Result("Image: " + Describe(identity));
    console.Result(usb ? "Link:  USB (vendor 0b7e, product 0001), replug prompt"
                       : "Link:  COM port");
    return 0;
  }

  std::string port = options.port;
  if (port.empty() && !usb) {
    std::string why;
    port = ChooseDefaultPort(kSysfsRoot, kDevRoot, OwnTerminals(), why);
    if (port.empty()) return Refuse(why);
  }
  selectedComPort.Set(PortDisplayName(port).c_str());

  std::unique_ptr<Transcript> transcript;
  if (!options.transcript.empty()) {
    std::string why;
    transcript.reset(Transcript::Open(options.transcript, why));
    if (!transcript) return Refuse(why);
    transcript->HeaderLine("plcburn", PLCBURN_VERSION);
    transcript->HeaderLine("started", LocalTimeNow());
    transcript->HeaderLine("model", identity.model);
    transcript->HeaderLine("image", Describe(identity));
    transcript->HeaderLine("port", LinkDescription(usb, port));
    transcript->HeaderLine("times",
                           "seconds since the start; OPEN names the device opened, "
                           "SET its line settings, TX/RX the bytes");
  }

  RunWatch watch;
  StopRequest stop;
  stop.Install(
      [&] {
        console.Tell("plcburn: stopping at the next exchange (Ctrl-C again ends at once)");
        if (transcript) transcript->Event("STOP", "requested by a signal");
      },
      [&] {
        // The worker may be anywhere: put the port back as it was before we go.
        RestoreOpenTtys();
        const std::string text = InterruptionMessage(watch.eraseBegun.load());
        console.Result(text);
        if (transcript)
          transcript->Footer(text + " (ended at once)", static_cast<int>(ExitStatus::Interrupted));
      },
      static_cast<int>(ExitStatus::Interrupted));

  console.Say("Model: " + identity.model);
  console.Say("Image: " + Describe(identity));
  console.Say("Link:  " + LinkDescription(usb, port));

  ProgressDisplay display(console, watch, transcript.get());
  CliLinks links(port, stop, watch, display, console, transcript.get());
  TerminalOperator terminal(console, display, links, stop, transcript.get(),
                            {options.yes, ::isatty(STDIN_FILENO) != 0, STDIN_FILENO});

  paramStruct.ui = &terminal;
  paramStruct.links = &links;
  paramStruct.image = &image;
  display.Start();
  StartBurn(&paramStruct);
  display.Stop();

  ExitStatus status = ExitStatus::UnknownEnd;
  std::string final = terminal.finalShown();
  if (terminal.hasFinalMessage()) {
    status = ExitStatusForMessage(terminal.finalText().c_str(), terminal.finalCaption().c_str());
  } else if (stop.requested()) {
    status = ExitStatus::Interrupted;
    final = InterruptionMessage(watch.eraseBegun.load());
    console.Result(final);
  }
  if (transcript) transcript->Footer(final, static_cast<int>(status));
  stop.Uninstall();
  return static_cast<int>(status);
}
