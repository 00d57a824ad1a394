// plcburn: the command-line burner, for Linux and Windows consoles. One
// update of the built-in image (or the --image file) for the preset model,
// through the same worker as the window.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/model_traits.h"
#include "catalogue/shared_state.h"
#include "cli/image/image_file.h"
#include "cli/image/image_guards.h"
#include "cli/image/image_identity.h"
#include "cli/links/cli_links.h"
#include "cli/options.h"
#include "cli/os/process_env.h"
#include "cli/os/program_name.h"
#include "cli/os/stop_request.h"
#include "cli/output/console.h"
#include "cli/output/transcript.h"
#include "cli/parallel/several_ports.h"
#include "cli/ports/local_ports.h"
#include "cli/ports/refused_ports.h"
#include "cli/run/check_report.h"
#include "cli/run/exit_status.h"
#include "cli/run/interruption_report.h"
#include "cli/run/json_events.h"
#include "cli/run/progress_display.h"
#include "cli/run/run_reports.h"
#include "cli/run/terminal_operator.h"
#include "cli/text/safe_text.h"
#include "link/usb_match.h"
#include "update/check_pass.h"
#include "update/native_image.h"
#include "update/preset.h"
#include "update/worker.h"

#ifndef PLCBURN_VERSION
// Used in --version, in the JSON start event and in the transcript header when the build names no
// version.
#define PLCBURN_VERSION "unknown"
#endif

namespace {

// Every refusal goes to standard error, prefixed with the program's name, and ends with the usage
// status.
int Refuse(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", kProgramName, why.c_str());
  return static_cast<int>(ExitStatus::Usage);
}

int RunPorts(const CliOptions& options, const std::vector<std::string>& ports) {
  // Only --all can lead here with an empty list, since more than one --port means at least two
  // ports.
  if (ports.empty()) {
    std::fprintf(stderr, "%s: --all: --list-ports finds no PLC for this model\n", kProgramName);
    return static_cast<int>(ExitStatus::Usage);
  }
  SeveralPorts plan;
  // Each port is served by running this program again, with the options that matter passed to
  // every child.
  plan.program = SelfPath();
  plan.ports = ports;
  if (!options.image.empty()) {
    // Made absolute, so the path does not depend on the directory a child runs in.
    plan.commonArgs = {"--image", std::filesystem::absolute(options.image).string()};
  }
  if (options.yes) plan.commonArgs.push_back("--yes");
  if (options.check) plan.commonArgs.push_back("--check");
  // Checked here already; the children check again what they read.
  if (!options.expectSha256.empty()) {
    plan.commonArgs.insert(plan.commonArgs.end(), {"--expect-sha256", options.expectSha256});
  }
  if (!options.model.empty()) plan.commonArgs.insert(plan.commonArgs.end(), {"--model", options.model});
  plan.check = options.check;
  plan.transcript = options.transcript;
  plan.yes = options.yes;
  plan.jsonOut = options.json;
  return RunSeveralPorts(plan);
}

}  // namespace

