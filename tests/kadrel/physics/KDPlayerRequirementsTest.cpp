/*
 * Checks how a requirement id is answered for a player, when two technology entries count as the
 * same, and how a pair of integers is stored in a file. A requirement id is answered from the
 * player's condition flags, from the loaded unit defines or from the registered special
 * requirements, depending on its range. The last two sources are globals, as is the technology
 * tree, so the fixtures fill and empty them around each test. The pair tests use only an in-memory
 * file and need no fixture.
 */
#include "kadrel/physics/KDPlayerRequirements.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeTestSupport.h"
#include "kadrel/units/KDUnitTestSupport.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

class KDPlayerRequirementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSpecialRequirements.clear();
    KDCivSpecificUnitDefine::Release();
    mPlayer = std::make_unique<KDPlayer>(1);
  }
  void TearDown() override {
    mPlayer.reset();
    gSpecialRequirements.clear();
  }
  std::unique_ptr<KDPlayer> mPlayer;
};

struct FlagCase {
  uint32_t mSetBit;
  int32_t mAsked;
  bool mMet;
};

TEST_F(KDPlayerRequirementsTest, ConditionFlagsAnswerOnlyBelowSixty) {
  const std::array<FlagCase, 6> theCases{{
      {0, 0, true},
      {5, 5, true},
      {5, 6, false},
      {59, 59, true},   // the last condition bit
      {60, 60, false},  // the flag array goes on, but the requirement range ends
      {63, 63, false},
  }};
  for (const FlagCase& theCase : theCases) {
    // A fresh player for each case keeps bits from piling up: a bit set by an earlier case could
    // otherwise answer a later one.
    mPlayer = std::make_unique<KDPlayer>(1);
    mPlayer->SetCivFlag(theCase.mSetBit, true);
    EXPECT_EQ(KDPlayerHasRequirement(theCase.mAsked, mPlayer.get()), theCase.mMet)
        << "bit " << theCase.mSetBit << " asked " << theCase.mAsked;
  }
}

// SetUp released the defines, so no id here can find one. Flag 0 is set so that an id wrongly
// falling back to bit 0 would answer true and show up.
TEST_F(KDPlayerRequirementsTest, UnknownAndEmptyDefineIdsAreNeverMet) {
  mPlayer->SetCivFlag(0, true);
  for (int32_t theID : {-1, 999, 1000, 1028, 1029, 9999, 10001}) {
    EXPECT_FALSE(KDPlayerHasRequirement(theID, mPlayer.get())) << theID;
  }
  // Id 0 would be met by the player above, so the false comes from the null player alone.
  EXPECT_FALSE(KDPlayerHasRequirement(0, nullptr));
}

// Civilizations count from 1: civilization 1 reads the first entry, class 507, and is met, while
// civilization 2 reads class 0 with set -1 and is not. Civilization 11 reads the separate Slot11
// pair, and 0 has no slot.
TEST_F(KDPlayerRequirementsTest, DefineIsMetWhereTheCivilizationsSlotNamesAUnit) {
  KDTestLoadTableText(kkdttCivSpecificUnitDefines,
                      "table = DBCivSpecificUnitDefinesTableName\n[record]\nID = 0\n"
                      "SlotClasses = 507 0 0 0 0 0 0 0 0\nSlotSets = -1 -1 4 -1 -1 -1 -1 -1 -1\n"
                      "Slot10Class = 0\nSlot10Set = -1\nSlot11Class = 0\nSlot11Set = -1\n");
  // Slot 3 names set 4, which no unit set manager holds here: no set, so no unit.
  mPlayer->mTechTree = std::make_unique<KDTechTree>();
  const std::array<std::pair<int32_t, bool>, 5> theCases{{{1, true}, {2, false}, {3, false}, {11, false}, {0, false}}};
  for (const auto& [theCivilization, theMet] : theCases) {
    mPlayer->mTechTree->mCivilization = theCivilization;
    EXPECT_EQ(KDPlayerHasRequirement(kKDDefineRequirementFirst, mPlayer.get()), theMet) << theCivilization;
    EXPECT_FALSE(KDPlayerHasRequirement(kKDDefineRequirementFirst + 1, mPlayer.get())) << "define 1 is not loaded";
  }
  // TearDown leaves the defines alone, so the table loaded here is dropped by hand.
  KDCivSpecificUnitDefine::Release();
}

