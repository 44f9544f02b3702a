// The diplomacy and tribute screen on the sample form 27: rows, tribute
// clicks and their reservations, OK's messages, and that every way of
// closing gives back exactly what the buttons took.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISKeyboard.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "kadrel/communications/KDMCheatMessages.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDHotKeyTable.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIEDiplomacyEvents.h"
#include "kadrel/ui/KDUIEGameCommands.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/ui/KDHeldShift.h"

namespace {
// Gives the fixture the complete sample forms file as one string, or an empty string if it can't
// be opened.
std::string DiplomacySampleForms() {
  std::ifstream theFile(std::string(ORVANE_SOURCE_DIR) + "/data/ui/forms.xml");
  std::ostringstream theText;
  theText << theFile.rdbuf();
  return theText.str();
}

// An index into the player's mResources. On the screen this kind is the first header amount and
// the tribute button at row offset 6.
constexpr int32_t kDSFood = 2;

// Turns a row and an offset within it into a control ID, so row 2 with offset 6 is kkddsFirstRow +
// 2 * kkddsRowPitch + 6. The tests use offset 1 for the private-chat box, 2 for the name, 5 for
// the alliance box and 6 to 9 for the tribute buttons.
uint32_t DSRow(uint32_t inRow, uint32_t inOffset) { return kkddsFirstRow + inRow * kkddsRowPitch + inOffset; }

// Sets up a world of four players seen from player 1 and records the messages the screen sends. No
// simulation applies them, so the tests judge the screen by the messages and by its own labels and
// buttons.
class KDUIEDiplomacyTest : public KDUIManagerFixture {
 public:
  std::string Forms() const override { return DiplomacySampleForms(); }

  void SetUp() override {
    KDUIManagerFixture::SetUp();
    mSavedCount = gWorld.mNumberOfPlayers;
    mSavedLocal = gWorld.mLocalPlayerIndex;
    mSavedLocked = gWorld.mDiplomacyLocked;
    for (uint32_t i = 0; i < 5; ++i) mSavedPlayers[i] = gWorld.mPlayers[i];
    // Local player 1; 2 "Cid" hostile, 3 "Bea" allied to the local player,
    // 4 "Abe" hostile.
    const char* const kNames[] = {"Me", "Cid", "Bea", "Abe"};
    for (uint32_t i = 1; i <= 4; ++i) {
      mPlayers.push_back(std::make_unique<KDHumanPlayer>(UWideString(kNames[i - 1]), i));
      mPlayers.back()->mCommID = static_cast<uint8_t>(10 + i);
      gWorld.mPlayers[i] = mPlayers.back().get();
    }
    // Stance 0 is allied and 1 hostile. Everyone starts hostile to all but themselves, then the
    // two lines after the loop ally players 1 and 3 in both directions.
    for (uint32_t i = 1; i <= 4; ++i) {
      for (uint32_t j = 1; j <= 4; ++j) Player(i).mStance[j] = i == j ? 0 : 1;
    }
    Player(1).mStance[3] = 0;
    Player(3).mStance[1] = 0;
    // With this fee a tribute of 100 costs the payer 130.
    Player(1).mTributeFee = 0.3f;
    // Slot 0 is counted too, so four players in slots 1 to 4 make 5.
    gWorld.mNumberOfPlayers = 5;
    gWorld.mLocalPlayerIndex = 1;
    gWorld.mDiplomacyLocked = false;
    KDGetCommunicationsLink().mSendToAll = [this](KDMessage* inMessage) { mSent.emplace_back(inMessage); };
  }
  void TearDown() override {
    // Forms still open are popped first, because closing the diplomacy screen can send give-back
    // messages. The players must still be in the world then, and mSent must still be waiting to be
    // released.
    if (gUIManager != nullptr) {
      while (gUIManager->GetStackDepth() > 0) gUIManager->Pop(false);
    }
    for (uint32_t i = 0; i < 5; ++i) gWorld.mPlayers[i] = mSavedPlayers[i];
    gWorld.mNumberOfPlayers = mSavedCount;
    gWorld.mLocalPlayerIndex = mSavedLocal;
    gWorld.mDiplomacyLocked = mSavedLocked;
    for (KDMessage* theMessage : mSent) theMessage->Dereference();
    KDUIManagerFixture::TearDown();
    // The players go last, when the world no longer points at them.
    mPlayers.clear();
  }

