// The people side of the online service object: ratings, rows, ordering,
// private windows, the send throttle and the ignore list kept in the
// registry. No service is needed: the object is fed as its callbacks are.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "engine/tm/TMClock.h"
#include "engine/u/URegistry.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/communications/KDGameSpy.h"

namespace {

// Each test gets a fresh object, a recording screens object in place of the real one, and registry
// folders under a temporary directory, so stored ignore lists neither leak between tests nor touch
// the user's own.
class KDGameSpyPeopleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char theTemplate[] = "/tmp/orvane-people-XXXXXX";
    // mkdtemp overwrites the X's in the buffer with the name it created, which is why the template
    // is a writable array and is copied to mFolder only afterwards.
    ASSERT_NE(mkdtemp(theTemplate), nullptr);
    mFolder = theTemplate;
    ASSERT_EQ(URegistry::SetFolders((mFolder / "user").string(), (mFolder / "machine").string()), keseOK);
    KDGameSpy::SetScreens(&mScreens);
    // The lobby form has to be showing, because private windows are refused without it.
    mScreens.SetForms({kkdgsChatLobbyForm});
    mObject = std::make_unique<KDGameSpy>();
    // The nick names the registry subkey of the ignore list, so it must be set before any test
    // loads or saves one.
    mObject->SetUniqueNick("alpha");
  }
  void TearDown() override {
    // The object goes first, while the screens and registry folders it uses are still in place.
    // The static pointers are cleared next, since they would otherwise outlive what they point to.
    mObject.reset();
    KDGameSpy::SetScreens(nullptr);
    TMSetClock(nullptr);
    URegistry::SetFolders("", "");
    std::filesystem::remove_all(mFolder);
  }
  // Counts the sound lines recorded since the last call. Taking the lines empties the record, so a
  // second call with nothing new in between gives 0.
  int Sounds() {
    int theCount = 0;
    for (const std::string& theLine : mScreens.TakeLines()) theCount += theLine == "sound 942" ? 1 : 0;
    return theCount;
  }
  // The ids a registry key holds, as the list reader sees them.
  std::vector<uint32_t> Stored(const std::string& inSubkey) {
    URegistry theRegistry;
    std::vector<uint32_t> theIds;
    // A key that can't be opened gives an empty list, so callers can't tell a missing key from one
    // without ids.
    if (theRegistry.OpenKey(kuRegistryCurrentUser, std::string(kkdgsIgnoreesKey) + "\\" + inSubkey) != keseOK) return theIds;
    uint32_t theValue = 0;
    // The index is appended to the fixed prefix, giving Ignoree_000, then Ignoree_001. The first
    // failed read ends the list, so ids after a gap are not returned.
    for (int i = 0; theRegistry.ReadDWord("Ignoree_00" + std::to_string(i), theValue) == keseOK; ++i) theIds.push_back(theValue);
    return theIds;
  }
  std::filesystem::path mFolder;
  KDGameSpyRecordingScreens mScreens;
  std::unique_ptr<KDGameSpy> mObject;
};

TEST(KDGameSpyPeopleRules, RatingsSelectorMovesOnlyUpOrToTheLowerIndexOnTies) {
  struct Case {
    int32_t mStartSelector, mAutomatch, mCasual, mIndex, mValue, mSelector;
  } const kCases[] = {
      {1, 0, 1200, 0, 1200, 0},  // automatch set to the shown casual value becomes shown
      {0, 1200, 0, 1, 1200, 0},  // casual set to the shown automatch value does not
      {0, 1000, 0, 1, 1001, 1},  // a higher value moves the selector
      {1, 900, 1100, 1, 500, 1}, // lowering the shown one never moves it
      {0, 1000, 0, 2, 5000, 0},  // an index above 1 is ignored
  };
  for (const Case& theCase : kCases) {
    KDGSRatings theRatings;
    // The start state is written straight into the fields, because going through Set could already
    // move the selector.
    theRatings.mSelector = theCase.mStartSelector;
    theRatings.mValues[0] = theCase.mAutomatch;
    theRatings.mValues[1] = theCase.mCasual;
    theRatings.Set(theCase.mIndex, theCase.mValue);
    EXPECT_EQ(theRatings.mSelector, theCase.mSelector) << theCase.mIndex << " " << theCase.mValue;
  }
}

