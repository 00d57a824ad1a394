// The bootloader: bare commands in the byte stream, the handshake frame, and
// the blocks, of which only intact ones in sequence are acknowledged.
#include <gtest/gtest.h>

#include <cctype>
#include <numeric>

#include "sim/plc/sim_codec.h"
#include "tests/sim/block_frame.h"
#include "tests/sim/sim_test_support.h"

using simtest::Ask;
using simtest::BlockFrame;
using simtest::Bytes;
using simtest::Frame;
using simtest::InBootloader;
using simtest::Model;
using simtest::Wire;

namespace {

// Byte i is seed + 7·i, cut to 8 bits: seed 3 gives 3, 10, 17, … and byte 37 gives 262 → 6.
// Because 7 is odd, any 256 consecutive bytes are all different, so a single changed byte is never
// hidden by a repeat.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
  return v;
}

// Up to the first block: ERASE x n, EOT, UPDATE, then the fast settings.
void ReadyForBlocks(Wire& w, int erases) {
  // Each ERASE must be acknowledged with 6 before the next one is sent. The erased size grows with
  // the count, which is 2048 bytes per ERASE for RU7 and 16 KiB for TK.
  for (int i = 0; i < erases; ++i) ASSERT_EQ(Ask(w.link, "ERASE", 1), Bytes({6}));
  // The EOT closes the erase phase. UPDATE is refused with 0x15 until it has come.
  ASSERT_EQ(Ask(w.link, "\x04", 1), Bytes({6}));
  ASSERT_EQ(Ask(w.link, "UPDATE", 1), Bytes({6}));
  // A COM model answers blocks only at the fast settings, so the helper switches here, after
  // UPDATE has been acknowledged at the slow ones.
  w.link.ApplyLineSettings(LineSettings::Fast);
}

// 0x31C3 is the standard check value of CRC-16/XMODEM over the nine ASCII digits. The length of 9
// leaves out the terminating NUL.
TEST(BootloaderCrc, IsXmodem) {
  const char digits[] = "123456789";
  EXPECT_EQ(sim::Crc16Xmodem(reinterpret_cast<const uint8_t*>(digits), 9), 0x31C3);
}

// Pairs a model with the two-byte id its bootloader must report, both in the handshake reply and
// to the bare ID command.
struct IdCase {
  const char* model;
  uint16_t reported;
};

class BootloaderId : public ::testing::TestWithParam<IdCase> {};

TEST_P(BootloaderId, HandshakeAndIdReportTheBootloadersId) {
  const IdCase& c = GetParam();
  Wire w(InBootloader(c.model));
  const bool aio = w.plc.Rules().aio;
  // AIO models are addressed with a different first-stage handshake frame. The reply echoes the
  // matching fourth byte, 0x5B rather than 0x59.
  const std::string handshake = aio ? ":0064015B013F\r\n" : ":006401590141\r\n";
  // The id goes out high byte first: 0xA00B gives hi 0xA0 and lo 0x0B.
  const uint8_t hi = static_cast<uint8_t>(c.reported >> 8);
  const uint8_t lo = static_cast<uint8_t>(c.reported & 0xFF);
  EXPECT_EQ(Ask(w.link, handshake, 19),
            Frame({0x00, 0x64, 0x01, static_cast<uint8_t>(aio ? 0x5B : 0x59), 0x06, hi, lo}));
  // The bare ID command is answered with three raw bytes: 6 and then the same id as the handshake,
  // so both paths must agree.
  EXPECT_EQ(Ask(w.link, "ID", 3), Bytes({6, hi, lo}));
}

INSTANTIATE_TEST_SUITE_P(Models, BootloaderId,
                         ::testing::Values(IdCase{"QLT-PM7-V2", 0x2001}, IdCase{"RC7-G", 0x2003},
                                           IdCase{"PN7-MOB", 0x2006}, IdCase{"TK-G", 0xA002},
                                           IdCase{"HVC-W", 0xA00B}, IdCase{"PM7-PN7-V2", 0x000C},
                                           IdCase{"30PN7-AIO", 0x000D}, IdCase{"PL8", 0x0000}));

