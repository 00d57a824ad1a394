#pragma once
// plcburn's exit status: one number for each kind of end, chosen from the
// kind the worker gives with its final message. The table is in
// exit_status.cpp; the README lists it.

#include "update/outcome.h"

#include <string>

enum class ExitStatus : int {
  Success = 0,            // "Firmware update is SUCCESSFUL..."
  UnknownEnd = 1,         // the run ended with no final message
  Usage = 2,              // bad command line, or an --image file that cannot serve
  ImageRefused = 3,       // image too large, too small, empty or missing; nothing sent
  LinkNotOpened = 4,      // "CANNOT open ... Port!!!"; nothing sent
  PlcRefused = 5,         // stage 1 (and the checks of stage 2) refused: no answer, RUN mode,
                          // wrong type, variant or bootloader version; nothing erased
  BootloaderSilent = 6,   // stage 2: no answer to the version read, the erase or "UPDATE"
  TransferFailed = 7,     // "Firmware update is FAILED"
  FlashWriteError = 8,    // "Flash write error, ..."
  NoBootloader = 9,       // the PLC never restarted into its bootloader; nothing erased
  Interrupted = 130,      // Ctrl-C, SIGTERM or SIGHUP ended the run; 128 + SIGINT, as shells report it
};

// The status of a run that ended with a message of this kind.
ExitStatus ExitStatusFor(Outcome outcome);

// One line per status for --help: "  0  the update succeeded".
std::string ExitStatusHelp();