TEST(KDGameSpyPeopleRules, StatusesAndDisplayNicks) {
  // The low three bits win over 8: 8 alone gives 0, but 9, which is 8 plus 1, gives 2. A bit
  // outside these, such as 16, counts the same as no flags.
  const std::pair<uint32_t, int32_t> kFlags[] = {{0, 1}, {1, 2}, {2, 2}, {4, 2}, {8, 0}, {9, 2}, {16, 1}};
  for (const auto& [theFlags, theStatus] : kFlags) EXPECT_EQ(KDGSStatusFromFlags(theFlags), theStatus) << theFlags;
  // Presence values outside 0 to 2 fall back to 1, negative ones included.
  const std::pair<int32_t, int32_t> kPresence[] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {-1, 1}};
  for (const auto& [thePresence, theStatus] : kPresence) EXPECT_EQ(KDGSBuddyStatusOf(thePresence), theStatus);
  EXPECT_EQ(KDGSDisplayNickOf("bob-gs"), "bob");
  // The suffix is cut only at the very end of the nick, so a nick that is nothing but the suffix
  // becomes empty and "bob-gsx" stays whole.
  EXPECT_EQ(KDGSDisplayNickOf("-gs"), "");
  EXPECT_EQ(KDGSDisplayNickOf("bob-gsx"), "bob-gsx");
}

TEST(KDGameSpyPeopleRules, PlayerRowTexts) {
  gsRoomMember theMember;
  theMember.mDisplayNick = "ann";
  theMember.mRatings.mValues[0] = 1234;
  const std::string kStart = "/avc/tb[textures\\3DU_xGamespyTextBorders]r0#0#64#32#";
  // With neither the buddy nor the ignored mark set, no icon command stands between the border and
  // /fp28.
  EXPECT_EQ(KDGSPlayerRowText(theMember, false),
            kStart + "/fp28#1200#/r255/g255/b255#/co0#/cw70#/al/np[ann]/co70#/ar/cw30#/r0/g255/b0#(1234)");
  // The list draws it as a bordered row whose columns start right of the
  // icon, with no command left over as text.
  const std::vector<UIMarkupLine> theLines = UIMarkup::Parse(KDGSPlayerRowText(theMember, false), UIColour{});
  ASSERT_EQ(theLines.size(), 1u);
  EXPECT_EQ(theLines[0].mBackPicture, "textures\\3DU_xGamespyTextBorders");
  EXPECT_EQ(theLines[0].mBackSource, (UIRectangle{0, 0, 64, 32}));
  EXPECT_EQ(theLines[0].mVertical, UIMarkupVertical::kCentre);
  // The 28 comes from /fp28#. Column positions such as the 70 below are counted from there, not
  // from the row's left edge.
  EXPECT_EQ(theLines[0].mColumnsFrom, 28);
  ASSERT_EQ(theLines[0].mSpans.size(), 2u);
  EXPECT_EQ(theLines[0].mSpans[0].mText, "ann");
  EXPECT_EQ(theLines[0].mSpans[0].mColumnWidth, 70);
  EXPECT_EQ(theLines[0].mSpans[1].mText, "(1234)");
  EXPECT_EQ(theLines[0].mSpans[1].mColumn, 70);
  // Markup colours run from 0 to 255 and parsed ones from 0 to 1, so /r0/g255/b0# arrives as 0, 1,
  // 0 with full alpha.
  EXPECT_EQ(theLines[0].mSpans[1].mColour, (UIColour{0, 1, 0, 1}));
  // Both marks are set on purpose: the buddy icon wins, and the ignore icon appears only once the
  // buddy mark is cleared below. Status 2 turns the name grey.
  theMember.mIsBuddy = 1;
  theMember.mIsIgnored = 1;
  theMember.mStatus = 2;
  theMember.mRatings = KDGSRatings{};
  theMember.mRatings.mValues[1] = 990;
  theMember.mRatings.mSelector = 1;
  EXPECT_EQ(KDGSPlayerRowText(theMember, false),
            kStart + "/t[textures\\but_xGamespy_OnlineT]/fp28#1200#/r128/g128/b128#/co0#/cw70#/al/np[ann]"
                     "/co70#/ar/cw30#/r255/g255/b0#(990)");
  // Nothing shown yet: only the own row shows the other rating.
  theMember.mIsBuddy = 0;
  // Fresh ratings select index 0, whose value is 0, so the row for another player drops the whole
  // rating column although index 1 holds 1500.
  theMember.mRatings = KDGSRatings{};
  theMember.mRatings.mValues[1] = 1500;
  EXPECT_EQ(KDGSPlayerRowText(theMember, false), kStart + "/t[textures\\but_xGamespy_Ignore]/fp28#1200#/r128/g128/b128#/co0#/cw70#/al/np[ann]");
  // The colour follows the selector, not the value printed: 1500 comes from index 1 but is green
  // because the selector is still 0. The 990 above was yellow with the selector at 1.
  EXPECT_EQ(KDGSRatingText(theMember.mRatings, true), "/co70#/ar/cw30#/r0/g255/b0#(1500)");
}

