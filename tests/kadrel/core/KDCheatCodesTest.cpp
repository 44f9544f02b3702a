// The cheat list: its name table, the chat-line parse with the console
// words, the restricted cheats in a network session, each cheat's effect on
// a small world, the help listing and the cheat message.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/u/UResourceFile.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMCheatMessages.h"
#include "kadrel/core/KDCheatCodes.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/units/KDUnitMapFixture.h"

namespace {
/// The sample language's cheat words and the list's own strings.
UResourceFile MakeStrings() {
  UResourceFile theStrings;
  // The numbers match the resource strings the cheat list looks up. "Gilded Purse" keeps its
  // capitals to show that parsing ignores case while the help listing prints the word as stored,
  // and "Cheats: " is the beginning of each help line.
  const std::vector<std::pair<uint32_t, const char*>> kTexts = {
      {30622, "ashfall"},      {30623, "crown me"},    {30624, "quiet hills"},  {30625, "open skies"},
      {30626, "Gilded Purse"}, {30627, "deep quarry"}, {30628, "iron vein"},    {30629, "still waters"},
      {30631, "treasure trove"}, {30632, "long night"}, {30633, "swift hands"}, {30635, "full larder"},
      {30636, "empty purse"},  {30637, "bare quarry"}, {30638, "empty larder"}, {30639, "spent vein"},
      {30641, "twin born"},    {30642, "famine"},      {30643, "grand favour"}, {30644, "idle chatter"},
      {30645, "what words"},   {30667, "refill stores"}, {30668, "mend all"},  {30669, "lay down arms"},
      {30670, "spark of life"}, {30671, "Cheats: "},   {30901, "hard lesson"},
  };
  for (const auto& [theID, theText] : kTexts) theStrings.SetString(theID, UWideString(theText));
  return theStrings;
}

/// A machine that keeps what it is asked to send.
class KDRecordingCommunications : public KDCommunications {
 public:
  // Only the type and the destination are copied out, so a test can inspect them later without
  // relying on the message object still existing.
  void SendLocalInput(NEMessage* inMessage, uint8_t inDestination) override {
    mSent.push_back({inMessage->mType, inDestination});
  }
  std::vector<std::pair<uint8_t, uint8_t>> mSent;
};

// The two lists stand outside the fixture because the hooks that fill them capture nothing and so
// cannot reach its members. SetUp clears them, or one test would see the points and messages of
// the one before.
std::vector<GE3DPoint> sCameraPoints;
std::vector<UWideString> sWhiteMessages;

class KDCheatCodesTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    // Nature and players 1 and 2 of the fixture.
    mNature = new KDPlayer(0);
    gWorld.mPlayers[0] = mNature;
    // Counts nature as well, so the valid player indexes are 0, 1 and 2, and 3 is the first one
    // out of range.
    gWorld.mNumberOfPlayers = 3;
    gWorld.mCheatsAllowed = true;
    gWorld.mNetworkSession = false;
    gWorld.mLocalPlayerIndex = 1;
    // A cheat message carries its sender as such an ID: 11 stands for player 1 and 12 for player
    // 2.
    mOwner->mCommID = 11;
    mEnemy->mCommID = 12;
    // The global is replaced by the recording object, a member of this fixture, so TearDown must
    // restore the old pointer before the fixture goes away.
    mSavedCommunications = gCommunications;
    gCommunications = &mMachine;
    sCameraPoints.clear();
    sWhiteMessages.clear();
    gCheatCodeHooks.mCentreCamera = [](const GE3DPoint& inPoint) { sCameraPoints.push_back(inPoint); };
    gCheatCodeHooks.mPostWhiteGameMessage = [](const UWideString& inText) { sWhiteMessages.push_back(inText); };
  }
  void TearDown() override {
    gCheatCodeHooks = KDCheatCodeHooks{};
    gCommunications = mSavedCommunications;
    gWorld.mNetworkSession = false;
    gWorld.mCheatsAllowed = true;
    gWorld.mLocalPlayerIndex = -1;
    gWorld.mNumberOfPlayers = 0;
    // The world's pointer is cleared before the player is deleted, so that it does not dangle
    // during the rest of the teardown.
    gWorld.mPlayers[0] = nullptr;
    delete mNature;
    // Killed and hurt units wait in the world's queues for the next tick.
    gWorld.ReleaseActiveUnits();
    KDUnitMapFixture::TearDown();
  }
  /// A unit of the class owned by the player and in its unit list.
  KDComplexUnit* MakeOwned(KDUnitClass* inClass, KDPlayer* inOwner, int32_t inX, int32_t inY) {
    KDComplexUnit* theUnit = MakeUnit(inClass, static_cast<float>(inX), static_cast<float>(inY), inOwner);
    inOwner->AddUnit(theUnit, true);
    return theUnit;
  }
  // Returns a copy, so a result taken before a cheat can be compared with the state after it.
  std::array<int32_t, 7> Resources(uint32_t inPlayer) const { return gWorld.GetKDPlayer(inPlayer)->mResources; }

  // Has to be declared before mCheats, which is constructed with its address: members are
  // initialised in the order of their declaration.
  UResourceFile mStrings = MakeStrings();
  KDCheatCodes mCheats{&mStrings};
  KDPlayer* mNature = nullptr;
  KDRecordingCommunications mMachine;
  KDCommunications* mSavedCommunications = nullptr;
};

