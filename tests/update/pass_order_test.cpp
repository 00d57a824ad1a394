// The order of things around and within the passes, as one journal of link
// and operator calls: every pass opens with the five probes, and the reconnect
// after the stage-1 erase command is close, prompt, wait, open, in that order.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "link/forwarding_link.h"
#include "whole_update.h"

namespace {

using Journal = std::vector<std::string>;

const std::string kProbe = ":007F81";
const std::string kHandshake = ":006401590141";
const std::string kHandshakeAio = ":0064015B013F";

// "L2 :007F81": the link a write went to and what it carried, printable text
// without its CR LF, or the frame's length for a block.
std::string Describe(int linkNumber, const uint8_t* data, uint32_t count) {
  // Builds the journal entry for one write. Trailing CR and LF are stripped first, but a frame
  // with any byte outside printable ASCII becomes its full count, CR LF included. So a binary
  // block of 134 bytes on the first link reads "L1 <134 bytes>".
  std::string text(reinterpret_cast<const char*>(data), count);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (const char ch : text) {
    // Where char is signed, bytes of 0x80 and above are negative, so they fail the first
    // comparison and are still caught.
    if (ch < 0x20 || ch > 0x7E) {
      text = "<" + std::to_string(count) + " bytes>";
      break;
    }
  }
  return "L" + std::to_string(linkNumber) + " " + text;
}

// Journals each write before passing it on, so entries follow the order the update code issues
// them; the inner link's return value is passed back unchanged.
class JournalingLink final : public ForwardingLink {
 public:
  JournalingLink(Link* inner, int number, Journal& journal)
      : ForwardingLink(inner), number_(number), journal_(journal) {}
  uint32_t Write(const uint8_t* data, uint32_t count) override {
    journal_.push_back(Describe(number_, data, count));
    return inner()->Write(data, count);
  }
  int Number() const { return number_; }

 private:
  int number_;
  Journal& journal_;
};

// Close expects a link this provider returned, since it unwraps it with a static_cast to read its
// number and reach the inner link.
class JournalingLinks final : public LinkProvider {
 public:
  JournalingLinks(LinkProvider& inner, Journal& journal) : inner_(inner), journal_(journal) {}
  Link* OpenCom(const char* portName) override { return Wrap(inner_.OpenCom(portName)); }
  Link* OpenUsb(const char* suffix) override { return Wrap(inner_.OpenUsb(suffix)); }
  void Close(Link* link) override {
    auto* wrapped = static_cast<JournalingLink*>(link);
    journal_.push_back("close L" + std::to_string(wrapped->Number()));
    inner_.Close(wrapped->inner());
  }

 private:
  // Links are numbered by how many have ever been opened, and closed ones stay in links_, so a
  // reopen after closing L1 is L2 and old pointers stay valid. A failed open is journaled but
  // takes no number.
  Link* Wrap(Link* opened) {
    if (opened == nullptr) {
      journal_.push_back("open failed");
      return nullptr;
    }
    links_.push_back(
        std::make_unique<JournalingLink>(opened, static_cast<int>(links_.size()) + 1, journal_));
    journal_.push_back("open L" + std::to_string(links_.size()));
    return links_.back().get();
  }
  LinkProvider& inner_;
  Journal& journal_;
  std::vector<std::unique_ptr<JournalingLink>> links_;
};

// Only messages and waits are journaled; the start control and timer calls pass straight through,
// so a reconnect shows as close, message, wait and open entries alone.
class JournalingOperator final : public Operator {
 public:
  JournalingOperator(Operator& inner, Journal& journal) : inner_(inner), journal_(journal) {}
  void ShowMessage(const char* text, const char* caption, MessageIcon icon,
                   Outcome outcome) override {
    journal_.push_back(std::string("message ") + text);
    inner_.ShowMessage(text, caption, icon, outcome);
  }
  void EnableStartControl(bool enabled) override { inner_.EnableStartControl(enabled); }
  void StopElapsedTimer() override { inner_.StopElapsedTimer(); }
  void WaitSeconds(unsigned seconds) override {
    journal_.push_back("wait " + std::to_string(seconds));
    inner_.WaitSeconds(seconds);
  }