  // Takes the world's index, which starts at 1, while mPlayers starts at 0.
  KDPlayer& Player(uint32_t inIndex) { return *mPlayers[inIndex - 1]; }
  UIForm& Diplomacy() { return *Form(kkddsForm); }
  void Open() { Manager().Push(&Diplomacy(), true); }
  UIButton& Button(uint32_t inID) { return *Diplomacy().GetControl<UIButton>(inID); }
  UICheckBox& Box(uint32_t inID) { return *Diplomacy().GetControl<UICheckBox>(inID); }
  std::string Label(uint32_t inID) { return Diplomacy().GetControl<UITextLabel>(inID)->GetText(); }
  // The assertion sits in a helper, so a failure leaves only the helper, and the calling test runs
  // on.
  void LeftClick(uint32_t inID) { ASSERT_EQ(Button(inID).FireTrigger(kuitrReleased, 0), kuieDone); }
  void RightClick(uint32_t inID) { ASSERT_EQ(Button(inID).FireTrigger(kuitrRightReleased, 0), kuieDone); }

  template <typename T>
  std::vector<T*> SentOf() {
    std::vector<T*> theFound;
    for (KDMessage* theMessage : mSent) {
      if (auto* const theTyped = dynamic_cast<T*>(theMessage)) theFound.push_back(theTyped);
    }
    return theFound;
  }
  /// What the resource messages left the local player with, per kind, as
  /// the simulation would apply them: removed minus added back.
  std::array<int32_t, 7> NetTaken() {
    std::array<int32_t, 7> theNet{};
    for (KDMAddRemoveResources* theMessage : SentOf<KDMAddRemoveResources>()) {
      EXPECT_EQ(theMessage->mTargetPlayer, 1u);
      // Taking 78 counts as +78 and giving 78 back as -78, so a total of zero means the player has
      // lost nothing and gained nothing.
      theNet[theMessage->mResourceKind] += theMessage->mAdd ? -static_cast<int32_t>(theMessage->mAmount)
                                                            : static_cast<int32_t>(theMessage->mAmount);
    }
    return theNet;
  }

  // Owns the players, while the world's slots only point at them.
  std::vector<std::unique_ptr<KDPlayer>> mPlayers;
  std::array<RTSPlayer*, 5> mSavedPlayers{};
  std::vector<KDMessage*> mSent;
  uint32_t mSavedCount = 0;
  int32_t mSavedLocal = -1;
  bool mSavedLocked = false;
};

/// The game screen's own key for the screen (Ctrl+D), with diplomacy locked
/// or not: the screen opens either way; locked, its alliance boxes are
/// disabled and OK sends no stance, while the chat choices still go out.
class KDUIEDiplomacyByKey : public KDUIEDiplomacyTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KDUIEDiplomacyByKey, TheGameScreensKeyOpensTheScreenWithItsRows) {
  const bool theLocked = GetParam();
  gWorld.mDiplomacyLocked = theLocked;
  constexpr uint32_t kKeyD = 32;
  // The key is looked up by the local player's civilization, and its entry is in the table before
  // BindGameHotKeys() runs on the game screen.
  mInterface->GetHotKeyTable().SetEntry(Player(1).GetCivilizationNumber(), 0,
                                         std::string(kkduiHotKeyPrefix) + "_Alliances & Tribute screen",
                                         KDHotKeyCombination{0, kisModifierControl, kKeyD});
  auto* const theGame = dynamic_cast<KDUIFMainGame*>(Form(11));
  ASSERT_NE(theGame, nullptr);
  Manager().Push(theGame, true);
  theGame->BindGameHotKeys();
  EXPECT_TRUE(theGame->KeyPressed(kKeyD, kisModifierControl));
  // The current form is read only after Settle(), here as well as after OK.
  Settle();
  ASSERT_EQ(gUIManager->GetCurrentForm(), &Diplomacy());
  // The form's own open event filled the rows.
  EXPECT_NE(Label(DSRow(0, 2)).find("Bea"), std::string::npos);
  EXPECT_NE(Label(DSRow(2, 2)).find("Cid"), std::string::npos);
  EXPECT_EQ(Box(DSRow(1, 5)).GetEnabled(), !theLocked);
  // Ally with Abe (row 1) and flip his private-chat choice, then OK.
  const bool theChatBefore = Box(DSRow(1, 1)).GetChecked();
  // With diplomacy locked this box is disabled and the click does nothing, while the click on the
  // chat box next to it counts in both runs.
  Box(DSRow(1, 5)).MouseUp({}, 0, true);
  Box(DSRow(1, 1)).MouseUp({}, 0, true);
  ASSERT_EQ(Button(kkddsOKButton).FireTrigger(kuitrReleased, 0), kuieDone);
  const auto theStances = SentOf<KDMSetDiplomaticStance>();
  if (theLocked) {
    EXPECT_TRUE(theStances.empty());
  } else {
    ASSERT_EQ(theStances.size(), 1u);
    // Messages carry the player's index and not the row: Abe stands in row 1 but is player 4.
    EXPECT_EQ(theStances[0]->mOtherIndex, 4);
    EXPECT_EQ(theStances[0]->mStance, 0u);
  }
  const auto theChats = SentOf<KDMSelectCustomPlayerForChat>();
  ASSERT_EQ(theChats.size(), 1u);
  EXPECT_EQ(theChats[0]->mPlayerIndex, 4u);
  EXPECT_EQ(theChats[0]->mOn, !theChatBefore);
  Settle();
  EXPECT_EQ(gUIManager->GetCurrentForm(), theGame);
}