void Parse(const KDCheatCodes& inCheats, const char* inLine, int32_t& outType, int32_t& outNumber) {
  inCheats.ParseChatLine(UWideString(inLine), outType, outNumber);
}
}  // namespace

TEST_F(KDCheatCodesTest, NameTableKeepsTheFirstEntryOfAKeyAndIgnoresCase) {
  KDCheatCodes theCheats{&mStrings};
  // Type 22 gets the flag 0, unrestricted. The two calls after it each try to change part of this
  // entry, one through the same text and one through the same type.
  theCheats.AddCheat(UWideString("Hidden Word"), 22, 0);
  theCheats.AddCheat(UWideString("hidden WORD"), 5, 0);  // same text: ignored
  theCheats.AddCheat(UWideString("other word"), 22, 1);  // same type: its flag is ignored
  int32_t theType = -1;
  int32_t theNumber = -1;
  Parse(theCheats, "HIDDEN word", theType, theNumber);
  EXPECT_EQ(theType, 22);
  EXPECT_FALSE(theCheats.IsRestricted(22));
  // The table's second "gilded purse" and second "twin born" are ignored:
  // the first entries' type and flag hold.
  Parse(theCheats, "gilded PURSE", theType, theNumber);
  EXPECT_EQ(theType, kkdctGold);
  EXPECT_TRUE(theCheats.IsRestricted(kkdctCloneUnit));
  EXPECT_TRUE(theCheats.IsRestricted(kkdctKillPlayer));
  EXPECT_TRUE(theCheats.IsRestricted(kkdctWin));
  EXPECT_FALSE(theCheats.IsRestricted(kkdctGold));
  // A type without an entry counts as restricted.
  EXPECT_TRUE(theCheats.IsRestricted(3));
}

TEST_F(KDCheatCodesTest, AMissingWordIsNoCheatAndTheEmptyLineNeverMatches) {
  UResourceFile theEmpty;
  KDCheatCodes theCheats{&theEmpty};
  int32_t theType = -1;
  int32_t theNumber = -1;
  // " 0" is the subtle case: once the number and its blank are cut off, an empty text remains. It
  // would match if a word missing from the resources had been entered as an empty cheat name.
  for (const char* theLine : {"", " 0", "gilded purse"}) {
    Parse(theCheats, theLine, theType, theNumber);
    EXPECT_EQ(theType, 0) << theLine;
  }
}

struct KDParseCase {
  const char* mLine;
  int32_t mType;
  // The number after the cheat word, or 0 when there is none or when the line is no cheat.
  int32_t mNumber;
};
class KDCheatParse : public KDCheatCodesTest, public ::testing::WithParamInterface<KDParseCase> {};

TEST_P(KDCheatParse, ReadsTheCheatAndItsNumber) {
  // The -1 is replaced even when nothing matches: a line that is no cheat has to set both results
  // to 0.
  int32_t theType = -1;
  int32_t theNumber = -1;
  Parse(mCheats, GetParam().mLine, theType, theNumber);
  EXPECT_EQ(theType, GetParam().mType);
  EXPECT_EQ(theNumber, GetParam().mNumber);
  EXPECT_TRUE(sCameraPoints.empty());
}

