/*
 * Maps each Outcome the worker ends with to a process exit status, and builds the --help table of
 * those statuses. The switch has no default, so Prompt and any value not listed reach the
 * UnknownEnd return.
 */
#include "cli/run/exit_status.h"

#include "cli/os/program_name.h"
#include "cli/os/stop_request.h"

ExitStatus ExitStatusFor(Outcome outcome) {
  switch (outcome) {
    case Outcome::Success:
      return ExitStatus::Success;
    case Outcome::ImageMissing:
    case Outcome::ImageTooLarge:
    case Outcome::ImageTooSmall:
    case Outcome::ImageEmpty:
      // All four image outcomes share one status.
      return ExitStatus::ImageRefused;
    case Outcome::LinkNotOpened:
      return ExitStatus::LinkNotOpened;
    case Outcome::HandshakeFailed:
    case Outcome::RunMode:
    case Outcome::PlcTypeWrong:
    case Outcome::IdCheckFailed:
    case Outcome::VariantRefused:
    case Outcome::BootloaderVersionRefused:
    case Outcome::RestartRequestFailed:
      // Every refusal found before erasing shares one status, including a failed request to
      // restart into the bootloader.
      return ExitStatus::PlcRefused;
    case Outcome::BootloaderSilent:
      return ExitStatus::BootloaderSilent;
    case Outcome::TransferFailed:
      return ExitStatus::TransferFailed;
    case Outcome::FlashWriteError:
      return ExitStatus::FlashWriteError;
    case Outcome::NoBootloader:
      return ExitStatus::NoBootloader;
    case Outcome::Prompt:
      break;  // a prompt ends nothing
  }
  // This return is reached by Prompt and by any value the switch does not list; the help table
  // gives it as status 1.
  return ExitStatus::UnknownEnd;
}

std::string ExitStatusHelp() {
  // The program name and the stop ways are filled in at run time. The numbers in the text are
  // written out by hand and must be kept in step with ExitStatus and ExitStatusFor.
  const std::string program = kProgramName;
  return "  0  the update succeeded\n"
         "  1  the run ended with no final message\n"
         "  2  bad command line: unknown option, no single default port, a port named\n"
         "     twice or the terminal " + program + " runs on, a transcript path that is\n"
         "     the image, a FIFO, a device or not a regular file, an --image file that\n"
         "     is a directory, cannot be read or names no PLC model, an image refused\n"
         "     by --expect-sha256 or --model; nothing sent\n"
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
