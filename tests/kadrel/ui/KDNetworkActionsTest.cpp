// The network game actions' rules: the name test, the found-game list, the
// pause decisions and literal chat text.
#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "engine/u/UResourceFile.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIFormDatabase.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDNetworkGame.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDNetworkActions.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Installs a string table of its own in the global gResource, so the messages expected from
// KDValidateName depend only on the texts set here.
class KDValidateNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each of these rules gets a text made of S and its string number, so an expected message
    // names the rule that failed: an empty name gives S10084.
    for (uint32_t theID : {kkdsNameEmpty, kkdsNameLeadingSpace, kkdsNameTrailingSpace, kkdsNameDoubleSpace}) {
      mStrings.SetString(theID, UWideString("S" + std::to_string(theID)));
    }
    // The two insertions are the label of the kind of name and then the character: "a@b" as a
    // player name gives "S10081 player @".
    mStrings.SetString(kkdsNameBadCharacter, UWideString("S10081 %s %s"));
    mStrings.SetString(kkdsPlayerNameLabel, UWideString("player"));
    mStrings.SetString(kkdsGameNameLabel, UWideString("game"));
    gResource = &mStrings;
  }
  // gResource points at a member of the fixture, so it must be cleared before the fixture is
  // destroyed.
  void TearDown() override { gResource = nullptr; }
  UResourceFile mStrings;
};

struct NameCase {
  const char* mName;
  std::string mText;
  // True puts the player label into the bad-character message, false the game label.
  bool mPlayer;
  const char* mMessage;  ///< null: valid
};

class KDValidateNames : public KDValidateNameTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(KDValidateNames, GivesTheFirstFailingRule) {
  // The sentinel shows that a valid name leaves the caller's message alone instead of clearing it.
  std::string theMessage = "untouched";
  const bool theValid = KDValidateName(GetParam().mText, GetParam().mPlayer, theMessage);
  if (GetParam().mMessage == nullptr) {
    EXPECT_TRUE(theValid);
    EXPECT_EQ(theMessage, "untouched");
  } else {
    EXPECT_FALSE(theValid);
    EXPECT_EQ(theMessage, GetParam().mMessage);
  }
}