TEST(KDGameSpyPeopleRules, BuddyRowTextsByStatus) {
  const std::pair<int32_t, std::string> kCases[] = {
      {2, "/t[textures\\but_xGamespy_ActionT]/fp28#1200#/r128/g128/b128#"},
      {1, "/t[textures\\but_xGamespy_OnlineT]/fp28#1200#/r255/g255/b255#"},
      {0, "/t[textures\\but_xGamespy_OfflineT]/fp28#1200#/r102/g102/b102#"},
  };
  for (const auto& [theStatus, theIcon] : kCases) {
    KDGSBuddy theBuddy;
    theBuddy.mStatus = theStatus;
    theBuddy.mNick = "cy";
    // Unlike a player row, a buddy row keeps its rating column commands even when there is no
    // number to put in them.
    EXPECT_EQ(KDGSBuddyRowText(theBuddy, false),
              "/avc/tb[textures\\3DU_xGamespyTextBorders]r0#0#64#32#" + theIcon + "/co0#/al/cw70#/np[cy]/co70#/ar/cw30#");
    theBuddy.mRatings.mValues[0] = 7;
    EXPECT_EQ(UIMarkup::StripMarkup(KDGSBuddyRowText(theBuddy, false)), "cy(7)") << theStatus;
  }
}

TEST(KDGameSpyPeopleRules, NamesWithMarkupAreShownLiterally) {
  // The three nicks try a picture command, a closing bracket that could end the name early, and a
  // doubled slash, which is itself the escape for one slash.
  for (const std::string theNick : {"x/t[textures\\a]", "a]b", "//r255/g0/b0#red"}) {
    gsRoomMember theMember;
    theMember.mDisplayNick = theNick;
    const std::string theRow = KDGSPlayerRowText(theMember, false);
    const std::string theShown = UIMarkup::Literal(theNick);
    ASSERT_NE(theRow.find(theShown), std::string::npos) << theRow;
    const auto theLines = UIMarkup::Parse(theShown, UIColour{});
    ASSERT_EQ(theLines.size(), 1u);
    std::string theText;
    // The text is joined over all spans, so the check holds however the parser splits the name. An
    // empty picture shows that the /t[ in the first nick was not obeyed.
    for (const UIMarkupSpan& theSpan : theLines[0].mSpans) {
      EXPECT_TRUE(theSpan.mPicture.empty()) << theNick;
      theText += theSpan.mText;
    }
    EXPECT_EQ(theText, theNick);
  }
}