INSTANTIATE_TEST_SUITE_P(Diplomacy, KDUIEDiplomacyByKey, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& inInfo) {
                           return std::string(inInfo.param ? "Locked" : "Open");
                         });

/// The game screen's buttons as a player clicks them: "Dipl" and each
/// resource counter open the alliances and tribute screen, "Menu" the
/// options menu.
TEST_F(KDUIEDiplomacyTest, TheGameScreensButtonsOpenTheScreenAndTheMenu) {
  auto* const theGame = dynamic_cast<KDUIFMainGame*>(Form(11));
  ASSERT_NE(theGame, nullptr);
  Manager().Push(theGame, true);
  struct Case {
    uint32_t mControl, mForm;
  };
  // Control 0 is "Dipl", 6 and 10 are two of the resource counters, and 4 is "Menu".
  for (const Case c : {Case{0, kkddsForm}, Case{6, kkddsForm}, Case{10, kkddsForm}, Case{4, kkduiOptionsMenuForm}}) {
    UIControl* const theButton = theGame->GetControlByID(c.mControl);
    ASSERT_NE(theButton, nullptr) << c.mControl;
    EXPECT_EQ(theButton->FireTrigger(kuitrReleased, 0), kuieDone) << c.mControl;
    Settle();
    ASSERT_EQ(gUIManager->GetCurrentForm(), Form(c.mForm)) << "control " << c.mControl;
    // Pops the opened form, so that the next button is clicked with the game screen on top again.
    Manager().Pop(false);
    Settle();
    ASSERT_EQ(gUIManager->GetCurrentForm(), theGame) << c.mControl;
  }
}

TEST_F(KDUIEDiplomacyTest, RowsListAlliesFirstThenByName) {
  // Bea comes first as the only ally, though her index is 3. Abe and Cid follow by name, which
  // puts player 4 ahead of player 2.
  EXPECT_EQ(KDBuildDiplomacyPlayerList(1), (std::vector<uint32_t>{3, 4, 2}));
  Player(1).mResources[kDSFood] = 250;
  Open();
  EXPECT_EQ(Label(kkddsHeaderFirstAmount), "250");
  EXPECT_FALSE(Diplomacy().GetControlByID(kkddsHeaderFirstAmount + 4)->IsShown());
  EXPECT_NE(Label(DSRow(0, 2)).find("Bea"), std::string::npos);
  EXPECT_NE(Label(DSRow(1, 2)).find("Abe"), std::string::npos);
  EXPECT_NE(Label(DSRow(2, 2)).find("Cid"), std::string::npos);
  EXPECT_TRUE(Box(DSRow(0, 5)).GetChecked());
  EXPECT_FALSE(Box(DSRow(1, 5)).GetChecked());
  // Three other players fill rows 0 to 2, so the fourth row stays hidden.
  EXPECT_FALSE(Diplomacy().GetControlByID(DSRow(3, 0))->IsShown());
  EXPECT_FALSE(Diplomacy().GetControlByID(DSRow(0, 10))->IsShown());
  // The hostile rows sit lower by the gap than one pitch would put them.
  const float thePitch = Diplomacy().GetControlByID(DSRow(1, 0))->GetRectangle().mTop -
                         Diplomacy().GetControlByID(DSRow(0, 0))->GetRectangle().mTop;
  const float theNext = Diplomacy().GetControlByID(DSRow(2, 0))->GetRectangle().mTop -
                        Diplomacy().GetControlByID(DSRow(1, 0))->GetRectangle().mTop;
  EXPECT_GT(thePitch, theNext);
}

