// The computer player's chat lines and signals: the block of a message id,
// the rotating variant kept per receiver, and a signal that marks a point
// without a line.
#include <gtest/gtest.h>

#include <vector>

#include "engine/u/UResourceFile.h"
#include "kadrel/ai/KDCPPlayerInteractionManager.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"
#include "kadrel/units/KDUnitClass.h"
#include "tests/kadrel/computer_player/KDComputerPlayerFixture.h"

namespace {

/// The interface's game messages, as the local player would see them.
class KDChatLines : public KDTechInterfacePosts {
 public:
  void PostGameMessage(float, float, float, const UWideString& inText, const UWideString&, uint32_t, int32_t,
                       uint32_t) override {
    // Only the text is kept, as UTF-8 and in the order of posting, so a test can compare the whole
    // list at once.
    mLines.push_back(inText.ToUTF8());
  }
  std::vector<std::string> mLines;
};

class KDCPInteraction : public KDComputerPlayerFixture {
 protected:
  void SetUp() override {
    KDComputerPlayerFixture::SetUp();
    Seat("phcc");
    mStrings.SetString(12399, UWideString("[AI] "));
    mStrings.SetString(12500, UWideString("On our way"));
    mStrings.SetString(12030, UWideString("here"));
    for (int32_t v = 0; v < 10; ++v) mStrings.SetString(12160 + v, UWideString("Look " + std::to_string(v)));
    mStrings.SetString(12140, UWideString("Gather"));
    // The string table and the posts pointer are globals that point at members of the fixture, so
    // TearDown must unset both.
    KDUnitClass::SetStringTables(nullptr, &mStrings);
    gTechInterfacePosts = &mLines;
    gWorld.mLocalPlayerIndex = 1;
    gSimulationSeam.mGameTime = 1000;
    mHuman = gWorld.GetKDPlayer(1);
    mAddressed = gWorld.GetKDPlayer(3);
    // The human is an ally of the addressed player, so a signal addressed to player 3 is also
    // heard by player 1, the one whose lines are recorded.
    mAddressed->mAllies = {mHuman};
  }
  void TearDown() override {
    mAddressed->mAllies.clear();
    gWorld.mLocalPlayerIndex = -1;
    gTechInterfacePosts = nullptr;
    KDUnitClass::SetStringTables(nullptr, nullptr);
    KDComputerPlayerFixture::TearDown();
  }
  KDCPPlayerInteractionManager& M() { return *C(2).mInteractionManager; }

  UResourceFile mStrings;
  KDChatLines mLines;
  KDPlayer* mHuman = nullptr;
  KDPlayer* mAddressed = nullptr;
};

TEST_F(KDCPInteraction, MessageIdReachesAPlayerOncePerFiveSeconds) {
  EXPECT_TRUE(M().SendMessage(mHuman, 12500, 15000));
  EXPECT_EQ(mLines.mLines, std::vector<std::string>{"[AI] On our way"});
  EXPECT_FALSE(M().SendMessage(mHuman, 12500, 15000));
  // The message went out at 1000 and blocks its id for 5000: the block still holds at 6000 and is
  // over at 6001.
  gSimulationSeam.mGameTime = 6000;
  EXPECT_FALSE(M().SendMessage(mHuman, 12500, 15000)) << "blocked up to and including the fifth second";
  EXPECT_TRUE(M().SendMessage(mAddressed, 12500, 15000)) << "each player has a block of its own";
  EXPECT_EQ(mLines.mLines.size(), 1u) << "only the local player sees a line";
  gSimulationSeam.mGameTime = 6001;
  EXPECT_TRUE(M().SendMessage(mHuman, 12500, 15000));
  EXPECT_FALSE(M().SendMessage(mHuman, 12400, 15000)) << "no text, no message";
}

TEST_F(KDCPInteraction, SignalVariantMovesOnFromTheReceiversLastLine) {
  // The clock gives variant 0; the receiver's record keeps what it heard.
  M().SetPersonalityType(0);
  M().SendSignalMessage(mAddressed, U2DPoint{5, 6}, 3, true, false, nullptr, true);
  // The first line used variant 0 and the clock still gives 0, so the second moves on to 1. For
  // the third the last one heard is 1, and the clock's 0 can be used again.
  M().SendSignalMessage(mAddressed, U2DPoint{5, 6}, 3, true, false, nullptr, true);
  M().SendSignalMessage(mAddressed, U2DPoint{5, 6}, 3, true, false, nullptr, true);
  EXPECT_EQ(mLines.mLines,
            (std::vector<std::string>{"[AI] Look 0 here.", "[AI] Look 1 here.", "[AI] Look 0 here."}));
  EXPECT_EQ(M().GetRecord(1)->mLastVariants[9], 0);
  EXPECT_EQ(M().GetRecord(3)->mLastVariants[9], -1) << "the addressed player's record is not the receiver's";
}

TEST_F(KDCPInteraction, MissingVariantFallsBackToAnotherText) {
  mStrings.SetString(12160, UWideString());
  // The signal's ten texts are 12160 to 12169. All but 12164 are empty here, so the clock's
  // variant 0 finds no text and the search has to reach variant 4.
  for (int32_t v = 1; v < 10; ++v) mStrings.SetString(12160 + v, UWideString(v == 4 ? "Look 4" : ""));
  M().SendSignalMessage(mAddressed, U2DPoint{5, 6}, 3, true, false, nullptr, true);
  EXPECT_EQ(mLines.mLines, std::vector<std::string>{"[AI] Look 4 here."});
}

TEST_F(KDCPInteraction, GatherSignalMarksThePointWithoutALine) {
  M().SendSignalMessage(mAddressed, U2DPoint{5, 6}, 2, true, false, nullptr, true);
  // The string table does hold the text "Gather", so the silence does not come from a missing
  // string; the point event is all the two players get.
  EXPECT_TRUE(mLines.mLines.empty());
  EXPECT_EQ(mHuman->mEvents.GetPointEvents().size(), 1u);
  EXPECT_EQ(mAddressed->mEvents.GetPointEvents().size(), 1u);
  // No line was sent, so no message id may be blocked for the receiver either.
  EXPECT_TRUE(M().GetRecord(1)->mBlockedUntil.empty());
}

}  // namespace