// In "ashfall 12" the number and the blank before it are cut off, and "ashfall" is looked up. In
// "ashfall-5" the sign belongs to the number and no blank is needed. "ashfall x" ends in no
// number, so the whole text is looked up and not found.
INSTANTIATE_TEST_SUITE_P(Lines, KDCheatParse,
                         ::testing::Values(KDParseCase{"gilded purse", kkdctGold, 0},
                                           KDParseCase{"GILDED Purse 3", kkdctGold, 3},
                                           KDParseCase{"ashfall 12", kkdctKillPlayer, 12},
                                           KDParseCase{"ashfall 0", kkdctKillPlayer, 0},
                                           KDParseCase{"ashfall-5", kkdctKillPlayer, -5},
                                           // Without the blank the digit before it goes too.
                                           KDParseCase{"ashfall12", 0, 0},
                                           // Short lines: nothing is cut before their start.
                                           KDParseCase{"12", 0, 0}, KDParseCase{" 3", 0, 0},
                                           KDParseCase{" 0", 0, 0}, KDParseCase{"-5", 0, 0},
                                           KDParseCase{"x", 0, 0}, KDParseCase{"ashfall x", 0, 0},
                                           KDParseCase{"hello all 3", 0, 0}));

// In a network session the parse reports a restricted word as type 0, the same as ordinary chat,
// while an unrestricted one keeps its type and number.
TEST_F(KDCheatCodesTest, RestrictedCheatsAreNotSentInANetworkSession) {
  gWorld.mNetworkSession = true;
  int32_t theType = -1;
  int32_t theNumber = -1;
  for (const char* theLine : {"ashfall 3", "crown me", "twin born"}) {
    Parse(mCheats, theLine, theType, theNumber);
    EXPECT_EQ(theType, 0) << theLine;
  }
  Parse(mCheats, "gilded purse 2", theType, theNumber);
  EXPECT_EQ(theType, kkdctGold);
  EXPECT_EQ(theNumber, 2);
}

TEST_F(KDCheatCodesTest, ExecuteRefusesRestrictedCheatsInANetworkSession) {
  KDUnitClass* theClass = MakeClass(300, 1);
  MakeMap(16);
  KDComplexUnit* theUnit = MakeOwned(theClass, mEnemy, 3, 3);
  gWorld.mNetworkSession = true;
  // The arguments are the cheat's type, the sender and the number typed after the word; here
  // player 1 aims at player 2.
  mCheats.Execute(kkdctKillPlayer, 1, 2);
  EXPECT_GT(theUnit->mHitPoints, 0) << "a peer's restricted cheat is refused on every machine";
  mCheats.Execute(kkdctGold, 1, 0);
  EXPECT_EQ(Resources(1)[KDPlayer::kGold], 1000) << "unrestricted cheats still work";
  gWorld.mNetworkSession = false;
  // The same call now works, which proves that the session flag, and nothing about the unit or the
  // player, caused the refusal above.
  mCheats.Execute(kkdctKillPlayer, 1, 2);
  EXPECT_EQ(theUnit->mHitPoints, 0);
}

struct KDResourceCase {
  int32_t mType;
  std::array<int32_t, 7> mExpected;  ///< player 1's resources after the cheat, from 10 of each
};
class KDCheatResources : public KDCheatCodesTest, public ::testing::WithParamInterface<KDResourceCase> {};

TEST_P(KDCheatResources, ChangeOnlyTheSendersResources) {
  // Slots 0 and 1 are not set and stay 0, which is why each expected row begins with two zeros.
  for (int32_t k = 2; k <= 6; ++k) {
    mOwner->SetResourceAmount(k, 10);
    mEnemy->SetResourceAmount(k, 10);
  }
  const std::array<int32_t, 7> theEnemyBefore = Resources(2);
  // The number 2 is the other player's index on purpose; resource cheats have to ignore it and
  // change the sender only.
  mCheats.Execute(GetParam().mType, 1, 2);
  EXPECT_EQ(Resources(1), GetParam().mExpected);
  EXPECT_EQ(Resources(2), theEnemyBefore) << "the number names no player for these cheats";
}