TEST(KDGameSpyPeopleRules, PlayerSortGroupsThenKindOverRandomRows) {
  // The fixed seed gives the same rows on every run, so a failure can be repeated.
  std::mt19937 theRandom(7);
  std::vector<gsRoomMember> theRows;
  for (int i = 0; i < 300; ++i) {
    gsRoomMember theMember;
    // Six letters and fifty numbers allow only 300 different names for 300 rows, and the ratings
    // below take just five values, so ties are common.
    theMember.mChatNick = std::string(1, static_cast<char>('a' + theRandom() % 6)) + std::to_string(theRandom() % 50);
    // Half the display nicks start with a capital X instead of the chat nick's letter, so sorting
    // by chat nick or by case would break the name order checked below.
    theMember.mDisplayNick = theRandom() % 2 ? theMember.mChatNick : "X" + theMember.mChatNick.substr(1);
    theMember.mStatus = static_cast<int32_t>(theRandom() % 3);
    theMember.mIsBuddy = theRandom() % 2;
    theMember.mIsIgnored = theRandom() % 2;
    theMember.mRatings.mValues[0] = static_cast<int32_t>(900 + theRandom() % 5);
    theRows.push_back(theMember);
  }
  // Higher groups come first. Not having status 2 weighs 4, being a buddy 2 and not being ignored
  // 1, so a free buddy scores 7 and leads, while an ignored stranger with status 2 scores 0 and
  // ends the list.
  const auto theGroup = [](const gsRoomMember& inMember) {
    return (inMember.mStatus != 2 ? 4 : 0) + (inMember.mIsBuddy ? 2 : 0) + (inMember.mIsIgnored ? 0 : 1);
  };
  for (int32_t theKind = 0; theKind < 4; ++theKind) {
    // Sorting works in place, so each kind starts from a new copy of the unsorted rows.
    std::vector<gsRoomMember> theSorted = theRows;
    KDGSSortPlayers(theSorted, theKind);
    ASSERT_EQ(theSorted.size(), theRows.size());
    for (size_t i = 1; i < theSorted.size(); ++i) {
      const gsRoomMember& theA = theSorted[i - 1];
      const gsRoomMember& theB = theSorted[i];
      ASSERT_GE(theGroup(theA), theGroup(theB));
      // The kind orders rows only inside a group. Across a border the next name or rating may go
      // either way.
      if (theGroup(theA) != theGroup(theB)) continue;
      const int theNames = UWideString(theA.mDisplayNick).CompareNoCase(UWideString(theB.mDisplayNick));
      // Kinds 0 and 1 sort names up and down, 2 and 3 the selected rating up and down. Equal
      // neighbours pass in every case, so no order among ties is promised.
      switch (theKind) {
        case 0: EXPECT_LE(theNames, 0); break;
        case 1: EXPECT_GE(theNames, 0); break;
        case 2: EXPECT_LE(theA.mRatings.GetSelected(), theB.mRatings.GetSelected()); break;
        case 3: EXPECT_GE(theA.mRatings.GetSelected(), theB.mRatings.GetSelected()); break;
      }
    }
  }
}