TEST_F(KDUIEDiplomacyTest, ClickTakesOnlyWhatTheHeaderAffords) {
  Player(1).mResources[kDSFood] = 20;
  Open();
  // A full step would be 100, but 20 food covers only 15: 15 × 1.3001 is 19.5 and is charged as
  // 20, while 16 would cost 21. The button shows the amount sent, and the message and header show
  // the cost with the fee.
  LeftClick(DSRow(0, 6));
  EXPECT_EQ(Button(DSRow(0, 6)).GetText(), "15");
  EXPECT_EQ(Label(kkddsHeaderFirstAmount), "0");
  ASSERT_EQ(SentOf<KDMAddRemoveResources>().size(), 1u);
  const KDMAddRemoveResources& theTaken = *SentOf<KDMAddRemoveResources>()[0];
  EXPECT_EQ(theTaken.mAmount, 20u);
  EXPECT_FALSE(theTaken.mAdd);
  EXPECT_FALSE(theTaken.mClear);
  // Nothing more is affordable: a further click changes nothing.
  LeftClick(DSRow(0, 6));
  EXPECT_EQ(SentOf<KDMAddRemoveResources>().size(), 1u);
}

TEST_F(KDUIEDiplomacyTest, ShiftStepsFiveHundredUpToTheCeiling) {
  // Enough that the stock never sets the limit: even 99999 costs only about 130009 with the fee.
  Player(1).mResources[kDSFood] = 1000000;
  Open();
  KDHeldShift theShift;
  LeftClick(DSRow(0, 6));
  EXPECT_EQ(Button(DSRow(0, 6)).GetText(), "500");
  // The 200th click overall would reach 100000 and is cut to 99999. The clicks after it must leave
  // the amount there.
  for (int i = 0; i < 250; ++i) LeftClick(DSRow(0, 6));
  EXPECT_EQ(Button(DSRow(0, 6)).GetText(), "99999");
}

TEST_F(KDUIEDiplomacyTest, RightClickGivesBackWhatTheButtonTook) {
  Player(1).mResources[kDSFood] = 78;
  Open();
  LeftClick(DSRow(0, 6));
  ASSERT_EQ(Button(DSRow(0, 6)).GetText(), "60");  // 60 × 1.3001 rounds to 78
  // One step down from 60 stops at 0 instead of going negative. What comes back is the 78 that was
  // charged, fee included, and not the 60 shown on the button.
  RightClick(DSRow(0, 6));
  EXPECT_EQ(Button(DSRow(0, 6)).GetText(), "0");
  ASSERT_EQ(SentOf<KDMAddRemoveResources>().size(), 2u);
  EXPECT_TRUE(SentOf<KDMAddRemoveResources>()[1]->mAdd);
  EXPECT_EQ(SentOf<KDMAddRemoveResources>()[1]->mAmount, 78u);
  EXPECT_EQ(Label(kkddsHeaderFirstAmount), "78");
}

TEST_F(KDUIEDiplomacyTest, DefeatedRowHasNoControls) {
  // This is set before the screen opens, as the rows are filled on opening.
  Player(4).mGameOverState = 2;
  Open();
  // Abe is row 1.
  EXPECT_TRUE(Diplomacy().GetControlByID(DSRow(1, 0))->IsShown());
  EXPECT_EQ(KDGetDiplomacySwatch(Player(4), false), (KDDiplomacySwatch{0.5859375f, 0.7734375f, {0.667f, 0.616f, 0.0f}}));
  // All of the row's boxes and tribute buttons are hidden, while the control at offset 0 stays.
  // Row 0 is checked afterwards to show that only the defeated player's row is affected.
  for (const uint32_t theOffset : {1u, 3u, 5u, 6u, 7u, 8u, 9u}) {
    EXPECT_FALSE(Diplomacy().GetControlByID(DSRow(1, theOffset))->IsShown()) << theOffset;
  }
  EXPECT_TRUE(Diplomacy().GetControlByID(DSRow(0, 6))->IsShown());
}