// Types 5 to 8 add 1000 to one slot each, and 14 to 17 empty one slot each. Types 11 and 21 add
// 100000 to slots 2 to 5, and 20 empties those four. Slot 6 keeps its 10 throughout.
INSTANTIATE_TEST_SUITE_P(Types, KDCheatResources,
                         ::testing::Values(KDResourceCase{5, {0, 0, 10, 10, 10, 1010, 10}},
                                           KDResourceCase{6, {0, 0, 1010, 10, 10, 10, 10}},
                                           KDResourceCase{7, {0, 0, 10, 1010, 10, 10, 10}},
                                           KDResourceCase{8, {0, 0, 10, 10, 1010, 10, 10}},
                                           KDResourceCase{11, {0, 0, 100010, 100010, 100010, 100010, 10}},
                                           KDResourceCase{14, {0, 0, 10, 10, 10, 0, 10}},
                                           KDResourceCase{15, {0, 0, 10, 0, 10, 10, 10}},
                                           KDResourceCase{16, {0, 0, 0, 10, 10, 10, 10}},
                                           KDResourceCase{17, {0, 0, 10, 10, 0, 10, 10}},
                                           KDResourceCase{20, {0, 0, 0, 0, 0, 0, 10}},
                                           KDResourceCase{21, {0, 0, 100010, 100010, 100010, 100010, 10}},
                                           // No effect: 22, and types without a word.
                                           KDResourceCase{22, {0, 0, 10, 10, 10, 10, 10}},
                                           KDResourceCase{3, {0, 0, 10, 10, 10, 10, 10}},
                                           KDResourceCase{-7, {0, 0, 10, 10, 10, 10, 10}}));

TEST_F(KDCheatCodesTest, PlayersOutOfRangeAndForbiddenCheatsDoNothing) {
  KDUnitClass* theClass = MakeClass(300, 1);
  MakeMap(16);
  KDComplexUnit* theUnit = MakeOwned(theClass, mEnemy, 3, 3);
  // Three players exist, so 3 is already out of range. The larger numbers and the negative ones
  // must be turned away before they serve as an index.
  for (const int32_t thePlayer : {-1, 3, 16, 17, 1000, INT32_MIN}) {
    mCheats.Execute(kkdctGold, thePlayer, 0);
    mCheats.Execute(kkdctShowList, thePlayer, 0);
  }
  // Player numbers that name no player, with and without the offset of 10.
  for (const int32_t theNumber : {-1, 3, 9, 13, 26, INT32_MAX, INT32_MIN}) mCheats.Execute(kkdctKillPlayer, 1, theNumber);
  EXPECT_EQ(Resources(1)[KDPlayer::kGold], 0);
  EXPECT_TRUE(sWhiteMessages.empty());
  EXPECT_GT(theUnit->mHitPoints, 0);
  // With cheats forbidden, calls that would otherwise be valid change nothing either.
  gWorld.mCheatsAllowed = false;
  mCheats.Execute(kkdctGold, 1, 0);
  mCheats.Execute(kkdctKillPlayer, 1, 2);
  EXPECT_EQ(Resources(1)[KDPlayer::kGold], 0);
  EXPECT_GT(theUnit->mHitPoints, 0);
}

TEST_F(KDCheatCodesTest, KillingAPlayerKillsItsUnitsAndTheOffsetSparesTheTrackedUnit) {
  KDUnitClass* theClass = MakeClass(300, 1);
  MakeMap(16);
  KDComplexUnit* theFirst = MakeOwned(theClass, mEnemy, 3, 3);
  KDComplexUnit* theSecond = MakeOwned(theClass, mEnemy, 5, 5);
  KDComplexUnit* theOwn = MakeOwned(theClass, mOwner, 7, 7);
  mOwner->mTrackedUnit = theSecond;  // the local player's designated unit
  // The pointer above is assigned directly, so the test takes the matching reference itself and
  // gives it back after clearing the pointer at the end.
  theSecond->Reference();
  // Adding 10 to a player number asks for the tracked unit to be spared: 12 - 10 = 2, so player 2
  // loses the first unit and keeps the second.
  mCheats.Execute(kkdctKillPlayer, 1, 12);
  EXPECT_EQ(theFirst->mHitPoints, 0);
  EXPECT_GT(theSecond->mHitPoints, 0);
  EXPECT_GT(theOwn->mHitPoints, 0) << "the sender's own units are not touched";
  // The plain number 2 has no such exception, so the tracked unit dies as well.
  mCheats.Execute(kkdctKillPlayer, 1, 2);
  EXPECT_EQ(theSecond->mHitPoints, 0);
  mOwner->mTrackedUnit = nullptr;
  theSecond->Dereference();
}