// Status 2 comes first here, the reverse of the player list, where those rows sink to the end.
TEST(KDGameSpyPeopleRules, BuddySortPlayingThenOnlineThenOffline) {
  std::vector<KDGSBuddy> theBuddies(4);
  const char* kNicks[] = {"dee", "Bea", "amy", "cal"};
  const int32_t kStatus[] = {0, 1, 0, 2};
  for (size_t i = 0; i < 4; ++i) {
    theBuddies[i].mNick = kNicks[i];
    theBuddies[i].mStatus = kStatus[i];
    theBuddies[i].mProfileId = static_cast<uint32_t>(i + 1);
  }
  KDGSSortBuddies(theBuddies, 0);
  std::vector<std::string> theOrder;
  for (const KDGSBuddy& theBuddy : theBuddies) theOrder.push_back(theBuddy.mNick);
  EXPECT_EQ(theOrder, (std::vector<std::string>{"cal", "Bea", "amy", "dee"}));
  // Kind 1 turns the names round within a status but leaves the statuses in order: the two offline
  // buddies still hold places 2 and 3, now with dee before amy.
  KDGSSortBuddies(theBuddies, 1);
  EXPECT_EQ(theBuddies[2].mNick, "dee");
}

TEST_F(KDGameSpyPeopleTest, FifthSendInOneWindowIsRefused) {
  TMManualClock theClock;
  theClock.SetMilliseconds(100000);
  TMSetClock(&theClock);
  // The four sends fall at 100000, 101000, 102000 and 103000, which fills the window.
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(mObject->PassSendThrottle()) << i;
    theClock.AdvanceMilliseconds(1000);
  }
  // Exactly 5000 ms after the first send still counts as inside the window; one millisecond more
  // frees a place. The refused try does not prolong the wait.
  theClock.SetMilliseconds(105000);
  EXPECT_FALSE(mObject->PassSendThrottle());
  theClock.SetMilliseconds(105001);
  EXPECT_TRUE(mObject->PassSendThrottle());
}

TEST_F(KDGameSpyPeopleTest, PrivateWindowsAtMostSixAndSoundOnlyOnTurningUnread) {
  // Seven buddies are needed because only a buddy can get a window, and the seventh must fail on
  // the limit alone.
  for (uint32_t i = 1; i <= 7; ++i) mObject->OnBuddyStatus(static_cast<int32_t>(i), i, "b" + std::to_string(i), 1);
  for (int i = 1; i <= 6; ++i) EXPECT_TRUE(mObject->AddToChatWindow("b" + std::to_string(i), "x", "hi", false));
  EXPECT_EQ(Sounds(), 6);
  EXPECT_FALSE(mObject->AddToChatWindow("b7", "b7", "hi", false));
  // The limit holds on both ways in: a received line and an explicit open, which answers -1
  // instead of an index.
  EXPECT_EQ(mObject->OpenChatWindow("b7", true), -1);
  EXPECT_EQ(mObject->GetChatWindowCount(), 6);
  // Already unread: no second sound; read again: the next line sounds.
  EXPECT_TRUE(mObject->AddToChatWindow("b1", "b1", "again", false));
  EXPECT_EQ(Sounds(), 0);
  // Opening with false marks the window read and returns its index without making it current, so
  // the next line can turn it unread again.
  EXPECT_EQ(mObject->OpenChatWindow("b1", false), 0);
  EXPECT_EQ(mObject->GetChatWindowButtonText(0), "/np[b1]");
  // The last argument keeps the sound off, yet the window still turns unread, as the blinking
  // button shows.
  EXPECT_TRUE(mObject->AddToChatWindow("b1", "", "went away", true));
  EXPECT_EQ(Sounds(), 0);
  EXPECT_EQ(mObject->GetChatWindowButtonText(0), "/bk/np[b1]");
  // The current window never turns unread.
  EXPECT_EQ(mObject->OpenChatWindow("b2", true), 1);
  EXPECT_TRUE(mObject->AddToChatWindow("b2", "b2", "yo", false));
  EXPECT_EQ(Sounds(), 0);
  EXPECT_EQ(mObject->GetChatWindow(1)->mUnread, 0);
  // Closing a window before the current one keeps the same window current.
  EXPECT_TRUE(mObject->CloseChatWindow(0));
  // The window of b2 moved from index 1 to 0 when b1's closed, so the stored current index has to
  // move down with it.
  EXPECT_EQ(mObject->GetCurrentChatWindow(), 0);
  EXPECT_EQ(mObject->GetChatWindow(0)->mPartner, "b2");
  // Not a buddy, or the lobby not shown: no window.
  EXPECT_FALSE(mObject->AddToChatWindow("stranger", "s", "hi", false));
  mScreens.SetForms({kkdgsWelcomeForm});
  // b2 is a buddy and already has a window, so only the missing lobby form can cause this refusal.
  EXPECT_FALSE(mObject->AddToChatWindow("b2", "b2", "hi", false));
  EXPECT_EQ(mObject->OpenChatWindow("b2", true), -1);
}

