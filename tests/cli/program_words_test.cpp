// The words the person reads name the program as it is called here (plcburn on
// Linux, plcburn-cli on Windows, where "plcburn" in PlcBurn.exe's folder starts
// the window) and the ways this system has to stop a run.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "cli/options.h"
#include "cli/os/program_name.h"
#include "cli/os/stop_request.h"
#include "cli/run/exit_status.h"
#include "cli/run/interruption_report.h"

namespace {

TEST(ProgramWords, EveryTextNamesThisProgramAndItsStopWays) {
  const std::string texts[] = {
      UsageText(kProgramName),      InterruptionMessage(false), InterruptionMessage(true),
      StopRequest::HelpParagraph(), ExitStatusHelp(),
  };
  const std::regex word("plcburn[A-Za-z0-9_-]*");
  for (const std::string& text : texts) {
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word);
         it != std::sregex_iterator(); ++it) {
      EXPECT_EQ(it->str(), kProgramName) << text;
    }
  }
  const std::string help = UsageText(kProgramName);
  EXPECT_NE(help.find(std::string("130  interrupted by ") + StopRequest::StopWays()),
            std::string::npos)
      << help;
#ifdef _WIN32
  EXPECT_EQ(help.find("SIGTERM"), std::string::npos) << help;
  EXPECT_NE(help.find("Ctrl-Break"), std::string::npos) << help;
#endif
}

}  // namespace