TEST_F(KDCheatCodesTest, UnitCheatsHealHurtAndRefill) {
  KDUnitClass* theClass = MakeClass(300, 1);
  theClass->mAmmunition = 4;
  MakeMap(16);
  KDComplexUnit* theUnit = MakeOwned(theClass, mOwner, 3, 3);
  KDComplexUnit* theHidden = MakeOwned(theClass, mOwner, 5, 5);
  KDComplexUnit* theOther = MakeOwned(theClass, mEnemy, 7, 7);
  theHidden->SetHiddenFlag(true);
  const int32_t theMaximum = theUnit->GetMaxHitPoints();
  // The value of 50 expected after the hurt cheat rests on this maximum.
  ASSERT_EQ(theMaximum, 100);
  // All three start equally damaged, so any difference after healing comes from being hidden or
  // from having another owner.
  for (KDComplexUnit* u : {theUnit, theHidden, theOther}) u->SetHitPoints(20, false);
  mCheats.Execute(kkdctHeal, 1, 0);
  EXPECT_EQ(theUnit->mHitPoints, theMaximum);
  EXPECT_EQ(theHidden->mHitPoints, 20) << "hidden units are not healed";
  EXPECT_EQ(theOther->mHitPoints, 20);
  // Half the maximum, at least 50.
  mCheats.Execute(kkdctHurt, 1, 0);
  EXPECT_EQ(theUnit->mHitPoints, 50);
  // One round is left of the class's four. Refilling brings the sender's unit back to 4, while the
  // other player's stays at 1.
  theUnit->mAmmunition = 1;
  theOther->mAmmunition = 1;
  mCheats.Execute(kkdctRefillAmmunition, 1, 0);
  EXPECT_EQ(theUnit->mAmmunition, 4);
  EXPECT_EQ(theOther->mAmmunition, 1);
}

struct KDEndCase {
  int32_t mType;
  int32_t mSender;
  // 1 stands for a victory and 2 for a defeat, seen from player 1's machine.
  int32_t mOutcome;  ///< every player's game-over state on this machine (player 1's)
};
class KDCheatGameEnd : public KDCheatCodesTest, public ::testing::WithParamInterface<KDEndCase> {};

TEST_P(KDCheatGameEnd, EndsTheGameWithTheSendersOutcome) {
  // A local object takes the place of the global physics thread and counts the requests to end the
  // game.
  KDPhysics thePhysics(nullptr, nullptr, false);
  KDPhysics* const theSaved = gPhysicsThread;
  gPhysicsThread = &thePhysics;
  mCheats.Execute(GetParam().mType, GetParam().mSender, 0);
  // The global is put back before the checks, since the local object is destroyed at the end of
  // this test.
  gPhysicsThread = theSaved;
  // The end must be requested exactly once, although both players receive an outcome.
  EXPECT_EQ(thePhysics.mEndGameCount, 1u);
  EXPECT_EQ(mOwner->mGameOverState, GetParam().mOutcome);
  EXPECT_EQ(mEnemy->mGameOverState, GetParam().mOutcome);
}

// Player 1 is this machine's: its own win is a victory here, another's a
// defeat; a loss the other way round.
INSTANTIATE_TEST_SUITE_P(Types, KDCheatGameEnd,
                         ::testing::Values(KDEndCase{kkdctWin, 1, 1}, KDEndCase{kkdctWin, 2, 2},
                                           KDEndCase{kkdctLose, 1, 2}, KDEndCase{kkdctLose, 2, 1}));

// The cheat flips the sender's own flag, 0 to 1 and back to 0, so giving it a second time switches
// the mode off again.
TEST_F(KDCheatCodesTest, TheInstantModeToggles) {
  mCheats.Execute(kkdctInstantMode, 1, 0);
  EXPECT_EQ(mOwner->mInstantMode, 1);
  EXPECT_EQ(mEnemy->mInstantMode, 0);
  mCheats.Execute(kkdctInstantMode, 1, 0);
  EXPECT_EQ(mOwner->mInstantMode, 0);
}

TEST_F(KDCheatCodesTest, RevealingTheMapSendsTheMessageOnlyFromTheSendersMachine) {
  // The same cheat is executed on each machine in a game. If all of them sent the message, it
  // would go out several times, so a machine stays silent unless the sender is its local player.
  mCheats.Execute(kkdctRevealMap, 2, 0);
  EXPECT_TRUE(mMachine.mSent.empty()) << "player 2 is not this machine's";
  mCheats.Execute(kkdctRevealMap, 1, 0);
  // Asserted before the first element is read, which would not exist if nothing had been sent.
  ASSERT_EQ(mMachine.mSent.size(), 1u);
  EXPECT_EQ(mMachine.mSent[0].first, KDMMakeWorldVisible::kID);
  EXPECT_EQ(mMachine.mSent[0].second, kNEAddressAll);
}