TEST_F(KDGameSpyPeopleTest, WindowKeepsItsNewestLinesAndShowsTextLiterally) {
  mObject->OnBuddyStatus(0, 5, "eve", 1);
  // Together with the line after the loop this makes four lines more than the limit, so 0 to 3 are
  // dropped and 4 becomes the oldest.
  for (uint32_t i = 0; i < kkdgsMaxChatWindowLines + 3; ++i) mObject->AddToChatWindow("eve", "eve", std::to_string(i), false);
  mObject->AddToChatWindow("eve", "e/t[x]", "a]/r255/g0/b0#", false);
  const KDGSPersonalChat* theWindow = mObject->GetChatWindow(0);
  ASSERT_NE(theWindow, nullptr);
  ASSERT_EQ(theWindow->mLines.size(), kkdgsMaxChatWindowLines);
  EXPECT_EQ(theWindow->mLines.front(), "/r255/g255/b0#eve: /r255/g255/b255#/np[4]");
  // Slashes are doubled in both the nick and the text, and the closing bracket becomes /], which
  // keeps it from ending the /np[ block early.
  EXPECT_EQ(theWindow->mLines.back(), "/r255/g255/b0#e//t[x]: /r255/g255/b255#/np[a/]//r255//g0//b0#]");
  EXPECT_EQ(UIMarkup::StripMarkup(theWindow->mLines.back()), "e/t[x]: a]/r255/g0/b0#");
}

TEST_F(KDGameSpyPeopleTest, AnUnreadWindowsButtonBlinksThePartnersWholeName) {
  // The bracket would close the button's /np[ and let the colour command after it take effect if
  // the name went in raw.
  const std::string kPartner = "z]/r255/g0/b0#";
  mObject->OnBuddyStatus(0, 5, kPartner, 1);
  ASSERT_TRUE(mObject->AddToChatWindow(kPartner, kPartner, "hi", false));
  const auto theLines = UIMarkup::Parse(mObject->GetChatWindowButtonText(0), UIColour{});
  ASSERT_EQ(theLines.size(), 1u);
  ASSERT_EQ(theLines[0].mSpans.size(), 1u) << "no markup out of the name";
  EXPECT_EQ(theLines[0].mSpans[0].mText, kPartner);
  EXPECT_TRUE(theLines[0].mSpans[0].mBlink);
}

