// The player, economy and diplomacy messages, the cheat messages and the
// timer messages: what each changes, and what a peer without the right to
// it cannot change.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "kadrel/communications/KDClient.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMCameraMessages.h"
#include "kadrel/communications/KDMCheatMessages.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/communications/KDOrderMessagesFixture.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDTribute.h"
#include "kadrel/player/KDUnitClassDataPosts.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDLoadUnitClasses.h"

namespace {

// Checks player, chat, cheat, timer, replay and migration messages by running each one through the
// fixture's Run and then reading what it left in the players, in gWorld and in the queue of
// interface posts. Run acts in the owner's name unless a test passes another source id. Several
// machines are imitated on one world: a test sets gWorld.mLocalPlayerIndex, runs the same message
// again and compares what was posted. The tests share globals such as gWorld and gCommunications,
// so whatever one replaces has to be put back before it ends, and posts must be taken between
// rounds or they add up.
constexpr int32_t kGold = 2;

// Adds a third player to the fixture's owner (player 1) and enemy (player 2), so that a test can
// tell an uninvolved machine from the two sides of a message. Its own KDCommunications collects
// the posts, which keeps them apart from any other communications object.
class KDPlayerMessagesTest : public KDOrderMessagesFixture {
 protected:
  // The third player joins after the base setup and raises the player count to 4. Indices 0 to 3
  // are then within the count and 4 is the first one past it, which the out-of-range tests rely
  // on.
  void SetUp() override {
    KDOrderMessagesFixture::SetUp();
    mThird = new KDPlayer(3);
    mThird->mCommID = 13;
    gWorld.mPlayers[3] = mThird;
    gWorld.mNumberOfPlayers = 4;
    mSavedCommunications = gCommunications;
    gCommunications = &mCommunications;
    // Cheats and the local player are only remembered here. The tests change them freely, and
    // TearDown puts them back even when an assertion ends a test early.
    mSavedCheats = gWorld.mCheatsAllowed;
    mSavedLocal = gWorld.mLocalPlayerIndex;
  }
  void TearDown() override {
    gWorld.mCheatsAllowed = mSavedCheats;
    gWorld.mLocalPlayerIndex = mSavedLocal;
    gCommunications = mSavedCommunications;
    // The slot is emptied before the player is deleted, so the base TearDown finds no dangling
    // pointer in the world.
    gWorld.mPlayers[3] = nullptr;
    delete mThird;
    KDOrderMessagesFixture::TearDown();
  }
  /// The lines posted for the message area since the last call.
  std::vector<KDInterfacePost> GameMessages() {
    std::vector<KDInterfacePost> theLines;
    // Taking the posts empties the queue, and posts with other ids are dropped along the way. A
    // test that looks for another kind of post must therefore call TakeInterfacePosts itself.
    for (KDInterfacePost& thePost : mCommunications.TakeInterfacePosts()) {
      if (thePost.mID == kkdipGameMessage) theLines.push_back(thePost);
    }
    return theLines;
  }