// VERSION must echo whatever the config's bootVersionA/B hold. The two ERASE words give 4096
// erased bytes, 2048 each for this model, and UPDATE moves the PLC to Receiving.
TEST(BootloaderCommands, EachWordIsAnswered) {
  sim::PlcConfig c = InBootloader("KQ200-AIO");
  c.bootVersionA = 0xF1;
  c.bootVersionB = 0x23;
  Wire w(c);
  EXPECT_EQ(Ask(w.link, "VERSION", 3), Bytes({6, 0xF1, 0x23}));
  EXPECT_EQ(Ask(w.link, "ERASE", 1), Bytes({6}));
  EXPECT_EQ(Ask(w.link, "ERASE", 1), Bytes({6}));
  EXPECT_EQ(Ask(w.link, "\x04", 1), Bytes({6}));
  EXPECT_EQ(Ask(w.link, "UPDATE", 1), Bytes({6}));
  EXPECT_EQ(w.plc.Counters().erases, 2u);
  EXPECT_EQ(w.plc.Counters().eraseEots, 1u);
  EXPECT_EQ(w.plc.ErasedBytes(), 4096u);
  EXPECT_EQ(w.plc.State(), sim::PlcState::Receiving);
}

// UPDATE gets 0x15 both before any ERASE and after an ERASE that no EOT has closed. Only the
// accepted UPDATE is counted, so three attempts leave updates at 1.
TEST(BootloaderCommands, UpdateIsRefusedUntilAnEotHasEndedTheErase) {
  Wire w(InBootloader("RU7"));
  EXPECT_EQ(Ask(w.link, "UPDATE", 1), Bytes({0x15}));
  EXPECT_EQ(Ask(w.link, "ERASE", 1), Bytes({6}));
  EXPECT_EQ(Ask(w.link, "UPDATE", 1), Bytes({0x15}));
  EXPECT_EQ(Ask(w.link, "\x04", 1), Bytes({6}));
  EXPECT_EQ(Ask(w.link, "UPDATE", 1), Bytes({6}));
  EXPECT_EQ(w.plc.Counters().updates, 1u);
}

// Commands are matched inside the byte stream. "zzI" and "Dq" form "ID" across two writes, with
// noise on both sides. "VER" + "SION" likewise forms VERSION. The lower-case letters in "idERASe"
// mean neither word matches, so nothing is answered.
TEST(BootloaderCommands, AreFoundInNoiseAndAcrossWrites) {
  Wire w(InBootloader("RU7"));
  simtest::Send(w.link, "zzI");
  EXPECT_EQ(Ask(w.link, "Dq", 3), Bytes({6, 0x00, 0x0E}));
  simtest::Send(w.link, "VER");
  EXPECT_EQ(Ask(w.link, "SION", 3), Bytes({6, 0x01, 0x20}));
  EXPECT_EQ(Ask(w.link, "idERASe", 1), "");  // case counts
}

TEST(BootloaderCommands, FirstStageFramesOtherThanTheHandshakeGoUnanswered) {
  Wire w(InBootloader("RU7"));
  // The list includes the first-stage erase request and the AIO handshake, which RU7 does not use.
  // None of them may be answered, nor start an erase, while in the bootloader.
  for (const char* frame : {":007F81\r\n", ":006401594944B5\r\n", ":0003156A00017D\r\n",
                            ":006401594552415345D2\r\n", ":0064015B013F\r\n"}) {
    EXPECT_EQ(Ask(w.link, frame, 19), "") << frame;
  }
  EXPECT_EQ(w.plc.State(), sim::PlcState::Bootloader);
  EXPECT_EQ(w.plc.Counters().erases, 0u);
}

TEST(BootloaderBlocks, StoresAcknowledgedBlocksAndHoldsTheImageAfterEot) {
  // The image is 200 bytes in 128-byte blocks. The second block carries bytes 128–199 and is
  // padded with 56 fill bytes (0x1A) up to 128. The PLC stores 256 bytes, yet it must hold exactly
  // 200 once the EOT has come.
  Wire w(InBootloader("RU7"));  // 128-byte blocks
  ReadyForBlocks(w, 1);
  const std::vector<uint8_t> image = Pattern(200, 3);
  std::vector<uint8_t> first(image.begin(), image.begin() + 128);
  std::vector<uint8_t> last(image.begin() + 128, image.end());
  last.resize(128, 0x1A);
  EXPECT_EQ(Ask(w.link, BlockFrame(1, first), 1), Bytes({6}));
  EXPECT_FALSE(w.plc.HoldsExactly(image.data(), image.size()));  // no EOT yet
  EXPECT_EQ(Ask(w.link, BlockFrame(2, last), 1), Bytes({6}));
  EXPECT_EQ(Ask(w.link, "\x04", 1), Bytes({6}));
  EXPECT_TRUE(w.plc.ImageComplete());
  EXPECT_TRUE(w.plc.HoldsExactly(image.data(), image.size()));
  // With 199 bytes the PLC's byte 199 would have to be fill. It is image[199] instead, so a
  // shorter length must not match.
  EXPECT_FALSE(w.plc.HoldsExactly(image.data(), 199));  // one byte less is not the same
  std::vector<uint8_t> other = image;
  // The flipped byte lies in the second block.
  other[150] ^= 1;
  EXPECT_FALSE(w.plc.HoldsExactly(other.data(), other.size()));
  EXPECT_EQ(w.plc.ReceivedImage().size(), 256u);
}