int main(int argc, char** argv) {
  IgnoreBrokenPipes();
  const CliOptions options = ParseOptions(argc, argv);
  if (!options.error.empty()) {
    return Refuse(options.error + "\nTry '" + kProgramName + " --help'.");
  }

  // --quiet wins over --verbose when both are given.
  const Verbosity verbosity = options.quiet     ? Verbosity::Quiet
                              : options.verbose ? Verbosity::Verbose
                                                : Verbosity::Normal;
  // Under --json standard output carries the events alone; the final message
  // goes to the person with the rest.
  const bool personIsTerminal = StreamIsTerminal(stderr);
  // Under --json the person's stream is stderr, otherwise stdout; its terminal flag follows
  // whichever stream that is.
  Console console(stderr, personIsTerminal, options.json ? stderr : stdout,
                  options.json ? personIsTerminal : StreamIsTerminal(stdout), verbosity);
  // Help and the port list come before the image is opened, so a bad --image does not stop them.
  if (options.help) {
    std::fputs(UsageText(kProgramName).c_str(), stdout);
    return 0;
  }
  if (options.listPorts) {
    for (const std::string& line : PortListLines()) console.Result(line);
    return 0;
  }

  // A file given with --image takes the place of the built-in image for the rest of the run.
  std::unique_ptr<ImageFile> imageFile;
  if (!options.image.empty()) {
    std::string error;
    imageFile = ImageFile::Open(options.image, &error);
    if (!imageFile) return Refuse(error);
  }
  BuiltInImage& image = imageFile ? static_cast<BuiltInImage&>(*imageFile) : NativeBuiltInImage();
  // The model is preset from the image's file name, and every later use reads it back through
  // SelectedModelName.
  PresetModelFromImageName(image.FileName(), nullptr);
  const char* model = SelectedModelName();
  const bool usb = IsUsbModel(model);
  // An --image file already holds its size and digest from Open; only the built-in image is loaded
  // and hashed here.
  const ImageIdentity identity =
      imageFile ? imageFile->Identity(model) : IdentifyImage(image, model);
  // --version reports once the image and model are known, before any guard or port is checked.
  if (options.version) {
    console.Result(std::string(kProgramName) + " " + PLCBURN_VERSION);
    console.Result("Model: " + identity.model);
    console.Result("Image: " + Describe(identity));
    console.Result(usb ? std::string("Link:  USB (vendor ") + kPlcUsbVendor + ", product " +
                             kPlcUsbProduct + "), replug prompt"
                       : "Link:  COM port");
    return 0;
  }
  // The image's guards come before any port is looked at: nothing is sent.
  for (const std::string& refused :
       {Sha256Refusal(options.expectSha256, identity), ModelRefusal(options.model, identity)}) {
    // The first failing guard is reported, so a wrong digest is told before a wrong model.
    if (!refused.empty()) return Refuse(refused);
  }
  if (const std::string refused = RefusedPorts(options.ports); !refused.empty()) {
    return Refuse(refused);
  }
  // With --all or several ports, child processes take over the run and this process opens no link
  // itself.
  if (options.all || options.ports.size() > 1) {
    return RunPorts(options, options.all ? AllPlcPorts(usb) : options.ports);
  }

  std::string port = options.port;
  // A COM model without --port falls back on a default port; a USB model keeps the port empty for
  // discovery.
  if (port.empty() && !usb) {
    std::string why;
    port = DefaultComPort(why);
    if (port.empty()) return Refuse(why);
  }
  selectedComPort.Set(PortDisplayName(port).c_str());

  std::unique_ptr<JsonEvents> events;
  if (options.json) {
    // Events name the port "USB" when discovery will choose the device.
    events = std::make_unique<JsonEvents>(stdout, port.empty() ? std::string("USB") : port);
    events->Start(PLCBURN_VERSION, model, identity, UsbSerialFor(usb, port));
  }

  std::unique_ptr<Transcript> transcript;
  if (!options.transcript.empty()) {
    std::string why;
    // The header lines are written before the run starts, so every TX and RX line follows them.
    transcript.reset(Transcript::Open(options.transcript, options.image, why));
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

  StopRequest stop;
  ProgressDisplay display(console, transcript.get());
  CliRunListener listener(stop, display, console, transcript.get(), events.get());
  // The first action only announces the stop, which the links then honour at their next exchange.
  // The second restores the ports and reports from the listener's last known state, with the
  // interrupted status.
  stop.Install(
      [&] {
        console.Tell(std::string(kProgramName) +
                     ": stopping at the next exchange (Ctrl-C again ends at once)");
        if (transcript) transcript->Event("STOP", "requested by a signal");
        if (events) events->StopRequested();
      },
      [&] {
        // The worker may be anywhere: put the port back as it was before we go.
        RestorePortsBeforeExit();
        // The state the core reported last: the run may have ended meanwhile.
        const std::string text = InterruptionMessage(listener.EraseBegun());
        console.ResultUnlessShown(text);
        if (transcript)
          transcript->Footer(text + " (ended at once)", static_cast<int>(ExitStatus::Interrupted));
      },
      static_cast<int>(ExitStatus::Interrupted));

  console.Say("Model: " + identity.model);
  console.Say("Image: " + Describe(identity));
  console.Say("Link:  " + PrintableName(LinkDescription(usb, port)));

  // The links and the operator share the stop request, so a stop cuts reads short and the run ends
  // as interrupted.
  CliLinks links(port, stop, console, transcript.get());
  TerminalOperator terminal(console, display, links, stop, transcript.get(),
                            {options.yes, StdinAnswersPrompts(), 0}, &listener);

  // --check runs its own pass over the same links and image instead of a burn, and returns before
  // the worker's parameters are set.
  if (options.check) {
    const int status = RenderCheck(RunCheck(links, &image, &listener), links, console,
                                   transcript.get(), events.get());
    stop.Uninstall();
    return status;
  }

  // The answer kind told after each prompt: --yes first, then whether standard input can answer.
  const char* answer = options.yes ? "yes-option" : StdinAnswersPrompts() ? "enter" : "no-terminal";
  std::unique_ptr<EventingOperator> eventing;
  if (events) eventing = std::make_unique<EventingOperator>(terminal, *events, answer);

  // The worker takes its operator, links and image from paramStruct, so all three are set before
  // StartBurn.
  paramStruct.ui = eventing ? static_cast<Operator*>(eventing.get()) : &terminal;
  paramStruct.links = &links;
  paramStruct.image = &image;
  display.Start();
  if (events) events->RunStarting();
  StartBurn(&paramStruct);
  display.Stop();
  const std::string lostLine = listener.LinkLostLine();
  // Told only when the listener recorded a lost link.
  if (!lostLine.empty()) console.Tell(lostLine);

  // The kind of end comes from the core: its final message's outcome, or the
  // stop it reported.
  ExitStatus status = ExitStatus::UnknownEnd;
  // Starts as what the terminal last showed, and is replaced below when the run was interrupted.
  std::string final = terminal.finalShown();
  const char* outcome = "unknown";
  // An interruption outranks any final message: a stop during the erase gives the interrupted
  // status and the incomplete-image message.
  if (terminal.interrupted()) {
    status = ExitStatus::Interrupted;
    final = InterruptionMessage(terminal.eraseBegun());
    outcome = "interrupted";
    console.ResultUnlessShown(final);
  } else if (terminal.hasFinalMessage()) {
    status = ExitStatusFor(terminal.finalOutcome());
    outcome = OutcomeName(terminal.finalOutcome());
  }
  if (transcript) transcript->Footer(final, static_cast<int>(status));
  stop.Uninstall();
  if (events) {
    if (terminal.interrupted()) {
      // An interrupted run's final event has the interruption message as its text and no caption.
      events->Final(final, "", outcome);
    } else if (terminal.hasFinalMessage()) {
      events->Final(terminal.finalText(), terminal.finalCaption(), outcome);
    }
    // The exit event is told last, with the same status the process returns.
    events->Exit(static_cast<int>(status));
  }
  return static_cast<int>(status);
}
