// Each model's row of traits against the simulated PLC's own rules: what the
// tool decides for a model must be what a PLC of that model does. The
// simulator states each PLC's facts in a table of its own
// (sim/plc/model_rules.cpp), written apart from the tool's.

#include "catalogue/model_traits.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/shared_state.h"
#include "protocol/bootloader_commands.h"
#include "protocol/image_span.h"
#include "sim/plc/model_rules.h"
#include "tests/support/model_selection.h"
#include "update/image_limit.h"

namespace {

ReconnectAction ReconnectFor(sim::RestartKind restart) {
  switch (restart) {
    case sim::RestartKind::Replug:
      return ReconnectAction::Replug;
    case sim::RestartKind::PowerCycle:
      return ReconnectAction::PowerCycle;
    case sim::RestartKind::ByItself:
      break;
  }
  return ReconnectAction::KeepLink;
}

class ModelTraitsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSharedState(); }
  void TearDown() override { ResetSharedState(); }
};

TEST_F(ModelTraitsTest, EveryRowDoesWhatTheSimulatedPlcOfItsModelDoes) {
  for (int row = 0; row < kModelCount; ++row) {
    const char* name = plcList[row];
    SCOPED_TRACE(name);
    const std::optional<sim::ModelRules> rules = sim::RulesFor(name);
    ASSERT_TRUE(rules.has_value());
    const ModelTraits& traits = TraitsOfRow(row);
    EXPECT_EQ(&TraitsOfModel(name), &traits);
    EXPECT_EQ(traits.link == LinkKind::Usb, rules->usb);
    EXPECT_EQ(traits.requests == RequestVariant::Aio, rules->aio);
    EXPECT_EQ(traits.sectorFlash, rules->sector);
    EXPECT_EQ(traits.blockSize, rules->blockSize);
    EXPECT_EQ(traits.eraseUnit, rules->eraseUnit);
    EXPECT_EQ(traits.reconnect, ReconnectFor(rules->restart));
    EXPECT_EQ(traits.restartsOnEraseRequest, rules->eraseRequestMayGoUnanswered);
  }
}

// The simulated bootloader refuses a block beyond the flash it has erased: for
// every image the model accepts, the "ERASE" commands cover every block sent.
TEST_F(ModelTraitsTest, TheErasesCoverEveryBlockOfEveryImageTheModelAccepts) {
  for (int row = 0; row < kModelCount; ++row) {
    const std::string model = plcList[row];
    const char* name = model.c_str();
    SCOPED_TRACE(name);
    const std::optional<sim::ModelRules> rules = sim::RulesFor(name);
    ASSERT_TRUE(rules.has_value());
    plctest::SelectModel(name);
    const uint32_t minimum = ImageMinimumFor(name);
    const uint32_t limit = ImageLimitFor(name).maxLength;
    const uint32_t unit = rules->eraseUnit;
    const uint32_t block = rules->blockSize;
    std::set<uint32_t> lengths = {minimum, minimum + 1, limit / 2, limit - 1, limit};
    for (uint32_t edge : {block, unit, minimum + unit, limit - limit % unit}) {
      for (uint32_t length : {edge - 1, edge, edge + 1}) lengths.insert(length);
    }
    for (uint32_t length : lengths) {
      if (length < minimum || length > limit) continue;
      const uint32_t sent = sim::BytesSent(*rules, length);
      const uint64_t written = uint64_t{(sent + block - 1) / block} * block;
      const uint64_t erased = uint64_t{EraseCount(length)} * unit;
      EXPECT_GE(erased, written) << "image of " << length << " bytes";
    }
  }
}

// The identifier checks, the variant checks and the version read were chosen
// by identifier: every row that shares one must decide them alike.
TEST_F(ModelTraitsTest, RowsSharingAnIdentifierDecideTheIdentifierRulesAlike) {
  for (int a = 0; a < kModelCount; ++a) {
    for (int b = a + 1; b < kModelCount; ++b) {
      if (plcID[a] != plcID[b]) continue;
      SCOPED_TRACE(std::string(plcList[a]) + " and " + plcList[b]);
      const ModelTraits& first = TraitsOfRow(a);
      const ModelTraits& second = TraitsOfRow(b);
      EXPECT_EQ(first.variantCheck, second.variantCheck);
      EXPECT_EQ(first.readsBootloaderVersion, second.readsBootloaderVersion);
      EXPECT_EQ(first.alsoAcceptedId, second.alsoAcceptedId);
    }
  }
}

// A variant check tells its models apart: each reads its own registers, and
// what the registers read names that model again.
TEST_F(ModelTraitsTest, EachVariantCheckTellsItsModelsApart) {
  for (int check = 0; check < kVariantCheckCount; ++check) {
    const auto variantCheck = static_cast<VariantCheck>(check);
    std::set<uint16_t> identifiers;
    int models = 0;
    for (int row = 0; row < kModelCount; ++row) {
      const ModelTraits& traits = TraitsOfRow(row);
      if (traits.variantCheck != variantCheck) continue;
      SCOPED_TRACE(plcList[row]);
      ++models;
      identifiers.insert(plcID[row]);
      EXPECT_STREQ(VariantModelName(variantCheck, traits.variant), plcList[row]);
    }
    SCOPED_TRACE(check);
    EXPECT_GE(models, 2);
    EXPECT_EQ(identifiers.size(), 1u);
  }
  EXPECT_EQ(VariantModelName(VariantCheck::NoCheck, {}), nullptr);
}

// A name outside the catalogue, as the sets always answered it.
TEST_F(ModelTraitsTest, ANameOutsideTheCatalogueIsACommonComModel) {
  for (const char* name : {"", "tk", "KQ200-AIO ", "NO-SUCH"}) {
    SCOPED_TRACE(name);
    const ModelTraits& traits = TraitsOfModel(name);
    EXPECT_EQ(traits.link, LinkKind::Com);
    EXPECT_EQ(traits.requests, RequestVariant::Standard);
    EXPECT_FALSE(traits.sectorFlash);
    EXPECT_EQ(ImageLimitFor(name).maxLength, ImageLimitFor("RU7").maxLength);
  }
  EXPECT_EQ(&TraitsOfModel(nullptr), &TraitsOfModel("NO-SUCH"));
}

}  // namespace