TEST_F(KDUIEDiplomacyTest, OKSendsStanceChatAndTributesAfterGivingTheReserveBack) {
  Player(1).mResources[kDSFood] = 10000;
  Open();
  // Leave the alliance with Bea, chat privately with Cid, tribute to all three.
  Box(DSRow(0, 5)).MouseUp({}, 0, true);
  Box(DSRow(2, 1)).MouseUp({}, 0, true);
  for (uint32_t theRow = 0; theRow < 3; ++theRow) LeftClick(DSRow(theRow, 6));
  Button(kkddsOKButton).FireTrigger(kuitrReleased, 0);
  const auto theStances = SentOf<KDMSetDiplomaticStance>();
  // Only a stance that differs from the current one is sent, so the two hostile players left alone
  // produce no message.
  ASSERT_EQ(theStances.size(), 1u);
  EXPECT_EQ(theStances[0]->mOtherIndex, 3);
  EXPECT_EQ(theStances[0]->mStance, 1u);
  const auto theChats = SentOf<KDMSelectCustomPlayerForChat>();
  ASSERT_EQ(theChats.size(), 1u);
  EXPECT_EQ(theChats[0]->mPlayerIndex, 2u);
  const auto theTributes = SentOf<KDMPayTribute>();
  ASSERT_EQ(theTributes.size(), 3u);
  // Tributes go out in the order of the rows, which is why the receivers are 3, 4, 2 and not
  // sorted by index.
  EXPECT_EQ((std::vector<int>{theTributes[0]->mReceiverIndex, theTributes[1]->mReceiverIndex, theTributes[2]->mReceiverIndex}),
            (std::vector<int>{3, 4, 2}));
  // None empties the payer's treasury.
  EXPECT_EQ((std::vector<bool>{theTributes[0]->mEmptyTreasury, theTributes[1]->mEmptyTreasury, theTributes[2]->mEmptyTreasury}),
            (std::vector<bool>{false, false, false}));
  // mAmounts is counted by the screen's columns, so food is entry 0 here although it is kind 2 in
  // mResources.
  EXPECT_EQ(theTributes[0]->mAmounts[0], 100);
  // The tributes are paid from the stock when they run: the reserve came
  // back to the stock ahead of them, and closing afterwards gives nothing
  // back a second time.
  EXPECT_EQ(NetTaken(), (std::array<int32_t, 7>{}));
  size_t theLastGiveBack = 0;
  size_t theFirstTribute = mSent.size();
  // Any resource message moves theLastGiveBack, a taking as well as a giving back. The comparison
  // below therefore demands that all of them come before the first tribute.
  for (size_t i = 0; i < mSent.size(); ++i) {
    if (dynamic_cast<KDMAddRemoveResources*>(mSent[i]) != nullptr) theLastGiveBack = i;
    if (dynamic_cast<KDMPayTribute*>(mSent[i]) != nullptr) theFirstTribute = std::min(theFirstTribute, i);
  }
  EXPECT_LT(theLastGiveBack, theFirstTribute);
  const size_t theBefore = SentOf<KDMAddRemoveResources>().size();
  Manager().Pop(false);
  EXPECT_EQ(SentOf<KDMAddRemoveResources>().size(), theBefore);
}

TEST_F(KDUIEDiplomacyTest, LockedDiplomacySendsNoStance) {
  gWorld.mDiplomacyLocked = true;
  Open();
  EXPECT_FALSE(Box(DSRow(0, 5)).GetEnabled());
  // The box shows the alliance with Bea. Being disabled, it ignores the click and stays checked,
  // so OK has no change to send.
  Box(DSRow(0, 5)).MouseUp({}, 0, true);
  EXPECT_TRUE(Box(DSRow(0, 5)).GetChecked());
  Button(kkddsOKButton).FireTrigger(kuitrReleased, 0);
  EXPECT_TRUE(SentOf<KDMSetDiplomaticStance>().empty());
}

/// Reserve on several buttons and columns, then leave the screen one way:
/// the resources that left the player all come back, to the unit.
struct LeaveCase {
  // Also becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores only.
  const char* mName;
  // A plain function pointer, so the lambdas below can't capture anything and reach the screen
  // through the fixture they are given.
  void (*mLeave)(KDUIEDiplomacyTest&);
};

