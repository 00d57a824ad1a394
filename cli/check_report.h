#pragma once
// plcburn --check: the core's check report as the person reads it (the facts
// on standard error, the verdict as the final message), as the "check" event
// of --json and as transcript records; and the exit status the update would
// have ended with.

#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/json_events.h"
#include "cli/transcript.h"
#include "update/check_pass.h"

// "PLC: the running firmware answers, not in RUN mode", "Identifier: ...", ...
std::vector<std::string> CheckFactLines(const CheckReport& report);

// "would update", or the message the update would end with, exactly.
std::string CheckVerdictText(const CheckReport& report);

// The members of the "check" event: each fact, flat.
std::string CheckJsonMembers(const CheckReport& report);

ExitStatus CheckExitStatus(const CheckReport& report);

// Shows the report everywhere it goes (`transcript` and `events` may be null)
// and returns the exit status.
int RenderCheck(const CheckReport& report, Console& console, Transcript* transcript,
                JsonEvents* events);