// Several PLCs served at once: one that has finished is replugged while the
// others still run, and must still count as holding the image.
struct RestartCase {
  const char* model;
  const char* how;
};

// Test names may only hold letters, digits and '_'. "PM7-D-V2" with "power cycle" becomes
// "PM7_D_V2_power_cycle". The & 0xFF keeps isalnum's argument non-negative for bytes above 127.
std::string RestartCaseName(const ::testing::TestParamInfo<RestartCase>& info) {
  std::string name = info.param.model + std::string("_") + info.param.how;
  for (char& c : name) c = std::isalnum(c & 0xFF) ? c : '_';
  return name;
}

class BootloaderImageAfterRestart : public ::testing::TestWithParam<RestartCase> {};

TEST_P(BootloaderImageAfterRestart, TheNewFirmwareStartingKeepsTheImageANewUpdateClearsIt) {
  const RestartCase& c = GetParam();
  Wire w(InBootloader(c.model));
  const size_t b = w.plc.Rules().blockSize;
  // The image is exactly one block, so no fill is needed and a single block plus EOT completes it.
  const std::vector<uint8_t> image = Pattern(b, 5);
  ReadyForBlocks(w, 1);
  ASSERT_EQ(Ask(w.link, BlockFrame(1, image), 1), Bytes({6}));
  ASSERT_EQ(Ask(w.link, "\x04", 1), Bytes({6}));
  // Restart: wait 1 s, then either tell the PLC the link closed, wait 300 ms and tell it the link
  // opened again, or power-cycle it. Then wait another second so the firmware is up.
  const auto restart = [&] {
    w.clock.AdvanceMillis(1000);
    if (std::string(c.how) == "replug") {
      w.plc.LinkClosed(w.clock.NowMicros());
      w.clock.AdvanceMillis(300);
      w.plc.LinkOpened(w.clock.NowMicros());
    } else {
      w.plc.PowerCycle(w.clock.NowMicros());
    }
    w.clock.AdvanceMillis(1000);
  };
  restart();
  EXPECT_EQ(w.plc.State(), sim::PlcState::Firmware);
  EXPECT_TRUE(w.plc.ImageComplete());
  EXPECT_TRUE(w.plc.HoldsExactly(image.data(), image.size()));

  // The next update's restart request brings the bootloader up empty.
  if (!w.plc.Rules().usb) w.link.ApplyLineSettings(LineSettings::Slow);
  // The erase request (its reply is ignored), then the follow-up frame, then a restart. This
  // brings up a bootloader whose stored image has been dropped.
  Ask(w.link, Frame({0x00, 0x64, 0x01, 0x59, 'E', 'R', 'A', 'S', 'E'}), 19);
  simtest::Send(w.link, Frame({0x00, 0x64, 0x01, 0x59, 0x06}));
  restart();
  EXPECT_EQ(w.plc.State(), sim::PlcState::Bootloader);
  EXPECT_FALSE(w.plc.ImageComplete());
}

INSTANTIATE_TEST_SUITE_P(Ways, BootloaderImageAfterRestart,
                         ::testing::Values(RestartCase{"TK", "replug"},
                                           RestartCase{"PM7-D-V2", "power cycle"}),
                         RestartCaseName);

TEST(BootloaderBlocks, DamagedOrOutOfSequenceBlocksAreNotAcknowledged) {
  // Each case damages one copy of an intact 256-byte block 1 for TK. The CRC's low byte gets a
  // flipped bit, the complement byte is forced to 0xFF instead of 254, or frame byte 100 (data
  // byte 97, after the three header bytes) gets bit 0x40 flipped. The remaining cases use sequence
  // 2 or 0 where 1 is expected.
  const std::vector<uint8_t> data = Pattern(256, 9);
  std::string badCrc = BlockFrame(1, data);
  badCrc.back() = static_cast<char>(badCrc.back() ^ 0x01);
  std::string badComplement = BlockFrame(1, data);
  badComplement[2] = static_cast<char>(0xFF);
  std::string badData = BlockFrame(1, data);
  badData[100] = static_cast<char>(badData[100] ^ 0x40);
  const struct {
    const char* label;
    std::string frame;
  } kCases[] = {
      {"crc", badCrc},         {"complement", badComplement}, {"data", badData},
      {"sequence 2", BlockFrame(2, data)}, {"sequence 0", BlockFrame(0, data)},
  };
  for (const auto& c : kCases) {
    // A new PLC for each case, so the counters and the stored image start empty.
    Wire w(InBootloader("TK"));
    ReadyForBlocks(w, 1);
    // A rejected block gets no reply at all, not a refusal byte. The tool only notices by its read
    // timing out.
    EXPECT_EQ(Ask(w.link, c.frame, 1), "") << c.label;
    EXPECT_EQ(w.plc.Counters().blocksRejected, 1u) << c.label;
    EXPECT_TRUE(w.plc.ReceivedImage().empty()) << c.label;
    // The intact block goes through afterwards.
    EXPECT_EQ(Ask(w.link, BlockFrame(1, data), 1), Bytes({6})) << c.label;
  }
}

