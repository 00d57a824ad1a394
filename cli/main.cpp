// plcburn: the Linux command-line burner. One update of the built-in image for
// the preset model, through the same worker as the window.

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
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
#include "cli/json_events.h"
#include "cli/options.h"
#include "cli/port_list.h"
#include "cli/progress_display.h"
#include "cli/several_ports.h"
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

// Every PLC --list-ports finds for the model: the USB PLCs' ttys, or the COM
// ports that plcburn may take by itself (never a console or its own terminal).
std::vector<std::string> AllPorts(bool usb) {
  if (!usb) return CandidatePorts(kSysfsRoot, kDevRoot, OwnTerminals());
  std::vector<std::string> ports;
  for (const auto& device : FindPlcUsbDevices(kSysfsRoot, kDevRoot)) {
    if (!device.ttys.empty()) ports.push_back(device.ttys.front());
  }
  return ports;
}

int RunPorts(const CliOptions& options, const std::vector<std::string>& ports) {
  if (ports.empty()) {
    std::fprintf(stderr, "plcburn: --all: --list-ports finds no PLC for this model\n");
    return static_cast<int>(ExitStatus::Usage);
  }
  SeveralPorts plan;
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  plan.program = n > 0 ? std::string(self, static_cast<size_t>(n)) : "plcburn";
  plan.ports = ports;
  if (!options.image.empty()) {
    plan.commonArgs = {"--image", std::filesystem::absolute(options.image).string()};
  }
  if (options.yes) plan.commonArgs.push_back("--yes");
  plan.transcript = options.transcript;
  plan.yes = options.yes;
  plan.jsonOut = options.json;
  return RunSeveralPorts(plan);
}

}  // namespace

int main(int argc, char** argv) {
  Console::IgnoreBrokenPipes();
  const CliOptions options = ParseOptions(argc, argv);
  if (!options.error.empty()) return Refuse(options.error + "\nTry 'plcburn --help'.");

  const Verbosity verbosity = options.quiet     ? Verbosity::Quiet
                              : options.verbose ? Verbosity::Verbose
                                                : Verbosity::Normal;
  // Under --json standard output carries the events alone; the final message
  // goes to the person with the rest.
  const bool personIsTerminal = ::isatty(STDERR_FILENO) != 0;
  Console console(stderr, personIsTerminal, options.json ? stderr : stdout,
                  options.json ? personIsTerminal : ::isatty(STDOUT_FILENO) != 0, verbosity);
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
  if (options.all || options.ports.size() > 1) {
    return RunPorts(options, options.all ? AllPorts(usb) : options.ports);
  }

  std::string port = options.port;
  if (port.empty() && !usb) {
    std::string why;
    port = ChooseDefaultPort(kSysfsRoot, kDevRoot, OwnTerminals(), why);
    if (port.empty()) return Refuse(why);
  }
  selectedComPort.Set(PortDisplayName(port).c_str());

  std::unique_ptr<JsonEvents> events;
  if (options.json) {
    events = std::make_unique<JsonEvents>(stdout, port.empty() ? std::string("USB") : port);
    events->Start(PLCBURN_VERSION, model, identity);
  }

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

  const char* answer = options.yes                   ? "yes-option"
                       : ::isatty(STDIN_FILENO) != 0 ? "enter"
                                                     : "no-terminal";
  std::unique_ptr<EventingOperator> eventing;
  if (events) eventing = std::make_unique<EventingOperator>(terminal, *events, answer);

  paramStruct.ui = eventing ? static_cast<Operator*>(eventing.get()) : &terminal;
  paramStruct.links = &links;
  paramStruct.image = &image;
  display.Start();
  if (events) events->StartWatching();
  StartBurn(&paramStruct);
  if (events) events->StopWatching();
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
  if (events) {
    if (terminal.hasFinalMessage()) {
      events->Final(terminal.finalText().c_str(), terminal.finalCaption().c_str());
    } else if (!final.empty()) {
      events->Final(final.c_str(), "");
    }
    events->Exit(static_cast<int>(status));
  }
  return static_cast<int>(status);
}