  KDPlayer* mThird = nullptr;
  KDCommunications mCommunications;
  KDCommunications* mSavedCommunications = nullptr;
  bool mSavedCheats = true;
  int32_t mSavedLocal = -1;
};

// One payment by the owner. Amount paid, tax and what is left add up to what the payer held: 100
// paid, 20 tax and 0 left make the 120 of the first case.
struct KDTributeCase {
  const char* mName;
  int32_t mHave;
  int32_t mAmount;
  int32_t mPaid;      ///< what reaches the receiver
  int32_t mPayerLeft;
};

class KDPayTributeCases : public KDPlayerMessagesTest, public ::testing::WithParamInterface<KDTributeCase> {};

TEST_P(KDPayTributeCases, PayerPaysTheAmountAndTheTaxWithinWhatItHolds) {
  const KDTributeCase& theCase = GetParam();
  mOwner->mTributeFee = 0.2f;
  mOwner->SetResourceAmount(kGold, theCase.mHave);
  // The receiver starts with 50 rather than nothing, so that a negative amount would have
  // something to take and would show up in the balance.
  mEnemy->SetResourceAmount(kGold, 50);
  // The amounts in the message have their own order: the first of them is paid in resource index
  // 2, so a position in this list is not a resource index.
  KDMPayTribute theTribute({theCase.mAmount, 0, 0, 0, 0}, 2, false);
  Run(theTribute);
  EXPECT_EQ(mEnemy->GetResourceAmount(kGold), 50 + theCase.mPaid);
  EXPECT_EQ(mOwner->GetResourceAmount(kGold), theCase.mPayerLeft);
  // The message itself is rewritten to the amount really paid. In the lowered case it goes in with
  // 100 and comes out with 84, and both statistics count that 84 without the tax.
  EXPECT_EQ(theTribute.mAmounts[0], theCase.mPaid);
  EXPECT_EQ(mOwner->mStatistics.GetStat(kkdStatTributePaid), theCase.mPaid);
  EXPECT_EQ(mEnemy->mStatistics.GetStat(kkdStatTributeReceived), theCase.mPaid);
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, KDPayTributeCases,
    ::testing::Values(KDTributeCase{"PaidWhole", 120, 100, 100, 0},
                      // 84 + tax 16 = 100; 85 would cost 102.
                      KDTributeCase{"LoweredToWhatFits", 100, 100, 84, 0},
                      // A negative amount would take from the receiver.
                      KDTributeCase{"NegativeRefused", 100, -40, 0, 100},
                      KDTributeCase{"NothingToPay", 1, 10, 0, 1}),
    [](const ::testing::TestParamInfo<KDTributeCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDPlayerMessagesTest, TributeToAPlayerIndexThatDoesNotExistDoesNothing) {
  // 500 is enough for 100 and its tax, so an unchanged stock can only come from the refused index
  // and not from a lack of gold.
  mOwner->SetResourceAmount(kGold, 500);
  // 4 equals the player count and is the nearest wrong index; 255 is the largest value the index
  // type can hold.
  for (uint8_t theIndex : {uint8_t{4}, uint8_t{16}, uint8_t{255}}) {
    KDMPayTribute theTribute({100, 0, 0, 0, 0}, theIndex, true);
    Run(theTribute);
  }
  EXPECT_EQ(mOwner->GetResourceAmount(kGold), 500);
}

TEST_F(KDPlayerMessagesTest, TheTributeNoticeShowsOnlyOnThePayersAndTheReceiversMachines) {
  mOwner->mName = UWideString("Ann");
  mEnemy->mName = UWideString("Bob");
  // Without a fee the 25 in the message is also the 25 that is paid and named in the notice.
  mOwner->mTributeFee = 0.0f;
  // Each machine runs the same message; only its local player differs.
  for (int32_t theLocal : {1, 2, 3}) {
    gWorld.mLocalPlayerIndex = theLocal;
    // Refilled in each round because the same world serves all three machines and the round before
    // has already paid 25 out of it.
    mOwner->SetResourceAmount(kGold, 100);
    KDMPayTribute theTribute({25, 0, 0, 0, 0}, 2, false);
    Run(theTribute);
    const std::vector<KDInterfacePost> theLines = GameMessages();
    ASSERT_EQ(theLines.size(), theLocal == 3 ? 0u : 1u) << "local player " << theLocal;
    if (theLocal == 3) continue;
    // In the payer's colour under its name, naming the other side and the amount.
    EXPECT_EQ(theLines[0].mB, 1);
    EXPECT_EQ(theLines[0].mText2, UWideString("Ann"));
    const std::string theText = theLines[0].mText.ToUTF8();
    // The text names the other side as seen from the local machine: Bob on the payer's, Ann on the
    // receiver's. The heading checked above stays Ann on both.
    EXPECT_NE(theText.find(theLocal == 1 ? "Bob" : "Ann"), std::string::npos) << theText;
    EXPECT_NE(theText.find("25"), std::string::npos) << theText;
  }
  // Nothing paid, nothing told.
  gWorld.mLocalPlayerIndex = 1;
  mOwner->SetResourceAmount(kGold, 0);
  KDMPayTribute theEmpty({25, 0, 0, 0, 0}, 2, false);
  Run(theEmpty);
  EXPECT_TRUE(GameMessages().empty());
}

TEST_F(KDPlayerMessagesTest, StanceIsToldEverywhereAndAResignationToTheOthers) {
  mOwner->mName = UWideString("Ann");
  mEnemy->mName = UWideString("Bob");
  for (int32_t theLocal : {1, 2}) {
    gWorld.mLocalPlayerIndex = theLocal;
    // The owner takes stance 1 toward player 2. Both the sender's and the target's machine must
    // post exactly one line for it.
    KDMSetDiplomaticStance theStance(2, 1);
    Run(theStance);
    const std::vector<KDInterfacePost> theLines = GameMessages();
    ASSERT_EQ(theLines.size(), 1u) << "local player " << theLocal;
    EXPECT_EQ(theLines[0].mB, 1) << "in the sender's colour";
  }
  // The resigning machine shows no notice of itself; the others do.
  gWorld.mLocalPlayerIndex = 2;
  KDMResign theResign;
  Run(theResign);
  std::vector<KDInterfacePost> theLines = GameMessages();
  ASSERT_EQ(theLines.size(), 1u);
  EXPECT_EQ(theLines[0].mA, 31808);
  EXPECT_EQ(theLines[0].mB, -1) << "in white";
  EXPECT_EQ(theLines[0].mText, UWideString("Ann"));
  // A player that has already resigned ignores a further resignation. Without clearing both fields
  // the second run would post nothing for that reason, and the empty result would say nothing
  // about the local machine.
  mOwner->mGameOverState = 0;
  mOwner->mHasLeft = 0;
  gWorld.mLocalPlayerIndex = 1;
  Run(theResign);
  EXPECT_TRUE(GameMessages().empty());
}

// The type picks the rule by which a line is admitted: 0 for everybody, 1 by friendly stance, 2 by
// hostile stance, 3 by the sender's recipient list. The last two fields are the expected result
// for players 2 and 3.
struct KDChatCase {
  const char* mName;
  uint32_t mType;
  bool mHostileToEnemy;
  bool mThirdIsRecipient;
  bool mEnemySees;
  bool mThirdSees;
};

class KDChatRouting : public KDPlayerMessagesTest, public ::testing::WithParamInterface<KDChatCase> {};

TEST_P(KDChatRouting, ALineReachesOnlyThePlayersItsTypeAdmits) {
  const KDChatCase& theCase = GetParam();
  // Stance 1 shuts player 2 out of lines to allies and admits it to lines to enemies; player 3
  // stays at 0. The custom case makes both friendly, so that only the recipient list can tell them
  // apart.
  mOwner->mStance[2] = theCase.mHostileToEnemy ? 1 : 0;
  mOwner->mStance[3] = 0;
  // The whole list is cleared first, so no recipient is left over from the player's defaults. In
  // the first three cases player 3 is not on it, which shows that those types do not consult the
  // list.
  mOwner->mChatRecipients.fill(0);
  mOwner->mChatRecipients[3] = theCase.mThirdIsRecipient ? 1 : 0;
  // Each machine runs the same message; only its local player differs.
  for (int32_t theLocal : {2, 3, 1}) {
    gWorld.mLocalPlayerIndex = theLocal;
    KDMInGameChat theLine(0, theCase.mType, -1, false);
    theLine.mText = "hello";
    Run(theLine);
    const std::vector<KDInterfacePost> theLines = GameMessages();
    // The sender's own machine, player 1, expects no line for any type, because there the line is
    // shown by a separate echo message.
    const bool theExpected = theLocal == 2 ? theCase.mEnemySees : theLocal == 3 ? theCase.mThirdSees : false;
    ASSERT_EQ(theLines.size(), theExpected ? 1u : 0u) << "local player " << theLocal;
    if (theExpected) {
      EXPECT_EQ(theLines[0].mB, 1);
      EXPECT_EQ(theLines[0].mText, UWideString("hello"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Types, KDChatRouting,
    ::testing::Values(KDChatCase{"EverybodyHears", 0, true, false, true, true},
                      KDChatCase{"AlliesHear", 1, true, false, false, true},
                      KDChatCase{"EnemiesHear", 2, true, false, true, false},
                      KDChatCase{"CustomRecipientsHear", 3, false, true, false, true}),
    [](const ::testing::TestParamInfo<KDChatCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDPlayerMessagesTest, ATypedLineReachesTheScenarioOnEveryMachineAndASystemLineDoesNot) {
  auto* theScenario = new KDScenarioManager();
  // The world's slot takes ownership of the scenario manager; the plain pointer is kept only for
  // asking it for lines and stays valid until the slot is reset at the end.
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset(theScenario);
  // Sent to allies only: the enemy's machine shows nothing, yet its scenario
  // must test the same line; a machine without a local player too.
  mOwner->mStance[2] = 1;
  // The four rounds stand for the enemy, the ally, the sender and a machine without a local
  // player. Scenario state must be equal on all of them, so what a machine displays must not
  // decide what its scenario receives.
  for (int32_t theLocal : {2, 3, 1, -1}) {
    gWorld.mLocalPlayerIndex = theLocal;
    KDMInGameChat theLine(0, 1, -1, false);
    theLine.mText = "Attack now";
    Run(theLine);
    KDMInGameChat theNotice(10071, 4, -1, true);
    Run(theNotice);
    // The sender's echo shows the line on its own machine only.
    KDMInGameChat theEcho(0, 1, -1, false);
    theEcho.mText = "Attack now";
    // An echo repeats text that the ordinary message has already delivered. If it reached the
    // scenario too, two lines would be found below instead of one.
    theEcho.mEcho = true;
    Run(theEcho);
    const std::vector<UWideString> theLines = theScenario->GetPlayerChatLines(static_cast<int32_t>(mOwner->GetNumber()));
    ASSERT_EQ(theLines.size(), 1u) << "local player " << theLocal;
    EXPECT_EQ(theLines[0], UWideString("Attack now"));
    // The line must be filed under its sender alone; a condition that tests another player's chat
    // would otherwise react to it.
    for (int32_t p = 0; p < 17; ++p) {
      if (p != static_cast<int32_t>(mOwner->GetNumber())) EXPECT_TRUE(theScenario->GetPlayerChatLines(p).empty()) << p;
    }
    // Clears the collected line so that the next round again expects exactly one.
    theScenario->Reset();
    GameMessages();
  }
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
}

TEST_F(KDPlayerMessagesTest, ChatSettingsOutOfRangeChangeNothing) {
  mOwner->mChatRecipients.fill(1);
  // Only the first message names a valid slot. It proves that the setting works at all, while 17
  // and the largest unsigned value must leave the list alone.
  KDMSelectCustomPlayerForChat theOff(3, false), theFar(17, false), theHuge(0xFFFFFFFFu, false);
  Run(theOff);
  Run(theFar);
  Run(theHuge);
  std::array<uint8_t, KDPlayer::kPlayerSlots> theExpected{};
  theExpected.fill(1);
  theExpected[3] = 0;
  // Comparing the whole array also catches a write that lands in a wrong slot, which a look at
  // slot 3 alone would miss.
  EXPECT_EQ(mOwner->mChatRecipients, theExpected);
}

TEST_F(KDPlayerMessagesTest, ASecondResignDoesNothing) {
  KDMResign theResign;
  Run(theResign);
  EXPECT_EQ(mOwner->mGameOverState, 2);
  // A marker the first resignation did not write. If the second one ran through, it would stamp
  // its own time over it.
  mOwner->mResignTime = 4321;
  Run(theResign);
  EXPECT_EQ(mOwner->mResignTime, 4321u);
}

TEST_F(KDPlayerMessagesTest, ComputerResignationOfAHumanPlayerDoesNothing) {
  // The message names player 2, not its sender, so it is the enemy's state that must remain
  // untouched.
  KDMCPResignation theResignation(2, true);
  Run(theResignation);
  EXPECT_EQ(mEnemy->mGameOverState, 0);
  EXPECT_EQ(mEnemy->mHasLeft, 0);
}

TEST_F(KDPlayerMessagesTest, StanceTowardAPlayerOutOfRangeChangesNothing) {
  const auto theBefore = mOwner->mStance;
  // 4 is the index just past the current players, while -1 and 1000 lie outside on either side.
  // The valid stance at the end shows that the earlier refusals came from the index.
  for (int32_t theIndex : {-1, 4, 17, 1000}) {
    KDMSetDiplomaticStance theStance(theIndex, 1);
    Run(theStance);
  }
  EXPECT_EQ(mOwner->mStance, theBefore);
  KDMSetDiplomaticStance theStance(2, 1);
  Run(theStance);
  EXPECT_EQ(mOwner->GetStance(2), 1);
}

TEST_F(KDPlayerMessagesTest, CollisionToggleActsOnlyWithANegativeSecondValue) {
  const uint32_t theMode = gWorld.mCollisionDetection;
  const uint32_t theValue = gWorld.mCollisionValue;
  // With a second value of 0 the message is ignored whatever the first one holds.
  KDMToggleCollisionDetection theIgnored(0, 0);
  Run(theIgnored);
  EXPECT_EQ(gWorld.mCollisionDetection, theMode);
  KDMToggleCollisionDetection theStep(0, -1);
  Run(theStep);
  EXPECT_EQ(gWorld.mCollisionDetection, (theMode + 1) % 16);
  // The mode runs through 16 values and wraps around. One step above and 15 here make 16, which
  // brings it back to where it started.
  for (int32_t i = 1; i < 16; ++i) Run(theStep);
  EXPECT_EQ(gWorld.mCollisionDetection, theMode);
  // A first value other than 0 sets the collision value, again only because the second one is
  // negative.
  KDMToggleCollisionDetection theValueSet(500, -1);
  Run(theValueSet);
  EXPECT_EQ(gWorld.mCollisionValue, 500u);
  gWorld.mCollisionValue = theValue;
}

TEST_F(KDPlayerMessagesTest, WithoutCheatsNoPlayerChangesAnothersResourcesOrTheCollisions) {
  gWorld.mCheatsAllowed = false;
  mEnemy->SetResourceAmount(kGold, 70);
  const uint32_t theMode = gWorld.mCollisionDetection;
  // The fourth argument tells adding from removing, and the second names player 2 as the target
  // although player 1 sends. That difference is what needs cheats.
  KDMAddRemoveResources theGift(1000, 2, kGold, true, false), theTheft(50, 2, kGold, false, false);
  KDMToggleCollisionDetection theToggle(0, -1);
  Run(theGift);
  Run(theTheft);
  Run(theToggle);
  EXPECT_EQ(mEnemy->GetResourceAmount(kGold), 70);
  EXPECT_EQ(gWorld.mCollisionDetection, theMode);
  gWorld.mCheatsAllowed = true;
  // The gift refused before is run again unchanged, so only the cheat setting differs: 70 and 1000
  // make 1070.
  Run(theGift);
  EXPECT_EQ(mEnemy->GetResourceAmount(kGold), 1070);
  // A change to another player's stock creates or destroys the amount; it is not moved through the
  // reserve of either side.
  EXPECT_EQ(mEnemy->mEscrowResources[kGold], 0);
  EXPECT_EQ(mOwner->mEscrowResources[kGold], 0);
}

TEST_F(KDPlayerMessagesTest, OwnResourcesMoveBetweenStockAndReserveWithoutCheats) {
  gWorld.mCheatsAllowed = false;
  mOwner->SetResourceAmount(kGold, 30);
  // Removing asks for 50 but only 30 are held, so 30 go into the reserve and the stock ends at 0
  // instead of below it.
  KDMAddRemoveResources theRemove(50, 1, kGold, false, false);
  Run(theRemove);
  EXPECT_EQ(mOwner->GetResourceAmount(kGold), 0);
  EXPECT_EQ(mOwner->mEscrowResources[kGold], 30);
  // Adding draws on the reserve: 20 of the 30 come back and 10 stay. Stock and reserve together
  // remain 30 throughout, which is why no cheats are needed.
  KDMAddRemoveResources theAdd(20, 1, kGold, true, false);
  Run(theAdd);
  EXPECT_EQ(mOwner->GetResourceAmount(kGold), 20);
  EXPECT_EQ(mOwner->mEscrowResources[kGold], 10);
}

TEST_F(KDPlayerMessagesTest, HackedBuildingsNeedTheirWholeFootprintOnTheMapAndCheats) {
  constexpr int32_t kHallClass = 1700;
  KDUnitClass* theHall = MakeClass(kHallClass, 2);
  // The size matters for the edge cases: their points are on or near the border, and a building of
  // this size around them would stick out.
  theHall->mFootprintSize = 3;
  ASSERT_TRUE(KDRegisterUnitClass(theHall));
  struct Case {
    float mX, mY;
    bool mCheats;
    size_t mMade;
  };
  // The last two cases share one position and differ only in cheats, and the last one succeeds.
  // That leaves the position as the reason for the first two refusals and the cheat setting for
  // the third.
  for (const Case& theCase : {Case{0.0f, 10.0f, true, 0}, Case{10.0f, 31.2f, true, 0}, Case{10.0f, 10.0f, false, 0},
                              Case{10.0f, 10.0f, true, 1}}) {
    gWorld.mCheatsAllowed = theCase.mCheats;
    KDMHackANewUnit theHack(kHallClass, theCase.mX, theCase.mY, 1);
    Run(theHack);
    // AdoptMade counts the units made since its previous call, so every round has to call it,
    // including those that expect none.
    EXPECT_EQ(AdoptMade(), theCase.mMade) << theCase.mX << ", " << theCase.mY;
  }
  // An owner that names no player makes nothing either.
  KDMHackANewUnit theNobody(kHallClass, 10.0f, 10.0f, 9);
  Run(theNobody);
  EXPECT_EQ(AdoptMade(), 0u);
  KDReleaseUnitClass(kHallClass);
}

/// Records the media requests the messages make, as the pre-loader takes them.
class KDRecordingClassDataRouter : public KDUnitClassDataRouter {
 public:
  void PostLoadUnitClassData(uint32_t inPlayerNumber, int32_t inClassID, int32_t) override {
    mPosts.push_back({true, inPlayerNumber, inClassID});
  }
  void PostUnloadUnitClassData(uint32_t inPlayerNumber, int32_t inClassID) override {
    mPosts.push_back({false, inPlayerNumber, inClassID});
  }
  struct Post {
    bool mLoad;
    uint32_t mPlayer;
    int32_t mClass;
    // Lets a test compare whole lists, which checks the order of the requests as well as their
    // content.
    bool operator==(const Post&) const = default;
  };
  std::vector<Post> mPosts;
};

TEST_F(KDPlayerMessagesTest, AChosenSpecialClassHoldsItsMediaForEveryPlayerAndIsWhatTheSenderPlaces) {
  constexpr int32_t kTowerClass = 1701, kWallClass = 1702;
  KDUnitClass* theTower = MakeClass(kTowerClass, 2);
  KDUnitClass* theWall = MakeClass(kWallClass, 2);
  ASSERT_TRUE(KDRegisterUnitClass(theTower));
  ASSERT_TRUE(KDRegisterUnitClass(theWall));
  KDRecordingClassDataRouter theRouter;
  // The messages reach the router through this global. It has to be restored before the local
  // router goes out of scope.
  KDUnitClassDataRouter* const theSavedRouter = gUnitClassDataRouter;
  gUnitClassDataRouter = &theRouter;
  gWorld.mCheatsAllowed = true;
  // No class chosen yet: a placement of the sender's own class makes nothing.
  KDMHackANewUnit theOwn(KDMHackANewUnit::kOwnSpecialClass, 10.0f, 10.0f, 1);
  Run(theOwn);
  EXPECT_EQ(AdoptMade(), 0u);
  using Post = KDRecordingClassDataRouter::Post;
  KDMLoadUnitData theTowerChosen(kTowerClass, false);
  Run(theTowerChosen);
  // The choice belongs to the sender alone, but the media are requested for players 1 to 3, since
  // each of them may come to see the unit.
  EXPECT_EQ(mOwner->mHackUnitClassID, kTowerClass);
  EXPECT_EQ(mEnemy->mHackUnitClassID, KDPlayer::kNoHackClass);
  EXPECT_EQ(theRouter.mPosts,
            (std::vector<Post>{{true, 1, kTowerClass}, {true, 2, kTowerClass}, {true, 3, kTowerClass}}));
  Run(theOwn);
  EXPECT_EQ(AdoptMade(), 1u);
  // The same class again changes nothing; another lets go of the first.
  theRouter.mPosts.clear();
  KDMLoadUnitData theAgain(kTowerClass, false);
  Run(theAgain);
  EXPECT_TRUE(theRouter.mPosts.empty());
  KDMLoadUnitData theWallChosen(kWallClass, false);
  Run(theWallChosen);
  // All requests to unload the old class come before the first one to load the new class, player
  // by player in both halves.
  EXPECT_EQ(theRouter.mPosts, (std::vector<Post>{{false, 1, kTowerClass},
                                                  {false, 2, kTowerClass},
                                                  {false, 3, kTowerClass},
                                                  {true, 1, kWallClass},
                                                  {true, 2, kWallClass},
                                                  {true, 3, kWallClass}}));
  // An id without a class from a peer is kept but holds and places nothing.
  theRouter.mPosts.clear();
  // The wall is still let go for all three players, but no load follows because there is no class
  // to load for this id.
  KDMLoadUnitData theNoClass(-5, false);
  Run(theNoClass);
  EXPECT_EQ(theRouter.mPosts,
            (std::vector<Post>{{false, 1, kWallClass}, {false, 2, kWallClass}, {false, 3, kWallClass}}));
  Run(theOwn);
  EXPECT_EQ(AdoptMade(), 0u);
  gUnitClassDataRouter = theSavedRouter;
  KDReleaseUnitClass(kTowerClass);
  KDReleaseUnitClass(kWallClass);
}

TEST_F(KDPlayerMessagesTest, CountdownTimerGoesToTheInterface) {
  KDMUpdateCountdownTimer theUpdate(90000, 2);
  KDMCancelCountdownTimer theCancel;
  Run(theUpdate);
  Run(theCancel);
  // The posts are taken directly, as GameMessages would discard these kinds. The time and the
  // second value must arrive unchanged, and the cancellation after the update.
  const std::vector<KDInterfacePost> thePosts = mCommunications.TakeInterfacePosts();
  ASSERT_EQ(thePosts.size(), 2u);
  EXPECT_EQ(thePosts[0].mID, kkdipUpdateCountdownTimer);
  EXPECT_EQ(thePosts[0].mA, 90000);
  EXPECT_EQ(thePosts[0].mB, 2);
  EXPECT_EQ(thePosts[1].mID, kkdipCancelCountdownTimer);
}

// A recorded message acts only if both conditions hold, so two of the cases each lack exactly one
// of them.
struct KDReplayCase {
  const char* mName;
  bool mPlayingBack;
  bool mOwnSource;
  bool mReplayed;
};

class KDReplayCases : public KDPlayerMessagesTest, public ::testing::WithParamInterface<KDReplayCase> {};

TEST_P(KDReplayCases, TheRecordedZoomAndFrameStateActOnlyInPlaybackOfTheOwnView) {
  const KDReplayCase& theCase = GetParam();
  // A client takes the place of the fixture's communications here because the test needs its local
  // player id and its playback state. The global must point away from it again before it is
  // destroyed.
  KDClient theMachine;
  gCommunications = &theMachine;
  KDPhysics* const theSavedPhysics = gPhysicsThread;
  KDPhysics thePhysics(nullptr, nullptr, false);
  gPhysicsThread = &thePhysics;
  // The process id in the name keeps test processes that run at the same time from using each
  // other's file.
  const std::filesystem::path thePath =
      std::filesystem::temp_directory_path() / ("kd-replay-" + std::to_string(::getpid()) + ".kdr");
  // The temporary stream closes at the end of this statement, so the four bytes are in the file
  // before playback opens it.
  std::ofstream(thePath, std::ios::binary) << "HEAD";
  if (theCase.mPlayingBack) ASSERT_EQ(theMachine.mRecordPlayback.PlaybackMode(thePath.string(), 4), keseOK);
  const float theSavedZoom = gCameraControl.mZoom;
  // Zoom and frame recording start at values opposite to those in the messages, 0.5 against 1.0
  // and 1 against off. Both acting and not acting can then be told from the result.
  gCameraControl.mZoom = 0.5f;
  thePhysics.mRecordFrames = 1;
  const uint8_t theSource = theCase.mOwnSource ? theMachine.GetLocalPlayerID() : kEnemyID;
  KDMZoomInfo theZoom(1.0f);
  Run(theZoom, theSource);
  KDMRecordFrames theFrames(false);
  Run(theFrames, theSource);
  EXPECT_FLOAT_EQ(gCameraControl.mZoom, theCase.mReplayed ? 1.0f : 0.5f);
  EXPECT_EQ(thePhysics.mRecordFrames, theCase.mReplayed ? 0 : 1);
  gCameraControl.mZoom = theSavedZoom;
  gPhysicsThread = theSavedPhysics;
  // Playback is stopped before the file it reads from is removed.
  theMachine.mRecordPlayback.Stop();
  gCommunications = &mCommunications;
  std::filesystem::remove(thePath);
}

INSTANTIATE_TEST_SUITE_P(Replay, KDReplayCases,
                         ::testing::Values(KDReplayCase{"PlaybackOwnView", true, true, true},
                                           KDReplayCase{"PlaybackAnotherView", true, false, false},
                                           KDReplayCase{"NoPlayback", false, true, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace

namespace {

// One message about a player number and the id it continues under, with the ids of all three
// players expected afterwards. A refused message leaves them at 11, 12 and 13.
struct KDMigrationSlotCase {
  const char* mName;
  uint8_t mSource;
  uint8_t mNumber;
  uint8_t mID;
  std::array<uint8_t, 3> mIDs;  ///< players 1 to 3 afterwards
  uint8_t mResigned;            ///< the player number that resigned, or 0
};

class KDMigrationSlotInfoCases : public KDPlayerMessagesTest, public ::testing::WithParamInterface<KDMigrationSlotCase> {};

// After a migration each machine learns under which id every player goes
// on: a player that goes on keeps its selection number under its new id,
// one no machine carries resigns, and only the host may say so.
TEST_P(KDMigrationSlotInfoCases, RenumbersOrResignsPlayersOnTheHostsWordAlone) {
  const KDMigrationSlotCase& theCase = GetParam();
  // Indexed by communication id and not by player number, so a new id needs the entry carried
  // over. The three different numbers reveal a copy taken from the wrong player.
  auto& theNumbers = mCommunications.mSelection.mRecordedSelectionNumbers;
  theNumbers[kOwnerID] = 3;
  theNumbers[kEnemyID] = 7;
  theNumbers[13] = 9;
  KDMMigrationSlotInfo theInformation(theCase.mNumber, theCase.mID);
  Run(theInformation, theCase.mSource);
  const std::array<KDPlayer*, 3> thePlayers{mOwner, mEnemy, mThird};
  const std::array<uint8_t, 3> theOldIDs{kOwnerID, kEnemyID, 13};
  for (size_t i = 0; i < thePlayers.size(); ++i) {
    EXPECT_EQ(thePlayers[i]->mCommID, theCase.mIDs[i]) << "player " << i + 1;
    const bool theResigned = theCase.mResigned == i + 1;
    EXPECT_EQ(thePlayers[i]->mHasLeft, theResigned ? 1 : 0) << "player " << i + 1;
    // A player dropped by the migration ends in state 1, unlike one that resigns by its own
    // message, which ends in state 2.
    EXPECT_EQ(thePlayers[i]->mGameOverState, theResigned ? 1 : 0) << "player " << i + 1;
    // Skips players that kept their id, where there is nothing to carry over, and the one without
    // an id, whose value must not be used as an index. For player 3 going from 13 to 20, entry 20
    // must now hold 9.
    if (theCase.mIDs[i] != theOldIDs[i] && theCase.mIDs[i] != RTSPlayer::kNoCommID) {
      EXPECT_EQ(theNumbers[theCase.mIDs[i]], theNumbers[theOldIDs[i]]) << "the number goes with the player";
    }
  }
  bool theLeaveLine = false;
  for (const KDInterfacePost& thePost : mCommunications.TakeInterfacePosts()) {
    // The leave line is posted as a chat line and not as a game message, so GameMessages would not
    // return it. It must appear exactly when a player resigned.
    theLeaveLine = theLeaveLine || (thePost.mID == kkdipChatLine && thePost.mA == 30612);
  }
  EXPECT_EQ(theLeaveLine, theCase.mResigned != 0);
}

// The first two cases carry the same number and id and differ only in the source, which shows that
// the sender decides. The last two name number 0 and number 4, just outside players 1 to 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDMigrationSlotInfoCases,
    ::testing::Values(
        KDMigrationSlotCase{"FromAJoinerNothing", 12, 3, 20, {11, 12, 13}, 0},
        KDMigrationSlotCase{"APlayerGoesOnUnderANewID", kNEAddressServer, 3, 20, {11, 12, 20}, 0},
        KDMigrationSlotCase{"TheNewHostTakesTheHostsID", kNEAddressServer, 2, kNEAddressServer, {11, kNEAddressServer, 13}, 0},
        KDMigrationSlotCase{"APlayerNoMachineCarriesResigns", kNEAddressServer, 1, RTSPlayer::kNoCommID,
                            {RTSPlayer::kNoCommID, 12, 13}, 1},
        KDMigrationSlotCase{"NumberZeroNamesNoPlayer", kNEAddressServer, 0, 20, {11, 12, 13}, 0},
        KDMigrationSlotCase{"ANumberPastThePlayers", kNEAddressServer, 4, 20, {11, 12, 13}, 0}),
    [](const ::testing::TestParamInfo<KDMigrationSlotCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDPlayerMessagesTest, OnlyTheHostsRestartEndsTheMigration) {
  for (const uint8_t theSource : {uint8_t{12}, kNEAddressServer}) {
    // Set anew in each round, so that the host's message meets a running migration whatever the
    // round before did to the flag.
    mCommunications.mSelection.mMigrating = true;
    KDMGameRestarting theRestart;
    Run(theRestart, theSource);
    // The source is converted to int for the failure text, since an 8-bit value would be printed
    // as a character.
    EXPECT_EQ(mCommunications.mSelection.mMigrating, theSource != kNEAddressServer) << int{theSource};
  }
}

}  // namespace