// A resent block 1 after its acknowledgment is acknowledged again but counted as a duplicate and
// not appended, so the image stays at one block of 256 bytes.
TEST(BootloaderBlocks, RepeatedBlockIsAcknowledgedButStoredOnce) {
  Wire w(InBootloader("TK"));
  ReadyForBlocks(w, 1);
  const std::vector<uint8_t> data = Pattern(256, 1);
  EXPECT_EQ(Ask(w.link, BlockFrame(1, data), 1), Bytes({6}));
  EXPECT_EQ(Ask(w.link, BlockFrame(1, data), 1), Bytes({6}));
  EXPECT_EQ(w.plc.Counters().duplicateBlocks, 1u);
  EXPECT_EQ(w.plc.ReceivedImage().size(), 256u);
}

TEST(BootloaderBlocks, BlockBeyondTheErasedFlashIsAWriteError) {
  Wire w(InBootloader("RU7"));  // one ERASE makes 2048 bytes writable
  ReadyForBlocks(w, 1);
  // 16 blocks of 128 bytes fill the 2048 erased bytes exactly. Block 17 would start at byte 2048
  // and is answered with the write error byte 0x16.
  for (int s = 1; s <= 16; ++s) {
    ASSERT_EQ(Ask(w.link, BlockFrame(static_cast<uint8_t>(s), Pattern(128, 0)), 1), Bytes({6}));
  }
  EXPECT_EQ(Ask(w.link, BlockFrame(17, Pattern(128, 0)), 1), Bytes({0x16}));
  EXPECT_EQ(w.plc.Counters().flashWriteErrors, 1u);
}

TEST(BootloaderBlocks, ComModelIgnoresBlocksAtTheSlowSettings) {
  Wire w(InBootloader("RU7"));
  for (const char* word : {"ERASE", "\x04", "UPDATE"}) ASSERT_EQ(Ask(w.link, word, 1), Bytes({6}));
  // After UPDATE the COM model's block is not answered at the slow settings. It also does not use
  // up sequence 1, since the same block 1 is acknowledged once the line is fast.
  EXPECT_EQ(Ask(w.link, BlockFrame(1, Pattern(128, 0)), 1), "");  // still at 9600
  w.link.ApplyLineSettings(LineSettings::Fast);
  EXPECT_EQ(Ask(w.link, BlockFrame(1, Pattern(128, 0)), 1), Bytes({6}));
}

TEST(BootloaderBlocks, AFrameCutShortIsGivenUpAfterAPause) {
  Wire w(InBootloader("TK"));
  ReadyForBlocks(w, 1);
  // The frame is 3 + 256 + 2 = 261 bytes. Only the first 100 are sent, and after the pause the PLC
  // drops them, so the complete frame that follows is parsed from its own STX.
  const std::string frame = BlockFrame(1, Pattern(256, 5));
  EXPECT_EQ(Ask(w.link, frame.substr(0, 100), 1), "");  // waits 3 s for an ACK
  EXPECT_EQ(Ask(w.link, frame, 1), Bytes({6}));
  EXPECT_EQ(w.plc.Counters().blocksDiscarded, 1u);
}

TEST(BootloaderBlocks, SequenceWrapsAfter255) {
  Wire w(InBootloader("TK"));
  // Five erases give 81920 bytes, room for 320 blocks of 256, so all 257 blocks fit.
  ReadyForBlocks(w, 5);  // 5 x 16 KiB
  for (int k = 1; k <= 257; ++k) {
    // k & 0xFF runs 1…255, then 0 for k = 256 and 1 for k = 257. After 255 the expected sequence
    // is 0, the same value that is rejected as a first block.
    ASSERT_EQ(Ask(w.link, BlockFrame(static_cast<uint8_t>(k & 0xFF), Pattern(256, static_cast<uint8_t>(k))), 1),
              Bytes({6}))
        << k;
  }
  EXPECT_EQ(w.plc.Counters().blocksAccepted, 257u);
}

}  // namespace
