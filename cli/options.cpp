/*
 * Parses plcburn's command line into a CliOptions and builds the --help text. ParseOptions walks
 * argv once, trying each value-taking option through TakeValue before the plain flags. The first
 * problem stops the walk and is kept in the options' error field, not thrown, and the cross-checks
 * after the walk run only while no error is set. UsageText joins fixed text with the port help,
 * the stop-request paragraph and the exit status list that other modules supply.
 */
#include "cli/options.h"

#include <cstring>

#include "cli/os/stop_request.h"
#include "cli/ports/local_ports.h"
#include "cli/run/exit_status.h"
#include "cli/text/safe_text.h"

namespace {

// "--name VALUE" or "--name=VALUE"; advances `i` past a separate value.
bool TakeValue(const char* name, int argc, const char* const* argv, int& i, std::string& out,
               std::string& error) {
  const char* arg = argv[i];
  const size_t n = std::strlen(name);
  // The name is matched as a prefix, and the test of arg[n] below turns away longer words such as
  // "--portal". Example: for "--port=/dev/ttyUSB0", n is 6, arg[6] is '=' and out becomes
  // "/dev/ttyUSB0".
  if (std::strncmp(arg, name, n) != 0) return false;
  if (arg[n] == '=') {
    out = arg + n + 1;
  } else if (arg[n] == '\0') {
    // With the name as the last argument there is no value: the error is set and true is returned,
    // so the caller does not report the name as an unknown argument.
    if (i + 1 >= argc) {
      error = std::string(name) + " needs a value";
      return true;
    }
    // The next argument is taken as the value whatever it looks like, so "--port --all" makes the
    // port "--all".
    out = argv[++i];
  } else {
    return false;
  }
  // An empty value, as in "--image=", is an error as well; a message already set is kept.
  if (out.empty() && error.empty()) error = std::string(name) + " needs a value";
  return true;
}

}  // namespace

CliOptions ParseOptions(int argc, const char* const* argv) {
  CliOptions o;
  // Starts at 1 to skip the program's name; the loop ends at the first error, so only the first
  // problem is reported.
  for (int i = 1; i < argc && o.error.empty(); ++i) {
    const char* arg = argv[i];
    std::string port;
    // Every --port is kept in order in ports, while port holds only the first; a path given twice
    // appears twice in ports.
    if (TakeValue("--port", argc, argv, i, port, o.error)) {
      o.ports.push_back(port);
      if (o.port.empty()) o.port = port;
      continue;
    }
    // Given twice, a value option keeps the last value, since each match overwrites the field.
    if (TakeValue("--transcript", argc, argv, i, o.transcript, o.error)) continue;
    if (TakeValue("--image", argc, argv, i, o.image, o.error)) continue;
    if (TakeValue("--expect-sha256", argc, argv, i, o.expectSha256, o.error)) continue;
    if (TakeValue("--model", argc, argv, i, o.model, o.error)) continue;
    // Flags are compared whole, so "--check=1" falls through to the unknown-argument error.
    if (std::strcmp(arg, "--check") == 0) {
      o.check = true;
    } else if (std::strcmp(arg, "--list-ports") == 0) {
      o.listPorts = true;
    } else if (std::strcmp(arg, "--all") == 0) {
      o.all = true;
    } else if (std::strcmp(arg, "--json") == 0) {
      o.json = true;
    } else if (std::strcmp(arg, "--yes") == 0 || std::strcmp(arg, "-y") == 0) {
      o.yes = true;
    } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      o.help = true;
    } else if (std::strcmp(arg, "--version") == 0) {
      o.version = true;
    } else if (std::strcmp(arg, "--quiet") == 0 || std::strcmp(arg, "-q") == 0) {
      o.quiet = true;
    } else if (std::strcmp(arg, "--verbose") == 0 || std::strcmp(arg, "-v") == 0) {
      o.verbose = true;
    } else {
      o.error = std::string("unknown argument '") + PrintableName(arg) + "'";
    }
  }
  // These checks run after the walk, so the order of the options does not matter; each runs only
  // while no earlier error is set, which keeps the first message.
  if (o.error.empty() && o.quiet && o.verbose) o.error = "--quiet and --verbose exclude each other";
  if (o.error.empty() && o.all && !o.ports.empty()) o.error = "--all and --port exclude each other";
  // A SHA-256 digest is written as 64 hex digits, in either case. Example: a 63-digit value, or
  // one holding a 'g', is refused here.
  if (o.error.empty() && !o.expectSha256.empty() &&
      (o.expectSha256.size() != 64 ||
       o.expectSha256.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)) {
    o.error = "--expect-sha256 takes 64 hex digits, not '" + PrintableName(o.expectSha256) + "'";
  }
  return o;
}