TEST_F(KDGameSpyPeopleTest, StaleIndexesDoNothing) {
  mObject->OnBuddyStatus(0, 5, "eve", 1);
  mObject->OnPlayerJoinedChannel("eve-gs", 5, 0);
  mObject->AddReverseBuddy(5);
  // Profile 9 is neither the buddy nor the room member, so ignoring it leaves both in their lists.
  mObject->AddToIgnoreList(9, "zed");
  mObject->OpenChatWindow("eve", true);
  // Each list holds one entry, so 1 is the first index past the end. The counts after the loop
  // show that the refused removals took nothing away.
  for (const int32_t theIndex : {-1, 1, 1000}) {
    EXPECT_EQ(mObject->GetBuddy(theIndex), nullptr);
    EXPECT_FALSE(mObject->DeleteBuddy(theIndex));
    EXPECT_EQ(mObject->GetBuddyRowText(theIndex), "");
    EXPECT_EQ(mObject->GetRoomMember(theIndex), nullptr);
    EXPECT_EQ(mObject->GetPlayerRowText(theIndex), "");
    EXPECT_EQ(mObject->GetReverseBuddy(theIndex), 0u);
    EXPECT_FALSE(mObject->RemoveReverseBuddy(theIndex));
    EXPECT_FALSE(mObject->RemoveFromIgnoreList(theIndex));
    EXPECT_EQ(mObject->GetIgnoree(theIndex), nullptr);
    EXPECT_EQ(mObject->GetChatWindow(theIndex), nullptr);
    EXPECT_FALSE(mObject->CloseChatWindow(theIndex));
    EXPECT_EQ(mObject->GetChatWindowButtonText(theIndex), "");
  }
  EXPECT_EQ(mObject->GetBuddyCount(), 1);
  EXPECT_EQ(mObject->GetRoomMemberCount(), 1);
  EXPECT_EQ(mObject->GetIgnoreListCount(), 1);
  EXPECT_EQ(mObject->GetChatWindowCount(), 1);
  EXPECT_EQ(mObject->GetReverseBuddy(0), 5u);
}

TEST_F(KDGameSpyPeopleTest, RatingsReachRowsBuddiesAndLaterJoiners) {
  mObject->OnBuddyStatus(0, 5, "eve", 1);
  mObject->OnPlayerJoinedChannel("eve-gs", 5, 0);
  // One call updates both the room row and the buddy entry of profile 5.
  mObject->ApplyRating(5, 0, 1300);
  mObject->ApplyRating(0, 0, 1700);  // an unknown profile is not kept
  EXPECT_EQ(mObject->GetRoomMember(0)->mRatings.GetSelected(), 1300);
  EXPECT_EQ(mObject->GetBuddy(0)->mRatings.GetSelected(), 1300);
  EXPECT_EQ(mObject->GetRoomMember(0)->mIsBuddy, 1);
  mObject->OnPlayerLeftChannel("eve-gs");
  // The row is built anew on joining, so the rating must come from what the object kept for the
  // profile. Flag 1 becomes status 2.
  mObject->OnPlayerJoinedChannel("eve-gs", 5, 1);
  EXPECT_EQ(mObject->GetRoomMember(0)->mRatings.GetSelected(), 1300);
  EXPECT_EQ(mObject->GetRoomMember(0)->mStatus, 2);
  std::string theName;
  EXPECT_TRUE(mObject->FindBuddyName("eve-gs", theName));
  EXPECT_EQ(theName, "eve");
  EXPECT_TRUE(mObject->DeleteBuddy(0));
  // Deleting the buddy must also clear the mark on the row already in the room.
  EXPECT_EQ(mObject->GetRoomMember(0)->mIsBuddy, 0);
  EXPECT_FALSE(mObject->FindBuddyName("eve-gs", theName));
}

TEST_F(KDGameSpyPeopleTest, IgnoringAPlayerDropsTheBuddyAndLastsAcrossRestart) {
  mObject->OnBuddyStatus(0, 5, "eve", 1);
  mObject->OnPlayerJoinedChannel("eve-gs", 5, 0);
  // tom has no profile id, and 0 must not count as a match between players without one.
  mObject->OnPlayerJoinedChannel("tom-gs", 0, 0);
  EXPECT_FALSE(mObject->IgnorePlayer("nobody"));
  EXPECT_TRUE(mObject->IgnorePlayer("eve-gs"));
  EXPECT_EQ(mObject->GetBuddyCount(), 0);
  EXPECT_EQ(mObject->GetRoomMember(0)->mIsIgnored, 1);
  EXPECT_TRUE(mObject->IsIgnored(5, ""));
  // With no id to go by, the display nick alone is enough to match.
  EXPECT_TRUE(mObject->IsIgnored(0, "eve"));
  EXPECT_FALSE(mObject->IsIgnored(0, "tom"));
  // IgnorePlayer stores the list at once; no separate save is needed.
  EXPECT_EQ(Stored("alpha"), (std::vector<uint32_t>{5}));

  // A new object (the program started again) reads the list at log-on.
  mObject = std::make_unique<KDGameSpy>();
  mObject->SetUniqueNick("alpha");
  // The player joins before the list is read, so loading has to mark rows that already exist, not
  // just later joiners.
  mObject->OnPlayerJoinedChannel("eve-gs", 5, 0);
  mObject->LoadIgnoreList();
  EXPECT_EQ(mObject->GetIgnoreListCount(), 1);
  EXPECT_EQ(mObject->GetRoomMember(0)->mIsIgnored, 1);
  EXPECT_TRUE(mObject->RemoveFromIgnoreList(0));
  EXPECT_EQ(mObject->GetRoomMember(0)->mIsIgnored, 0);
  EXPECT_TRUE(Stored("alpha").empty());
}