class KDUIEDiplomacyLeave : public KDUIEDiplomacyTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(KDUIEDiplomacyLeave, EveryCloseButOKGivesBackExactly) {
  // Each of the four tribute columns gets 5000. The busiest one, food, rises to 14 steps of 100,
  // which cost about 1918 at this fee, so no click is cut short by the stock.
  for (int32_t theKind = 2; theKind <= 5; ++theKind) Player(1).mResources[static_cast<size_t>(theKind)] = 5000;
  Player(1).mTributeFee = 0.37f;
  Open();
  // Rises and falls whose per-step rounding differs from a rounding of the
  // column's sum.
  for (int i = 0; i < 7; ++i) {
    LeftClick(DSRow(0, 6));
    LeftClick(DSRow(1, 6));
    LeftClick(DSRow(2, 7));
  }
  RightClick(DSRow(1, 6));
  LeftClick(DSRow(0, 8));
  // Up, down and up again on one button, so the amount given back in between must not be returned
  // once more on leaving.
  LeftClick(DSRow(2, 9));
  RightClick(DSRow(2, 9));
  LeftClick(DSRow(2, 9));
  const auto theTaken = NetTaken();
  // Makes sure something is reserved before leaving; without that, the zero total below would
  // prove nothing.
  ASSERT_GT(theTaken[2], 0);
  GetParam().mLeave(*this);
  EXPECT_EQ(NetTaken(), (std::array<int32_t, 7>{})) << GetParam().mName;
  // A message with mClear set must be a giving back, never a taking.
  for (const KDMAddRemoveResources* theMessage : SentOf<KDMAddRemoveResources>()) {
    if (theMessage->mClear) EXPECT_TRUE(theMessage->mAdd);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Closes, KDUIEDiplomacyLeave,
    ::testing::Values(
        LeaveCase{"Clear", [](KDUIEDiplomacyTest& inTest) { inTest.Button(kkddsClearButton).FireTrigger(kuitrReleased, 0); }},
        LeaveCase{"Cancel",
                  [](KDUIEDiplomacyTest& inTest) {
                    // Cancel only counts as done after Settle(), so the messages are summed when
                    // the form has closed.
                    inTest.Button(kkddsCancelButton).FireTrigger(kuitrReleased, 0);
                    inTest.Settle();
                  }},
        LeaveCase{"PoppedByTheGame", [](KDUIEDiplomacyTest& inTest) { inTest.Manager().Pop(false); }},
        LeaveCase{"ClearThenPop",
                  [](KDUIEDiplomacyTest& inTest) {
                    // Clear already returns the reserve. If the pop returned it again, the net
                    // would fall below zero by that amount and the test would fail.
                    inTest.Button(kkddsClearButton).FireTrigger(kuitrReleased, 0);
                    inTest.Manager().Pop(false);
                  }}),
    [](const ::testing::TestParamInfo<LeaveCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUIEDiplomacyTest, CancelClosesTheFormOnce) {
  Player(1).mResources[kDSFood] = 500;
  Open();
  LeftClick(DSRow(0, 6));
  Button(kkddsCancelButton).FireTrigger(kuitrReleased, 0);
  Settle();
  EXPECT_FALSE(Manager().IsFormOnStack(&Diplomacy()));
  const auto theBack = SentOf<KDMAddRemoveResources>();
  // Exactly one taking and one giving back: the button's handler and the closing of the form must
  // not both return the reserve.
  ASSERT_EQ(theBack.size(), 2u);
  EXPECT_TRUE(theBack[1]->mClear);
  EXPECT_EQ(theBack[1]->mAmount, theBack[0]->mAmount);
}

// Here the local player is the one out of the game. The clicks are still handled, as LeftClick()
// asserts kuieDone, but the amount stays 0 and neither the tribute button nor OK sends anything.
TEST_F(KDUIEDiplomacyTest, OutOfTheGameClicksChangeNothing) {
  Player(1).mResources[kDSFood] = 500;
  Player(1).mGameOverState = 2;
  Open();
  LeftClick(DSRow(0, 6));
  Button(kkddsOKButton).FireTrigger(kuitrReleased, 0);
  EXPECT_EQ(Button(DSRow(0, 6)).GetText(), "0");
  EXPECT_TRUE(mSent.empty());
}

TEST(KDAffordableTribute, LargestAmountWithinTheHolding) {
  struct Case {
    int32_t mHave;
    float mFee;
    int32_t mAffordable;
  };
  for (const Case& theCase : {Case{20, 0.3f, 15}, Case{0, 0.3f, 0}, Case{1, 0.0f, 0}, Case{78, 0.3f, 60},
                              Case{100000, 0.0f, 99990}}) {
    const int32_t theAmount = KDAffordableTribute(theCase.mHave, theCase.mFee);
    EXPECT_EQ(theAmount, theCase.mAffordable) << theCase.mHave << " at " << theCase.mFee;
    // Recomputes the charge, which must stay within the holding after rounding. The extra 0.0001
    // makes a difference even without a fee: 99990 costs 100000, while 99991 would cost 100001.
    EXPECT_LE(std::lround(theAmount * (theCase.mFee + 1.0001)), theCase.mHave);
  }
}
}  // namespace