// The second usage line is indented by strlen(program) + 8 spaces, the width of "Usage: ", the
// name and one space, so it lines up under the first option. Example: for "plcburn" that is 7 + 8
// = 15 spaces.
std::string UsageText(const char* program) {
  std::string text =
      std::string("Usage: ") + program +
      " [--port PATH]... [--all] [--image FILE] [--yes] [--json] [--transcript FILE]\n" +
      std::string(std::strlen(program) + 8, ' ') +
      "[--check] [--expect-sha256 HEX] [--model NAME] [--quiet | --verbose]\n" + "       " + program +
      " --list-ports | --help | --version\n" +
      R"(
Writes the firmware image built into this program, or the --image file, into
the PLC of the model that the image's file name presets, in one update: stage 1
with the running firmware, the reconnect prompt, stage 2 with the bootloader.
Prompts, progress and messages go to standard error; standard output carries
only the final message.

)" + std::string(PortHelp()) + R"(  --image FILE        write this image file instead of the built-in one; its
                      name presets the model as the built-in image's does
                      (the text before the first "_", e.g. RU7_v1.00.bin);
                      a symbolic link whose own name names no model takes
                      the model from its target's name
  --check             tell what the PLC is and whether the update would go
                      ahead, without erasing anything: the handshake, the
                      identifier, the variant registers and the bootloader
                      version, then the verdict ("would update" or the
                      message the update would end with); no restart
                      request, ERASE or UPDATE is sent. The exit status is
                      the one the update would end with (0: it would go
                      ahead). With several ports or --all: a table of the
                      PLCs (port, USB serial, identifier, variant,
                      bootloader version, verdict)
  --expect-sha256 HEX refuse the image (exit status 2, nothing sent) unless
                      its SHA-256 is HEX (64 hex digits)
  --model NAME        refuse the image (exit status 2, nothing sent) unless
                      its name presets the model NAME
  --port A --port B   several PLCs at once, one )" + program + R"( process each: a
                      live line per port, then a summary table; the exit status
                      is 0 only when every update succeeded, else the worst one;
                      each port's transcript is FILE.<port> (the README tells
                      how the port's path is written there)
  --all               every PLC that --list-ports finds for the model, at once
  --json              events on standard output, one JSON object a line
                      (start, phase, progress, retry, prompt, answered,
                      message, check, final, exit); the person's text goes
                      to stderr
  --list-ports        list the serial ports and the PLC's USB devices, each
                      with what --port takes, then exit
  --yes, -y           answer the replug and power-cycle prompts without waiting
                      (without a terminal on standard input they are taken as
                      answered anyway)
  --transcript FILE   write a transcript that diagnoses the run on its own:
                      header, every byte sent and received with timestamps,
                      every message and prompt, final message and exit status
                      (only a new file or a regular file is written: the image,
                      a FIFO or a device such as the port itself is refused)
  --quiet, -q         show only the prompts that wait and the final message
  --verbose, -v       also show every exchange in readable form
  --help, -h          show this text
  --version           show the version and the built-in image: model, file
                      name, size and SHA-256

)" + StopRequest::HelpParagraph() + R"(
Exit status:
)";
  // The exit status list follows the "Exit status:" heading that the raw text ends with.
  text += ExitStatusHelp();
  return text;
}