TEST_F(KDGameSpyPeopleTest, IgnoreListReadStopsAtTheFirstGapOrWrongType) {
  {
    URegistry theRegistry;
    ASSERT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, std::string(kkdgsIgnoreesKey) + "\\alpha"), keseOK);
    theRegistry.WriteDWord("Ignoree_000", 11);
    // Index 001 is left out, so reading ends after 11 and never reaches 12.
    theRegistry.WriteDWord("Ignoree_002", 12);
    ASSERT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, std::string(kkdgsIgnoreesKey) + "\\beta"), keseOK);
    // The value has the expected name but is a string, which ends the read just as a missing one
    // does.
    theRegistry.WriteString("Ignoree_000", UWideString("13"));
    theRegistry.CloseKey();
  }
  mObject->LoadIgnoreList();
  ASSERT_EQ(mObject->GetIgnoreListCount(), 1);
  EXPECT_EQ(mObject->GetIgnoree(0)->mProfileId, 11u);
  mObject->SetUniqueNick("beta");
  mObject->LoadIgnoreList();
  // Loading replaces the list in memory: the 11 read for alpha is gone although beta's key gave
  // nothing.
  EXPECT_EQ(mObject->GetIgnoreListCount(), 0);
}

TEST_F(KDGameSpyPeopleTest, EmptyAndBackslashNicksNeverReachAnotherList) {
  mObject->AddToIgnoreList(21, "x");  // alpha's list
  ASSERT_EQ(Stored("alpha"), (std::vector<uint32_t>{21}));
  // No nick: nothing is read or written, the shared key stays whole.
  mObject->SetUniqueNick("");
  mObject->AddToIgnoreList(22, "y");
  mObject->SaveIgnoreList();
  mObject->LoadIgnoreList();
  // The new entry lives in memory only, and loading without a nick leaves the list as it was
  // instead of emptying it.
  EXPECT_EQ(mObject->GetIgnoreListCount(), 2);
  EXPECT_EQ(Stored("alpha"), (std::vector<uint32_t>{21}));
  // "alpha\beta" is one key of its own, not a key below alpha's.
  mObject->SetUniqueNick("alpha\\beta");
  mObject->SaveIgnoreList();
  EXPECT_EQ(Stored("alpha"), (std::vector<uint32_t>{21}));
  // The backslash is stored as a slash, because the registry would take it as a step into a
  // subkey. Both ids are saved since the list in memory was never cleared.
  EXPECT_EQ(Stored("alpha/beta"), (std::vector<uint32_t>{21, 22}));
  URegistry theRegistry;
  ASSERT_EQ(theRegistry.OpenKey(kuRegistryCurrentUser, std::string(kkdgsIgnoreesKey) + "\\alpha"), keseOK);
  std::vector<std::string> theSubkeys;
  ASSERT_EQ(theRegistry.GetSubKeyNames(theSubkeys), keseOK);
  EXPECT_TRUE(theSubkeys.empty());
}

}  // namespace
