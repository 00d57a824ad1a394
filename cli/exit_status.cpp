/*
 * Turns the worker's final message and its caption into the process exit status by trying a fixed
 * list of text rules in order. Each rule is an exact, prefix or substring match. A success text
 * counts only when the caption is not the error caption. A null text or caption, or a text no rule
 * matches, gives UnknownEnd. ExitStatusHelp describes the same statuses in words, so it must
 * follow any change to the rules.
 */
#include "cli/exit_status.h"

#include <cstring>

#include "cli/program_name.h"
#include "cli/stop_request.h"
#include "update/messages.h"

namespace {

enum class Match { Exact, Prefix, Contains };

// One row of kRules: how to compare, the text to compare against, and the status it yields.
struct Rule {
  Match match;
  const char* text;
  ExitStatus status;
};

// First rule that matches wins. Texts are the worker's own.
constexpr Rule kRules[] = {
    {Match::Exact, msg::kSuccessReplug, ExitStatus::Success},
    {Match::Exact, msg::kSuccess, ExitStatus::Success},

    {Match::Prefix, "The file size EXCEEDS the MAXIMUM size", ExitStatus::ImageRefused},
    {Match::Exact, msg::kImageBelowSectorMinimum, ExitStatus::ImageRefused},
    {Match::Exact, msg::kImageMissing, ExitStatus::ImageRefused},
    {Match::Exact, msg::kImageEmpty, ExitStatus::ImageRefused},

    {Match::Prefix, "CANNOT open ", ExitStatus::LinkNotOpened},

    {Match::Exact, msg::kPlcTypeWrong, ExitStatus::PlcRefused},
    {Match::Exact, "PLC in RUN MODE", ExitStatus::PlcRefused},
    {Match::Prefix, "NO RESPONSE @ State ", ExitStatus::PlcRefused},
    {Match::Prefix, "UNKNOWN ERROR CODE @ State ", ExitStatus::PlcRefused},
    {Match::Prefix, "UNKNOWN MESSAGE", ExitStatus::PlcRefused},
    {Match::Prefix, "Check PLC, ", ExitStatus::PlcRefused},
    {Match::Contains, " CAN NOT downgrade to ", ExitStatus::PlcRefused},
    {Match::Contains, " CAN NOT upgrade to ", ExitStatus::PlcRefused},
    {Match::Prefix, "The bootloader version is ", ExitStatus::PlcRefused},

    {Match::Exact, msg::kNoVersionReply, ExitStatus::BootloaderSilent},
    {Match::Exact, msg::kNoEraseReply, ExitStatus::BootloaderSilent},
    {Match::Exact, msg::kNoUpdateReply, ExitStatus::BootloaderSilent},

    {Match::Exact, msg::kUpdateFailed, ExitStatus::TransferFailed},
    {Match::Exact, msg::kFlashWriteError, ExitStatus::FlashWriteError},
    {Match::Exact, msg::kNoBootloader, ExitStatus::NoBootloader},
};

// Prefix compares only the first strlen(rule.text) bytes, so "CANNOT open COM3 Port!!!" matches
// "CANNOT open ". Contains matches anywhere, for texts where other words come before the fixed
// part.
bool Matches(const Rule& rule, const char* text) {
  switch (rule.match) {
    case Match::Exact:
      return std::strcmp(text, rule.text) == 0;
    case Match::Prefix:
      return std::strncmp(text, rule.text, std::strlen(rule.text)) == 0;
    case Match::Contains:
      return std::strstr(text, rule.text) != nullptr;
  }
  // Reached only for a Match value outside the three cases.
  return false;
}

}  // namespace

ExitStatus ExitStatusForMessage(const char* text, const char* caption) {
  if (text == nullptr || caption == nullptr) return ExitStatus::UnknownEnd;
  for (const Rule& rule : kRules) {
    // The first matching rule decides, so where texts overlap the more specific rule must stand
    // above the broader one.
    if (!Matches(rule, text)) continue;
    // A success text under the error caption is no success.
    if (rule.status == ExitStatus::Success && std::strcmp(caption, msg::kCaptionError) == 0) {
      return ExitStatus::UnknownEnd;
    }
    return rule.status;
  }
  return ExitStatus::UnknownEnd;
}

// Statuses 2 and 130 are described here, but no rule in kRules yields them. The program name and
// the stop ways are spliced in so the text matches the running program.
std::string ExitStatusHelp() {
  const std::string program = kProgramName;
  return "  0  the update succeeded\n"
         "  1  the run ended with a message " + program + " does not know\n"
         "  2  bad command line: unknown option, no single default port, a port named\n"
         "     twice or the terminal " + program + " runs on, a transcript path that is\n"
         "     the image, a FIFO, a device or not a regular file, an --image file that\n"
         "     is a directory, cannot be read or names no PLC model; nothing sent\n"
         "  3  the image was refused (too large, too small, empty, or the built-in\n"
         "     image missing); nothing sent\n"
         "  4  the link could not be opened (\"CANNOT open ... Port!!!\"); nothing sent\n"
         "  5  the PLC was refused before erasing: no answer, RUN mode, wrong type,\n"
         "     wrong variant or bootloader version\n"
         "  6  the bootloader did not answer the version read, the erase or UPDATE\n"
         "  7  the transfer failed (\"Firmware update is FAILED\")\n"
         "  8  flash write error reported by the PLC\n"
         "  9  the PLC never restarted into its bootloader (\"PLC DOES NOT enter the\n"
         "     bootloader, ...\"); nothing erased\n"
         "130  interrupted by " + StopRequest::StopWays() + "; the final\n"
         "     message says what state the PLC was left in\n";
}