// The cases fix the order of the rules. " a\tb" reports the tab, not the leading space, so
// characters are tested before spaces; a lone space breaks both the leading and the trailing rule
// and reports the leading one. A control character is shown as # and its decimal code, 0x7f as
// #127. The ideographic space's literal is split before "Ada" because A, d and a are hexadecimal
// digits and would be read into the escape.
INSTANTIATE_TEST_SUITE_P(
    Rules, KDValidateNames,
    ::testing::Values(NameCase{"Plain", "Ada Lovelace", true, nullptr},
                      NameCase{"Multibyte", "J\xC3\xBCrgen M\xC3\xBCller", true, nullptr},
                      NameCase{"LeadByteLast", "Name\xC3", true, nullptr},
                      NameCase{"Empty", "", true, "S10084"},
                      NameCase{"AtSignPlayer", "a@b", true, "S10081 player @"},
                      NameCase{"BackslashGame", "a\\b", false, "S10081 game \\"},
                      NameCase{"DeleteCharacter", "a\x7f", true, "S10081 player #127"},
                      NameCase{"TabBeforeSpaceRules", " a\tb", true, "S10081 player #9"},
                      NameCase{"LeadingSpace", " Ada", true, "S10085"},
                      NameCase{"LeadingIdeographicSpace", "\xE3\x80\x80" "Ada", true, "S10085"},
                      NameCase{"TrailingSpace", "Ada ", false, "S10082"},
                      NameCase{"DoubleSpace", "Ada  Byron", true, "S10083"},
                      NameCase{"OnlyASpace", " ", true, "S10085"}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST(KDFoundGames, SortByBytesAndKeepTheSelection) {
  std::deque<std::string> theNames = {"b", "\xC3\xA9t\xC3\xA9", "B", "a", "Z", "a"};
  // Byte order puts capitals before small letters and the UTF-8 lead byte 0xC3 after all ASCII, so
  // the accented name comes last. Equal names both stay: "a" is listed twice.
  KDSortFoundGameNames(theNames);
  EXPECT_EQ(theNames, (std::deque<std::string>{"B", "Z", "a", "a", "b", "\xC3\xA9t\xC3\xA9"}));

  UIManager theManager;
  // The form must have loaded before the next statement, which uses the result of GetFormByID
  // without a null check.
  ASSERT_EQ(theManager.LoadDatabaseText(
                R"(<forms><form id="30" name="Games"><control type="listbox" id="1" rect="0 0 100 100"/></form></forms>)"),
            keseOK);
  auto* theList = theManager.GetFormByID(30)->GetControl<UIListBoxBase>(1);
  ASSERT_NE(theList, nullptr);
  KDFillFoundGameList(*theList, {"one", "two", "zz"});
  theList->SetCurrentSelection(1);
  KDFillFoundGameList(*theList, {"a new one", "one", "two"});
  int32_t theSelected = -1;
  // GetCurrentSelection returns 0 when a line is selected and 1 when none is; the line itself
  // comes back through its argument.
  ASSERT_EQ(theList->GetCurrentSelection(theSelected), 0);
  EXPECT_EQ(theSelected, 2);
  // A selected game that went away leaves nothing selected.
  KDFillFoundGameList(*theList, {"one"});
  EXPECT_EQ(theList->GetCurrentSelection(theSelected), 1);
  EXPECT_EQ(theList->GetLineCount(), 1u);
}

struct PauseCase {
  const char* mName;
  bool mPaused;
  uint8_t mTaken;
  int32_t mPlayer;
  bool mExists;
  bool mNoPause;
  bool mMultiplayer;
  KDPauseDecision mDecision;
};

class KDPauseRequests : public ::testing::TestWithParam<PauseCase> {};

TEST_P(KDPauseRequests, Decide) {
  const PauseCase& theCase = GetParam();
  KDPauseTally theTally;
  theTally.mPaused = theCase.mPaused;
  // The range check lets the indices -1 and 300 reach KDDecideUserPause without this line itself
  // writing outside mPausesTaken.
  if (theCase.mPlayer >= 0 && theCase.mPlayer < 16) theTally.mPausesTaken[static_cast<size_t>(theCase.mPlayer)] = theCase.mTaken;
  EXPECT_EQ(KDDecideUserPause(theTally, theCase.mPlayer, theCase.mExists, theCase.mNoPause, theCase.mMultiplayer),
            theCase.mDecision);
}

// With 3 pauses taken the fourth is granted, with 4 the fifth is refused, but only in multiplayer:
// alone, 200 taken still allow one more. The limit does not hold back a resume, and a bad index
// wins over the paused state, so -1 in a paused game does nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDPauseRequests,
    ::testing::Values(PauseCase{"FourthGranted", false, 3, 2, true, false, true, KDPauseDecision::kPause},
                      PauseCase{"FifthRefused", false, 4, 2, true, false, true, KDPauseDecision::kRefuse},
                      PauseCase{"UnlimitedAlone", false, 200, 2, true, false, false, KDPauseDecision::kPause},
                      PauseCase{"PausedResumes", true, 4, 2, true, false, true, KDPauseDecision::kUnpause},
                      PauseCase{"NoPauseFlag", false, 0, 1, true, true, false, KDPauseDecision::kRefuse},
                      PauseCase{"NoSuchPlayer", false, 0, 9, false, false, true, KDPauseDecision::kNothing},
                      PauseCase{"NegativeIndex", true, 0, -1, true, false, true, KDPauseDecision::kNothing},
                      PauseCase{"IndexPastTheTable", false, 0, 300, true, false, true, KDPauseDecision::kNothing}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

struct HostPauseCase {
  const char* mName;
  uint8_t mMachines;  ///< the start-loading message's count of players
  int32_t mPlayer;
  uint32_t mGranted;  ///< pauses granted out of five requests
  // Counted from the chat messages sent to all players, not from the decision itself.
  uint32_t mRefusals;
};

/// Requests reaching the host as the action runner performs them: each
/// granted pause is resumed by the next request, as players do.
class KDHostPauses : public ::testing::TestWithParam<HostPauseCase> {
 protected:
  void SetUp() override {
    mOld = gCommunications;
    gCommunications = &mHost;
    // This flag is what separates the limited case from the unlimited one: with 2 machines the
    // fifth request is refused, with 1 all five are granted.
    static_cast<KDCommunications&>(mHost).mGameRunning = GetParam().mMachines > 1;
    // Only index 2 is filled here, so the case with index 5 asks for a player who does not exist.
    // TearDown deletes the player.
    gWorld.mPlayers[2] = new KDHumanPlayer(UWideString("Second"), 2);
    gWorld.mGameInProgress = true;
    KDGetPauseTally().Reset();
    // Takes the place of the network: it counts chat messages as refusals and gives back the
    // reference to every message, which the handler owns.
    KDGetCommunicationsLink().mSendToAll = [this](KDMessage* inMessage) {
      mRefusals += dynamic_cast<KDMInGameChat*>(inMessage) != nullptr ? 1 : 0;
      inMessage->Dereference();
    };
  }
  void TearDown() override {
    // The handler captured this fixture, so the link is replaced before the fixture goes away; a
    // later message would otherwise call into a destroyed object.
    KDGetCommunicationsLink() = KDCommunicationsLink{};
    KDGetPauseTally().Reset();
    gWorld.mGameInProgress = false;
    delete gWorld.mPlayers[2];
    gWorld.mPlayers[2] = nullptr;
    gCommunications = mOld;
  }
  KDServer mHost{UWideString("Host"), true};
  KDCommunications* mOld = nullptr;
  uint32_t mRefusals = 0;
};

TEST_P(KDHostPauses, FourPausesEachInAGameOfSeveralMachines) {
  const HostPauseCase& theCase = GetParam();
  uint32_t theGranted = 0;
  for (int i = 0; i < 5; ++i) {
    KDAUserPauseGame theRequest(theCase.mPlayer);
    theRequest.Perform();
    // A refused or ignored request leaves the game running. Sending the second request then would
    // ask for another pause instead of a resume and spoil the count.
    if (!KDGetPauseTally().mPaused) continue;
    ++theGranted;
    KDAUserPauseGame theResume(theCase.mPlayer);
    theResume.Perform();
    EXPECT_FALSE(KDGetPauseTally().mPaused) << "the player's next request resumes";
  }
  EXPECT_EQ(theGranted, theCase.mGranted);
  EXPECT_EQ(mRefusals, theCase.mRefusals) << "a refusal is told to every player";
}

// A request for a player who does not exist is neither granted nor announced, unlike the fifth
// request, which sends one refusal.
INSTANTIATE_TEST_SUITE_P(Games, KDHostPauses,
                         ::testing::Values(HostPauseCase{"SeveralMachinesFifthRefused", 2, 2, 4, 1},
                                           HostPauseCase{"OneMachineUnlimited", 1, 2, 5, 0},
                                           HostPauseCase{"IndexOfNoPlayer", 2, 5, 0, 0}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST(KDMarkupEscape, ShowsAnyTextLiterally) {
  // Grey is the base colour so that a colour code taken as a command would show: /r255 would
  // change the red part from 0.5.
  const UIColour kGrey{0.5f, 0.5f, 0.5f, 1.0f};
  for (const std::string theText : {"/r255/g0/b0#red", "/fd/ar", "a//b", "/t[Textures\\x.tga]", "/", "//r1/g1/b1#"}) {
    const std::vector<UIMarkupLine> theLines = UIMarkup::Parse(UIMarkup::Escape(theText), kGrey);
    ASSERT_EQ(theLines.size(), 1u) << theText;
    EXPECT_FALSE(theLines[0].mAlignRight) << theText;
    std::string theShown;
    // The shown text may be split over several spans, so they are joined before comparing.
    for (const UIMarkupSpan& theSpan : theLines[0].mSpans) {
      EXPECT_EQ(theSpan.mColour.mRed, 0.5f) << theText;
      theShown += theSpan.mText;
    }
    EXPECT_EQ(theShown, theText);
  }
}

// Machines coming back to a game's new host through the online service go
// one after another, and even the last starts meeting the new host with at
// least half of the new host's wait left.
TEST(KDOnlineReconnection, EachMachineWaitsItsTurnWithinTheNewHostsWait) {
  EXPECT_EQ(KDOnlineReconnectionDelay(1), 2000u);
  EXPECT_EQ(KDOnlineReconnectionDelay(3), 6000u);
  // The delay may stay equal from one number to the next, since it stops growing at half the wait.
  // The loop starts at 1 because it also asks for the number before.
  for (uint32_t theNumber = 1; theNumber <= 16; ++theNumber) {
    EXPECT_LE(KDOnlineReconnectionDelay(theNumber), kkdReconnectionWaitMs / 2) << theNumber;
    EXPECT_GE(KDOnlineReconnectionDelay(theNumber), KDOnlineReconnectionDelay(theNumber - 1)) << theNumber;
  }
  // The largest number times 2000 does not fit in 32 bits; the limit must hold here too.
  EXPECT_LE(KDOnlineReconnectionDelay(UINT32_MAX), kkdReconnectionWaitMs / 2);
}

}  // namespace