TEST_F(KDPlayerRequirementsTest, SpecialRequirementNeedsRegistrationAndTheAttribute) {
  // The attribute is in place before registration, so the first false can only come from the empty
  // registry.
  mPlayer->mCivilization.mAttributes = {kKDSpecialRequirementAttribute};
  EXPECT_FALSE(KDPlayerHasRequirement(kKDSpecialRequirement, mPlayer.get())) << "before registration";

  KDRegisterSpecialRequirements();
  ASSERT_EQ(gSpecialRequirements.size(), 1u);
  EXPECT_EQ(gSpecialRequirements.at(kKDSpecialRequirement), kKDSpecialRequirementAttribute);
  EXPECT_TRUE(KDPlayerHasRequirement(kKDSpecialRequirement, mPlayer.get()));

  // The registration stays and only the attributes change, which isolates the second condition.
  mPlayer->mCivilization.mAttributes = {12, 6131};
  EXPECT_FALSE(KDPlayerHasRequirement(kKDSpecialRequirement, mPlayer.get())) << "civilization lacks it";
}

// Loads two technologies of each compared kind, so that entries with different ids can still
// match, and one of kind 7 for the remaining kinds. Id 1999 is left out to stand for a missing
// technology.
class KDTechEntriesMatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<KDTestTech> theTechs(5);
    theTechs[0] = {.mID = 1001, .mKind = kKDTechKindTargeted};
    theTechs[1] = {.mID = 1002, .mKind = kKDTechKindTargeted};
    theTechs[2] = {.mID = 1003, .mKind = kKDTechKindSecondValue};
    theTechs[3] = {.mID = 1004, .mKind = kKDTechKindSecondValue};
    theTechs[4] = {.mID = 1005, .mKind = 7};
    ASSERT_EQ(KDLoadTestTree(gTechTree, theTechs), keseOK);
  }
  void TearDown() override { gTechTree.ReleaseTemplateNodes(); }
};

struct MatchCase {
  // Entries are written as technology id, target, second value.
  KDTechEntry mA;
  KDTechEntry mB;
  bool mMatch;
  const char* mWhy;
};

// Both technologies are looked up and their kinds must agree before any value counts. That is why
// 1999 does not match even an identical entry: it has no kind to compare.
TEST_F(KDTechEntriesMatchTest, KindDecidesWhichValueIsCompared) {
  const std::array<MatchCase, 9> theCases{{
      {{1001, 4, 1}, {1002, 4, 2}, true, "targeted: same target, other second value"},
      {{1001, 4, 1}, {1002, 5, 1}, false, "targeted: other target"},
      {{1003, 4, 9}, {1004, 5, 9}, true, "second-value kind: same second value"},
      {{1003, 4, 9}, {1004, 4, 8}, false, "second-value kind: other second value"},
      {{1005, 1, 2}, {1005, 3, 4}, true, "other kinds always match"},
      {{1001, 4, 9}, {1003, 4, 9}, false, "kinds differ"},
      {{1005, 4, 9}, {1001, 4, 9}, false, "kinds differ"},
      {{1001, 4, 9}, {1999, 4, 9}, false, "missing technology"},
      {{1999, 4, 9}, {1999, 4, 9}, false, "both missing"},
  }};
  for (const MatchCase& theCase : theCases) {
    EXPECT_EQ(KDTechEntriesMatch(theCase.mA, theCase.mB), theCase.mMatch) << theCase.mWhy;
  }
}

// The raw bytes are checked before reading back, because a writer and reader sharing the same
// wrong byte order would still round-trip. -2 is stored in two's complement as FE FF FF FF.
TEST(KDPairRecordTest, WritesTwoLittleEndianValuesAndReadsThemBack) {
  FSMemoryFile theFile;
  ASSERT_EQ(KDWritePair(theFile, {0x01020304, -2}), keseOK);
  theFile.Rewind();
  std::array<uint8_t, 8> theBytes{};
  ASSERT_EQ(theFile.Read(theBytes.data(), 8), keseOK);
  const std::array<uint8_t, 8> theExpected{0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(theBytes, theExpected);

  theFile.Rewind();
  std::pair<int32_t, int32_t> thePair{};
  ASSERT_EQ(KDReadPair(theFile, thePair), keseOK);
  EXPECT_EQ(thePair, std::make_pair(0x01020304, -2));
}

// Six bytes hold the whole first value, 7, but only half of the second. The -5 start value shows
// that the partial bytes never reach the second member, while the first is already overwritten
// when the read fails.
TEST(KDPairRecordTest, ShortRecordFailsAndLeavesTheSecondValueUnread) {
  const std::array<uint8_t, 6> theBytes{7, 0, 0, 0, 1, 0};
  FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  std::pair<int32_t, int32_t> thePair{-5, -5};
  EXPECT_EQ(KDReadPair(theFile, thePair), keseReadFailed);
  EXPECT_EQ(thePair.first, 7);
  EXPECT_EQ(thePair.second, -5);

  FSMemoryFile theEmpty(theBytes.data(), 0);
  EXPECT_EQ(KDReadPair(theEmpty, thePair), keseReadFailed);
}

}  // namespace
