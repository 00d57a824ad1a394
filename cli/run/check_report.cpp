/*
 * Presents the core's CheckReport in three forms: fact lines for the console and transcript, a
 * flat string of JSON members for the "check" event, and a verdict with its exit status.
 * RenderCheck computes the status and verdict first. It then emits the facts, the JSON event, the
 * verdict, any reasons the port did not open, the transcript footer, and the final and exit events
 * in that order, and returns the status. When the link did not open, the failure kept in CliLinks
 * replaces the report's own verdict.
 */
#include "cli/run/check_report.h"

#include <cstdio>

#include "catalogue/catalogue.h"
#include "catalogue/model_traits.h"
#include "catalogue/shared_state.h"
#include "cli/run/open_failure_text.h"
#include "cli/text/json_text.h"
#include "cli/text/safe_text.h"

namespace {

std::string Hex4(unsigned value) {
  char text[8];
  // Only the low 16 bits are printed, so the text always shows four hex digits after "0x".
  std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFFu);
  return text;
}

// 0x12 is V1.2: high nibble major, low nibble minor.
std::string VersionText(uint8_t version) {
  char text[8];
  // Each nibble prints as one hex digit, so 0x1A reads V1.A.
  std::snprintf(text, sizeof text, "V%X.%X", version >> 4, version & 0x0F);
  return text;
}

// The catalogue models that report `id`; a COM bootloader reports it without bit 15.
std::string ModelsWithId(uint16_t id, bool bootloader) {
  std::string names;
  for (int row = 0; row < kModelCount; ++row) {
    // Only non-USB rows have the bit cleared; USB rows are compared with their full catalogue id.
    const bool comBoot = bootloader && !IsUsbModel(plcList[row]);
    const uint16_t reported = comBoot ? static_cast<uint16_t>(plcID[row] & 0x7FFF) : plcID[row];
    if (reported != id) continue;
    if (!names.empty()) names += ", ";
    names += plcList[row];
  }
  // Lists every matching row, separated by commas.
  return names.empty() ? "no catalogue model" : names;
}

bool IdentifierAsked(const CheckReport& r) {
  // The identifier was read in these two modes only.
  return r.mode == PlcMode::Firmware || r.mode == PlcMode::Bootloader;
}

std::string ModeText(const CheckReport& r) {
  switch (r.mode) {
    case PlcMode::NotAsked:
      // When the link never opened, the fact adds that nothing was sent.
      return r.linkOpened ? "not asked" : "not asked: nothing was sent";
    case PlcMode::NoAnswer:
      return "no answer to the handshake";
    case PlcMode::Refused:
      // The runMode flag separates a refusal because of RUN mode from any other refusal of the
      // handshake.
      return r.runMode ? "the running firmware answers: in RUN mode"
                       : "the running firmware refuses the handshake";
    case PlcMode::Firmware:
      return "the running firmware answers, not in RUN mode";
    case PlcMode::Bootloader:
      return "the bootloader answers (an update was interrupted, or it waits for one)";
  }
  // Reached only if the mode holds a value the switch does not list.
  return "";
}

std::string IdentifierText(const CheckReport& r) {
  const ReportedId& id = r.checks.id;
  if (!id.reported) return "no answer";
  // Passing the bootloader flag lets a COM bootloader's id match its catalogue row with bit 15
  // cleared.
  const std::string models = ModelsWithId(id.id, r.mode == PlcMode::Bootloader);
  return Hex4(id.id) + " (" + models + "): " +
         (r.checks.idAccepted ? "the image's model " : "not the image's model ") +
         SelectedModelName();
}

std::string RegisterText(const CheckReport& r, int i) {
  const RegisterReading& reading = r.checks.variant.readings[i];
  std::string text = std::string(RegisterName(reading.reg)) + " = ";
  // registerAnswered is indexed in step with readings. An unanswered register names no value but
  // keeps its meaning text.
  if (!r.registerAnswered[i]) text += "no answer, read as 0";
  else text += std::to_string(reading.value) + " (" + Hex4(reading.value) + ")";
  return text + ": " + reading.meaning;
}

std::string RegistersText(const CheckReport& r) {
  const VariantVerdict& v = r.checks.variant;
  std::string text;
  for (int i = 0; i < v.readingCount; ++i) {
    if (i > 0) text += "; ";
    text += RegisterText(r, i);
  }
  // A null plcVariant adds nothing.
  if (v.plcVariant != nullptr) text += std::string("; the PLC is ") + v.plcVariant;
  return text;
}

std::string BootloaderVersionText(const CheckReport& r) {
  if (!r.checks.versionAsked) return "";
  if (!r.versionAnswered) {
    // Only when the PLC sits in its bootloader is a missing answer left as plain "no answer";
    // otherwise the text notes that it was taken as 0.
    return r.mode == PlcMode::Bootloader ? "no answer" : "no answer, read as 0 (unknown)";
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", r.checks.version);
  return VersionText(r.checks.version) + " (" + hex + ")";
}

std::string Bool(bool value) { return value ? "true" : "false"; }

}  // namespace