 private:
  Operator& inner_;
  Journal& journal_;
};

// A whole update of `config`'s model with every link and operator call journaled.
struct JournaledUpdate {
  // Members are built in declaration order, so journal exists before links and ui bind to it. The
  // whole run then happens inside this constructor, and update.result keeps StartBurn's return
  // value.
  explicit JournaledUpdate(const sim::PlcConfig& config)
      : update(config, PatternImage(8192)),
        links(update.bench.links, journal),
        ui(update.ui, journal) {
    // The shared selection is reset and then set to this model and the simulated port before
    // StartBurn reads it.
    ResetSharedState();
    // At most sizeof selectedPLC - 1 bytes are copied, so the last byte is never written.
    std::strncpy(selectedPLC, config.model.c_str(), sizeof selectedPLC - 1);
    SelectModelByName(selectedPLC);
    selectedComPort.Set(kSimPort);
    ParamStruct param{&ui, &links, &update.image};
    update.result = StartBurn(&param);
  }
  // The journal entries that are writes, without their link number.
  std::vector<std::string> Writes() const {
    std::vector<std::string> writes;
    for (const auto& entry : journal) {
      // Only write entries begin with 'L'; open, close, message and wait entries begin otherwise.
      // Cutting at the first space turns "L2 :007F81" into ":007F81".
      if (entry[0] == 'L') writes.push_back(entry.substr(entry.find(' ') + 1));
    }
    return writes;
  }
  Journal journal;
  WholeUpdate update;
  JournalingLinks links;
  JournalingOperator ui;
};

// Either handshake form marks the start of one pass.
bool IsHandshake(const std::string& write) { return write == kHandshake || write == kHandshakeAio; }

struct PassCase {
  const char* model;
  sim::StartState start;
  size_t passes;
};

TEST(PassOrder, EveryPassBeginsWithFiveProbes) {
  const PassCase cases[] = {
      {"RU7", sim::StartState::Firmware, 2},        // the link is kept
      {"KQ200", sim::StartState::Firmware, 2},      // replugged
      {"PN7-MOB", sim::StartState::Firmware, 2},    // power-cycled
      {"30PN7-AIO", sim::StartState::Firmware, 2},  // the AIO handshake
      {"TK-G", sim::StartState::Bootloader, 1},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.model);
    sim::PlcConfig config;
    config.model = c.model;
    config.start = c.start;
    JournaledUpdate run(config);
    ASSERT_TRUE(run.update.EndedCleanly());
    // rfind with position 0 matches only at the start, so this is a starts-with check.
    EXPECT_EQ(run.update.ui.FinalMessage().text.rfind("Firmware update is SUCCESSFUL", 0), 0u);

    const auto writes = run.Writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), kProbe);
    size_t handshakes = 0;
    for (size_t i = 0; i < writes.size(); ++i) {
      if (!IsHandshake(writes[i])) continue;
      ++handshakes;
      size_t first = i;
      while (first > 0 && writes[first - 1] == kProbe) --first;
      EXPECT_EQ(i - first, 5u) << "probes before handshake " << handshakes;
    }
    // One handshake per pass: two when the bootloader is reached from firmware, one when the PLC
    // starts in it.
    EXPECT_EQ(handshakes, c.passes);
  }
}

struct ReconnectCase {
  const char* model;
  uint16_t d1386, d1001, d1148;
  std::vector<std::string> between;  // from the end of pass 1 to the first probe of pass 2
  const char* pass2Link;
};

const std::string kReplug = "message Please REPLUG the USB Cable, and then press OK to continue";
const std::string kPowerCycle =
    "message Please POWER OFF=>ON the PLC, and then press OK to continue";

TEST(PassOrder, ReconnectClosesThenPromptsThenWaitsThenOpens) {
  const ReconnectCase cases[] = {
      {"TK", 0, 0, 0, {"close L1", kReplug, "wait 2", "open L2"}, "L2"},
      {"TK26", 0, 0, 1, {"close L1", kReplug, "wait 2", "open L2"}, "L2"},
      {"KQ200", 0, 0, 0, {"close L1", kReplug, "wait 5", "open L2"}, "L2"},
      {"RV8-AIO", 0, 0, 0, {"close L1", kReplug, "wait 5", "open L2"}, "L2"},
      {"PM7-D-V2", 0x4138, 0x30, 0, {"close L1", kPowerCycle, "wait 2", "open L2"}, "L2"},
      {"PM7-D-V4", 0x4137, 0x40, 0, {"close L1", kPowerCycle, "wait 2", "open L2"}, "L2"},
      {"PN7-MOB", 0, 0, 0, {"close L1", kPowerCycle, "wait 2", "open L2"}, "L2"},
      {"RU7", 0, 0, 0, {"wait 1"}, "L1"},
      {"30PN7-AIO", 0, 0, 0, {"wait 1"}, "L1"},
      {"RC28", 0, 0, 1, {"wait 1"}, "L1"},
  };
  for (const ReconnectCase& c : cases) {
    SCOPED_TRACE(c.model);
    sim::PlcConfig config;
    config.model = c.model;
    config.d1386 = c.d1386;
    config.d1001 = c.d1001;
    config.d1148 = c.d1148;
    JournaledUpdate run(config);
    ASSERT_TRUE(run.update.EndedCleanly());

    const Journal& journal = run.journal;
    // The second pass's handshake, back over its probes to the pass's first entry.
    size_t handshakes = 0;
    size_t second = journal.size();
    // Stops at the second write that is a handshake, the one that opens pass 2.
    for (size_t i = 0; i < journal.size() && second == journal.size(); ++i) {
      const std::string write = journal[i].substr(journal[i].find(' ') + 1);
      if (journal[i][0] == 'L' && IsHandshake(write) && ++handshakes == 2) second = i;
    }
    ASSERT_LT(second, journal.size());
    ASSERT_GE(second, 5u);
    // The five entries just before pass 2's handshake must be its probes, all on the expected
    // link.
    const size_t firstProbe = second - 5;
    for (size_t k = firstProbe; k < second; ++k) {
      EXPECT_EQ(journal[k], std::string(c.pass2Link) + " " + kProbe);
    }
    // Walks back from the entry before pass 2's first probe to pass 1's last write. Everything
    // after it is the reconnect: for TK, "close L1", the replug prompt, "wait 2", "open L2"; for
    // RU7, which keeps its link, only "wait 1".
    size_t lastOfPass1 = firstProbe - 1;
    while (journal[lastOfPass1][0] != 'L') --lastOfPass1;
    const std::vector<std::string> between(
        journal.begin() + static_cast<std::ptrdiff_t>(lastOfPass1) + 1,
        journal.begin() + static_cast<std::ptrdiff_t>(firstProbe));
    EXPECT_EQ(between, c.between);
  }
}

}  // namespace