TEST_F(KDCheatCodesTest, CloningNeedsTheSpecialClassAndAUnitOfIt) {
  KDUnitClass* theClass = MakeClass(300, 5, "PassableTerrain0 = 1\nRecordFloat236 = 1\n");
  // The clone cheat knows its class only by ID, so the class has to be registered to be found; the
  // release at the end undoes this.
  ASSERT_TRUE(KDRegisterUnitClass(theClass));
  MakeMap(16);
  // No special class: nothing, and no unit of the class: nothing.
  mCheats.Execute(kkdctCloneUnit, 1, 0);
  // The ID now names a class, but the player owns no unit of it yet, so there is nothing to clone.
  mOwner->mHackUnitClassID = 300;
  mCheats.Execute(kkdctCloneUnit, 1, 0);
  std::vector<KDComplexUnit*> theMade;
  gWorld.CollectQueuedComplexUnits(theMade);
  EXPECT_TRUE(theMade.empty());
  MakePlaced(theClass, 4, 4, mOwner);
  // MakePlaced leaves the new unit at the end of mUnits; the player has to have it in its own list
  // before the cheat can find it.
  mOwner->AddUnit(mUnits.back(), true);
  // New units go only where their owner has looked.
  for (int32_t x = 0; x < 9; ++x) {
    for (int32_t y = 0; y < 9; ++y) SetSight(x, y, 1, 2);
  }
  mCheats.Execute(kkdctCloneUnit, 1, 0);
  gWorld.CollectQueuedComplexUnits(theMade);
  ASSERT_EQ(theMade.size(), 1u);
  EXPECT_EQ(theMade[0]->mUnitClass, theClass);
  EXPECT_EQ(theMade[0]->GetOwner(), mOwner);
  // The distance is the sum of both axes: (6, 6) is 2 + 2 = 4 away and passes, while (7, 6) is 5
  // away and fails.
  EXPECT_LE(std::abs(theMade[0]->GetPosition().x - 4.0f) + std::abs(theMade[0]->GetPosition().y - 4.0f), 4.0f)
      << "the new unit stands next to the first";
  AdoptMade();
  KDReleaseUnitClass(300);
}

TEST_F(KDCheatCodesTest, TheListIsSixWhiteMessages) {
  mCheats.Execute(kkdctShowList, 1, 0);
  // Words are separated by five blanks. The last two lines hold four words and still end in the
  // separator, so trimmed output would not match. Repeated words are expected as they stand, since
  // the listing does not remove duplicates.
  const std::vector<std::string> kLines = {
      "Cheats: ashfall     crown me     quiet hills     open skies     Gilded Purse",
      "Cheats: full larder     deep quarry     Gilded Purse     iron vein     still waters",
      "Cheats: full larder     treasure trove     long night     swift hands     empty purse",
      "Cheats: bare quarry     empty larder     spent vein     swift hands     empty purse",
      "Cheats: famine     grand favour     idle chatter     what words     ",
      "Cheats: refill stores     mend all     lay down arms     spark of life     ",
  };
  // The sizes are asserted first, because the loop indexes both lists.
  ASSERT_EQ(sWhiteMessages.size(), kLines.size());
  for (size_t i = 0; i < kLines.size(); ++i) EXPECT_EQ(sWhiteMessages[i].ToUTF8(), kLines[i]);
}

