#pragma once
// plcburn --check: the core's check report as the person reads it (the facts
// on standard error, the verdict as the final message), as the "check" event
// of --json and as transcript records; and the exit status the update would
// have ended with.

#include <string>
#include <vector>

#include "cli/links/cli_links.h"
#include "cli/output/console.h"
#include "cli/output/transcript.h"
#include "cli/run/exit_status.h"
#include "cli/run/json_events.h"
#include "update/check_pass.h"

// "PLC: the running firmware answers, not in RUN mode", "Identifier: ...", ...
std::vector<std::string> CheckFactLines(const CheckReport& report);

// "would update", or the message the update would end with, exactly as the
// update shows it (a port that did not open named whole, from `links`).
std::string CheckVerdictText(const CheckReport& report, const CliLinks& links);

// The members of the "check" event: each fact, flat, and the verdict.
std::string CheckJsonMembers(const CheckReport& report, const std::string& verdict);

ExitStatus CheckExitStatus(const CheckReport& report);

// Shows the report everywhere it goes (`transcript` and `events` may be null)
// and returns the exit status.
int RenderCheck(const CheckReport& report, const CliLinks& links, Console& console,
                Transcript* transcript, JsonEvents* events);