std::vector<std::string> CheckFactLines(const CheckReport& r) {
  // The mode line always comes first. The other lines appear only when their data was gathered.
  std::vector<std::string> lines = {"PLC:   " + ModeText(r)};
  if (IdentifierAsked(r)) lines.push_back("Identifier: " + IdentifierText(r));
  if (r.checks.variant.readingCount > 0) lines.push_back("Registers: " + RegistersText(r));
  if (r.checks.versionAsked) lines.push_back("Bootloader version: " + BootloaderVersionText(r));
  return lines;
}

std::string CheckVerdictText(const CheckReport& r, const CliLinks& links) {
  // "would update" takes precedence over every outcome.
  if (r.wouldUpdate) return "would update";
  // A link that never opened is described from the last open failure kept by links, as the update
  // itself would show it.
  if (r.outcome == Outcome::LinkNotOpened && links.lastFailure().failed) {
    return OpenFailureMessage(links.lastFailure());
  }
  return r.Verdict();
}

ExitStatus CheckExitStatus(const CheckReport& r) {
  // An interruption outranks even a check that would update.
  if (r.interrupted) return ExitStatus::Interrupted;
  // A check that would update exits with Success whatever outcome it recorded.
  return r.wouldUpdate ? ExitStatus::Success : ExitStatusFor(r.outcome);
}

std::string CheckJsonMembers(const CheckReport& r, const std::string& verdict) {
  std::string m = JsonMember("model", JsonQuoted(SelectedModelName())) +
                  JsonMember("link_opened", Bool(r.linkOpened)) +
                  JsonMember("mode", JsonQuoted(PlcModeName(r.mode))) +
                  JsonMember("run_mode", Bool(r.runMode));
  const ReportedId& id = r.checks.id;
  // Values that were not reported are JSON null, so a reader can tell them apart from empty text.
  m += JsonMember("identifier", id.reported ? JsonQuoted(Hex4(id.id)) : "null");
  m += JsonMember("identifier_models",
              id.reported ? JsonQuoted(ModelsWithId(id.id, r.mode == PlcMode::Bootloader)) : "null");
  m += JsonMember("identifier_matches", Bool(r.checks.idAccepted));
  const VariantVerdict& v = r.checks.variant;
  for (int i = 0; i < v.readingCount; ++i) {
    std::string name = RegisterName(v.readings[i].reg);
    // Only upper-case D is lowered, so "D1386" gives the keys "d1386" and "d1386_meaning".
    for (char& c : name) c = c == 'D' ? 'd' : c;
    m += JsonMember(name.c_str(), r.registerAnswered[i] ? std::to_string(v.readings[i].value) : "null");
    m += JsonMember((name + "_meaning").c_str(), JsonQuoted(v.readings[i].meaning));
  }
  m += JsonMember("variant", v.plcVariant != nullptr ? JsonQuoted(v.plcVariant) : "null");
  m += JsonMember("bootloader_version", r.checks.versionAsked && r.versionAnswered
                                        ? JsonQuoted(VersionText(r.checks.version))
                                        : "null");
  m += JsonMember("would_update", Bool(r.wouldUpdate));
  m += JsonMember("verdict", JsonQuoted(verdict));
  // Like the exit status, this reports success for a check that would update, whatever outcome was
  // recorded.
  m += JsonMember("outcome", JsonQuoted(r.wouldUpdate ? "success" : OutcomeName(r.outcome)));
  return m;
}

int RenderCheck(const CheckReport& r, const CliLinks& links, Console& console,
                Transcript* transcript, JsonEvents* events) {
  // Status and verdict are computed once, so the console, the transcript and the events all carry
  // the same text.
  const ExitStatus status = CheckExitStatus(r);
  const std::string verdict = CheckVerdictText(r, links);
  for (const std::string& line : CheckFactLines(r)) {
    console.Say(line);
    if (transcript) transcript->Event("CHECK", line);
  }
  if (events) events->Check(CheckJsonMembers(r, verdict));
  // Follows the same precedence as CheckExitStatus: interrupted first, then would update, then the
  // recorded outcome.
  const char* outcome = r.interrupted ? "interrupted"
                        : r.wouldUpdate ? "success"
                                        : OutcomeName(r.outcome);
  if (r.interrupted) {
    console.Result("INTERRUPTED: the check was stopped; nothing was erased");
  } else {
    console.Result("Verdict: " + verdict);
  }
  // The open-failure reasons follow the verdict, on the console through Tell and in the transcript
  // as REASON records.
  if (r.outcome == Outcome::LinkNotOpened && links.lastFailure().failed) {
    for (const std::string& line : OpenFailureReason(links.lastFailure())) {
      if (transcript) transcript->Event("REASON", line);
      console.Tell(line);
    }
  }
  if (transcript) transcript->Footer("Verdict: " + verdict, static_cast<int>(status));
  if (events) {
    // The final event's caption is empty only for a check that would update. An interrupted check
    // sends "INTERRUPTED" in place of its verdict text.
    events->Final(r.interrupted ? "INTERRUPTED" : verdict, r.wouldUpdate ? "" : "ERROR", outcome);
    events->Exit(static_cast<int>(status));
  }
  return static_cast<int>(status);
}