TEST_F(KDCheatCodesTest, FindCentresTheCameraOnTheUnit) {
  KDUnitClass* theClass = MakeClass(300, 1);
  MakeMap(16);
  KDComplexUnit* theUnit = MakeUnit(theClass, 6.0f, 9.0f, mEnemy);
  // The ID keeps the player in its top byte and a running number in the lower 24 bits: 2 *
  // 16777216 + 17 = 33554449. "find 2 17" and "find 33554449" therefore name the same unit.
  theUnit->mUnitID = 0x02000011u;
  mEnemy->AddUnit(theUnit, true);
  int32_t theType = -1;
  int32_t theNumber = -1;
  for (const char* theLine : {"find 2 17", "find 33554449"}) {
    sCameraPoints.clear();
    Parse(mCheats, theLine, theType, theNumber);
    // Console words act at once on this machine and report type 0, so they are not passed on as
    // cheats.
    EXPECT_EQ(theType, 0);
    ASSERT_EQ(sCameraPoints.size(), 1u) << theLine;
    EXPECT_EQ(sCameraPoints[0].x, 6.0f);
    EXPECT_EQ(sCameraPoints[0].y, 9.0f);
  }
  sCameraPoints.clear();
  // Several of these would hit the unit if bits were simply dropped: 16777233 is 16777216 + 17 and
  // leaves 17 in its low 24 bits, and 258 leaves 2 in its low byte. The twenty-digit number does
  // not fit into 64 bits, and "find 2 17 1" has one number too many.
  for (const char* theLine : {"find 2 18", "find 2 16777233", "find 258 17", "find -1", "find 4294967295",
                              "find 99999999999999999999", "find", "find 2 17 1", "find x"}) {
    Parse(mCheats, theLine, theType, theNumber);
    EXPECT_TRUE(sCameraPoints.empty()) << theLine;
  }
}

TEST_F(KDCheatCodesTest, GotoCentresTheCameraOnAMapPoint) {
  // The map is 256 wide, so 300 and -1 below lie outside it.
  MakeMap(256);
  int32_t theType = -1;
  int32_t theNumber = -1;
  Parse(mCheats, "goto 100.5 200", theType, theNumber);
  EXPECT_EQ(theType, 0);
  ASSERT_EQ(sCameraPoints.size(), 1u);
  // The fraction survives, and 100.5 is exact as a float, so an equality check is enough.
  EXPECT_EQ(sCameraPoints[0].x, 100.5f);
  EXPECT_EQ(sCameraPoints[0].y, 200.0f);
  sCameraPoints.clear();
  // "nan" and "inf" can be read as numbers and need a refusal of their own, because comparisons
  // with nan are false. 1e40 exceeds the largest float, about 3.4e38. The remaining lines have too
  // few numbers, too many, or none.
  for (const char* theLine : {"goto 300 5", "goto -1 5", "goto nan 5", "goto 5 inf", "goto 1e40 5", "goto 5",
                              "goto a b", "goto 1 2 3"}) {
    Parse(mCheats, theLine, theType, theNumber);
    EXPECT_TRUE(sCameraPoints.empty()) << theLine;
  }
}

TEST_F(KDCheatCodesTest, TheMessageAppliesTheCheatForItsSenderAlikeOnTwoMachines) {
  KDCheatCodes* const theSaved = gCheatCodes;
  // Executing the message reaches the cheat list through this global and the installed executor,
  // so both must be in place before the first Execute.
  gCheatCodes = &mCheats;
  KDInstallCheatExecutor();
  KDMCheatCode theSent(kkdctAllResources, 0);
  // 11 is the ID given to player 1 in SetUp. The test sets the source by hand on the sent and on
  // the received message, and both must name the same player for the comparison to hold.
  theSent.mSource = 11;
  std::vector<uint8_t> theBytes;
  theSent.ExportMessage(theBytes);
  // The other machine rebuilds the message from its bytes.
  KDMCheatCode theReceived;
  ASSERT_TRUE(theReceived.ImportMessage(theBytes.data(), static_cast<uint32_t>(theBytes.size())));
  theReceived.mSource = 11;
  theSent.Execute();
  const std::array<int32_t, 7> theFirst = Resources(1);
  // Besides the resources themselves, the player's synchronisation value is kept, which has to
  // agree between the two runs.
  const int32_t theFirstSum = mOwner->GetSyncValue(0);
  // Sets the resources back to zero, so that the second run starts where the first did and its
  // result can be compared directly.
  for (int32_t k = 2; k <= 6; ++k) mOwner->SetResourceAmount(k, 0);
  theReceived.Execute();
  EXPECT_EQ(Resources(1), theFirst);
  EXPECT_EQ(mOwner->GetSyncValue(0), theFirstSum);
  EXPECT_EQ(theFirst[KDPlayer::kGold], 100000);
  // A sender without a player changes nothing.
  KDMCheatCode theStranger(kkdctGold, 0);
  // No player has the ID 99. Had the cheat been credited to player 1, the gold would have risen
  // from 100000 to 101000.
  theStranger.mSource = 99;
  theStranger.Execute();
  EXPECT_EQ(Resources(1)[KDPlayer::kGold], 100000);
  gCheatCodes = theSaved;
}
