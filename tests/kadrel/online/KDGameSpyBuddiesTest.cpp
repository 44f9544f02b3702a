// Buddies on the wire: online objects logged on to our service in-process
// ask, answer and list each other through their peer threads; the screens
// are the recording stand-in. Also the player-information lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/ol/OLClient.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/online/KDOnlineServiceTestSupport.h"

namespace {

class KDGameSpyBuddiesTest : public KDOnlineServiceFixture {
 protected:
  KDGameSpyBuddiesTest() : KDOnlineServiceFixture("orvane-buddies", "1 Main\n2 Side\n") {}
  void TearDown() override {
    mObjects.clear();
    KDOnlineServiceFixture::TearDown();
  }
  // A player logged on through its own object and in channel "Main".
  KDGameSpy& Player(const std::string& inNick) {
    {
      OLClient theClient;
      EXPECT_EQ(theClient.Connect(Address()), kolsOK);
      uint32_t theId = 0;
      EXPECT_EQ(theClient.CreateAccount(inNick + "@example.org", "Orvane", inNick, "pw", theId, 1, 8192), kolsOK);
    }
    mObjects.push_back(std::make_unique<KDGameSpy>());
    KDGameSpy& theObject = *mObjects.back();
    mScreens.SetForms({48});
    {
      TSCriticalSectionGuard theGuard(theObject.GetLock());
      theObject.Login(inNick + "@example.org", "pw");
    }
    for (int i = 0; i < 300; ++i) {
      {
        TSCriticalSectionGuard theGuard(theObject.GetLock());
        theObject.RunServiceTurn();
        if (theObject.IsLoggedIn() && theObject.GetChannelCount() > 0) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    TSCriticalSectionGuard theGuard(theObject.GetLock());
    EXPECT_TRUE(theObject.IsLoggedIn());
    EXPECT_TRUE(theObject.JoinChannel(0));
    mScreens.SetForms({50});
    return theObject;
  }
  // Waits (some 10 s at most) until inDone holds under ioObject's lock;
  // its peer thread works meanwhile.
  static bool WaitFor(KDGameSpy& ioObject, const std::function<bool()>& inDone) {
    for (int i = 0; i < 1000; ++i) {
      {
        TSCriticalSectionGuard theGuard(ioObject.GetLock());
        if (inDone()) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Lines seen so far, kept across calls.
  size_t CountLines(const std::string& inStart) {
    for (std::string& theLine : mScreens.TakeLines()) mSeen.push_back(std::move(theLine));
    return static_cast<size_t>(std::count_if(mSeen.begin(), mSeen.end(),
                                             [&](const std::string& inLine) { return inLine.rfind(inStart, 0) == 0; }));
  }
  static int32_t RowOf(KDGameSpy& ioObject, const std::string& inChatNick) {
    for (int32_t i = 0; i < ioObject.GetRoomMemberCount(); ++i) {
      if (ioObject.GetRoomMember(i)->mChatNick == inChatNick) return i;
    }
    return -1;
  }

  std::vector<std::unique_ptr<KDGameSpy>> mObjects;
  std::vector<std::string> mSeen;
};

TEST_F(KDGameSpyBuddiesTest, ARequestIsAnsweredOnItsFormAndBothBecomeBuddies) {
  KDGameSpy& theA = Player("alpha");
  KDGameSpy& theB = Player("bravo");
  ASSERT_TRUE(WaitFor(theA, [&] { return RowOf(theA, "bravo") >= 0; }));
  {
    // bravo's peer thread waits for its lock until the notices are read.
    TSCriticalSectionGuard theHoldB(theB.GetLock());
    TSCriticalSectionGuard theGuard(theA.GetLock());
    EXPECT_FALSE(theA.AddBuddy(-1, {}));
    EXPECT_FALSE(theA.AddBuddy(theA.GetRoomMemberCount(), {}));
    // One's own row is refused with its notice.
    EXPECT_FALSE(theA.AddBuddy(RowOf(theA, "alpha"), {}));
    EXPECT_EQ(CountLines("post push 61 KDUIEGSGIPSEOpen #34538"), 1u);
    mScreens.SetForms({50});
    ASSERT_TRUE(theA.AddBuddy(RowOf(theA, "bravo"), {}));
    EXPECT_EQ(CountLines("post push 61 KDUIEGSGIPSEOpen #34475bravo"), 1u);
    mScreens.SetForms({50});
  }
  // bravo's peer thread opens form 57 for the request.
  ASSERT_TRUE(WaitFor(theB, [&] { return CountLines("post push 57 KDUIEGSABPSEOpen") == 1; }));
  mScreens.SetForms({50});
  {
    TSCriticalSectionGuard theGuard(theB.GetLock());
    ASSERT_TRUE(theB.AuthorizeBuddyRequest(theA.GetProfileId(), true));
  }
  // alpha lists bravo; bravo's "Auto" request back is granted unasked,
  // because alpha lists bravo already: no second form 57.
  ASSERT_TRUE(WaitFor(theA, [&] { return theA.GetBuddyCount() == 1; }));
  ASSERT_TRUE(WaitFor(theB, [&] { return theB.GetBuddyCount() == 1; }));
  {
    TSCriticalSectionGuard theGuard(theA.GetLock());
    EXPECT_EQ(theA.GetBuddy(0)->mNick, "bravo");
    EXPECT_EQ(theA.GetBuddy(0)->mStatus, 1);
    EXPECT_EQ(theA.GetRoomMember(RowOf(theA, "bravo"))->mIsBuddy, 1);
  }
  {
    TSCriticalSectionGuard theGuard(theB.GetLock());
    EXPECT_EQ(theB.GetBuddy(0)->mNick, "alpha");
  }
  EXPECT_EQ(CountLines("post push 57"), 1u);

  // A buddy's line opens a private window on the chat lobby, literally.
  mScreens.SetForms({50});
  {
    TSCriticalSectionGuard theGuard(theB.GetLock());
    ASSERT_TRUE(theB.SendBuddyMessage(0, "hi /t[x]"));
  }
  ASSERT_TRUE(WaitFor(theA, [&] { return theA.GetChatWindowCount() == 1 && !theA.GetChatWindow(0)->mLines.empty(); }));
  {
    TSCriticalSectionGuard theGuard(theA.GetLock());
    EXPECT_EQ(theA.GetChatWindow(0)->mPartner, "bravo");
    const std::string& theLine = theA.GetChatWindow(0)->mLines.back();
    const std::string theEnd = UIMarkup::Literal("hi /t[x]");
    ASSERT_GE(theLine.size(), theEnd.size());
    EXPECT_EQ(theLine.substr(theLine.size() - theEnd.size()), theEnd);
    // Deleting on one side empties the other's reverse list.
    ASSERT_TRUE(theA.DeleteBuddy(0));
    EXPECT_EQ(theA.GetBuddyCount(), 0);
  }
  {
    TSCriticalSectionGuard theGuard(theB.GetLock());
    ASSERT_TRUE(theB.RequestReverseBuddies());
    EXPECT_EQ(theB.GetReverseBuddyCount(), 0);
  }
  // With no online form shown, a line goes to the game; one the game does
  // not take is answered with string 34552 once, never an answer to it.
  mScreens.SetForms({26});
  {
    TSCriticalSectionGuard theGuard(theB.GetLock());
    ASSERT_EQ(theB.GetBuddyCount(), 1);
    ASSERT_TRUE(theB.SendBuddyMessage(0, "in game?"));
  }
  ASSERT_TRUE(WaitFor(theB, [&] { return CountLines("in game alpha: #34552") == 1; }));
  EXPECT_EQ(CountLines("in game bravo: in game?"), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(CountLines("in game bravo: #34552"), 0u);
  EXPECT_EQ(CountLines("in game alpha: #34552"), 1u);
}

TEST_F(KDGameSpyBuddiesTest, AutoFromAStrangerAsksAndIgnoredRequestersAreNotShown) {
  KDGameSpy& theA = Player("alpha");
  KDGameSpy& theC = Player("charlie");
  KDGameSpy& theD = Player("delta");
  // "Auto" alone grants nothing: alpha does not list charlie, so it asks.
  {
    TSCriticalSectionGuard theGuard(theC.GetLock());
    ASSERT_EQ(theC.GetClient().SendBuddyRequest(theA.GetProfileId(), "Auto"), kolsOK);
  }
  ASSERT_TRUE(WaitFor(theA, [&] { return CountLines("post push 57 KDUIEGSABPSEOpen") == 1; }));
  {
    TSCriticalSectionGuard theGuard(theC.GetLock());
    theC.RefreshBuddies();
    EXPECT_EQ(theC.GetBuddyCount(), 0);
  }
  // Denied: charlie is told with string 34345, not listed.
  mScreens.SetForms({50});
  {
    TSCriticalSectionGuard theGuard(theA.GetLock());
    ASSERT_TRUE(theA.DenyBuddyRequest(theC.GetProfileId()));
    EXPECT_FALSE(theA.DenyBuddyRequest(theC.GetProfileId()));
    theA.AddToIgnoreList(theD.GetProfileId(), "delta");
  }
  ASSERT_TRUE(WaitFor(theC, [&] { return CountLines("chat /r255/g0/b0##34545/r255/g255/b0#alpha: /r255/g0/b0##34345") == 1; }));
  // An ignored requester's request opens nothing.
  {
    TSCriticalSectionGuard theGuard(theD.GetLock());
    ASSERT_TRUE(theD.AddBuddy(RowOf(theD, "alpha"), {}));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(CountLines("post push 57"), 1u);
  // The second answer told charlie nothing more.
  EXPECT_EQ(CountLines("chat /r255/g0/b0##34545/r255/g255/b0#alpha: /r255/g0/b0##34345"), 1u);
}

TEST_F(KDGameSpyBuddiesTest, ABuddyOutsideTheChannelHasItsRatingsAndProfileLinesTakeTheRightRoad) {
  KDGameSpy& theA = Player("alpha");
  KDGameSpy& theB = Player("bravo");
  KDGameSpy& theC = Player("charlie");
  uint32_t theBravo = 0;
  {
    // bravo moves to the other channel before alpha ever lists it.
    TSCriticalSectionGuard theGuard(theB.GetLock());
    ASSERT_TRUE(theB.JoinChannel(1));
    theBravo = theB.GetProfileId();
  }
  {
    TSCriticalSectionGuard theGuard(theA.GetLock());
    ASSERT_EQ(theA.GetClient().SendBuddyRequest(theBravo, "x"), kolsOK);
  }
  ASSERT_TRUE(WaitFor(theB, [&] { return CountLines("post push 57 KDUIEGSABPSEOpen") == 1; }));
  mScreens.SetForms({50});
  {
    TSCriticalSectionGuard theGuard(theB.GetLock());
    ASSERT_TRUE(theB.AuthorizeBuddyRequest(theA.GetProfileId(), false));
  }
  // A fresh profile's ratings are the service's starting ones; without
  // their fetch the row would show none.
  ASSERT_TRUE(WaitFor(theA, [&] { return theA.GetBuddyCount() == 1; }));
  {
    TSCriticalSectionGuard theGuard(theA.GetLock());
    EXPECT_EQ(RowOf(theA, "bravo"), -1);
    EXPECT_EQ(theA.GetBuddy(0)->mRatings.mValues[0], 1000);
    EXPECT_EQ(theA.GetBuddy(0)->mRatings.mValues[1], 1000);
    EXPECT_NE(theA.GetBuddyRowText(0).find("(1000)"), std::string::npos);
  }
  // A channel player is reached by a private line, a buddy elsewhere
  // through presence; each shown as its road shows it, or not at all.
  ASSERT_TRUE(WaitFor(theA, [&] { return RowOf(theA, "charlie") >= 0; }));
  {
    TSCriticalSectionGuard theGuard(theA.GetLock());
    EXPECT_FALSE(theA.SendMessageToProfile(0, "nobody", true));
    ASSERT_TRUE(theA.SendMessageToProfile(theC.GetProfileId(), "by chat", true));
    ASSERT_TRUE(theA.SendMessageToProfile(theBravo, "by presence", true));
    ASSERT_TRUE(theA.SendMessageToProfile(theC.GetProfileId(), "quiet", false));
    ASSERT_TRUE(theA.SendMessageToProfile(theBravo, "still quiet", false));
    // A fifth send in the window is refused and sends nothing.
    EXPECT_FALSE(theA.SendMessageToProfile(theC.GetProfileId(), "fifth", true));
  }
  EXPECT_EQ(CountLines("chat /r255/g255/b0##34546/r255/g0/b0#charlie: by chat"), 1u);
  EXPECT_EQ(CountLines("chat /r255/g255/b0##34546/r255/g0/b0#by presence"), 1u);
  const std::string kFromAlpha = "chat /r255/g0/b0##34545/r255/g255/b0#alpha: /r255/g0/b0#";
  ASSERT_TRUE(WaitFor(theC, [&] { return CountLines(kFromAlpha + "quiet") == 1; }));
  EXPECT_EQ(CountLines(kFromAlpha + "by chat"), 1u);
  ASSERT_TRUE(WaitFor(theB, [&] { return CountLines(kFromAlpha + "by presence") == 1; }));
  {
    TSCriticalSectionGuard theGuard(theB.GetLock());
    EXPECT_EQ(theB.GetLastWhisperSender(), "alpha");
  }
  EXPECT_EQ(CountLines("chat /r255/g255/b0##34546/r255/g0/b0#quiet"), 0u);
  EXPECT_EQ(CountLines("chat /r255/g255/b0##34546/r255/g0/b0#charlie: quiet"), 0u);
  ASSERT_TRUE(WaitFor(theB, [&] { return CountLines(kFromAlpha + "still quiet") == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(CountLines(kFromAlpha + "fifth"), 0u);
  EXPECT_EQ(CountLines("chat /r255/g255/b0##34546/r255/g0/b0#still quiet"), 0u);
}

TEST_F(KDGameSpyBuddiesTest, IgnoredProfilesAreNamedByTheirUniqueNicksAndAMissingOneGivesOneNotice) {
  KDGameSpy& theA = Player("alpha");
  KDGameSpy& theC = Player("charlie");
  constexpr uint32_t kNoSuchProfile = 999999;
  {
    TSCriticalSectionGuard theGuard(theA.GetLock());
    ASSERT_EQ(theA.GetIgnoreListCount(), 0);
    theA.AddToIgnoreList(kNoSuchProfile, {});
    theA.AddToIgnoreList(theC.GetProfileId(), {});
    theA.AddToIgnoreList(kNoSuchProfile, {});
    theA.RequestIgnoredProfilesInfo();
  }
  // alpha's peer thread asks; the entries are named where they stand.
  ASSERT_TRUE(WaitFor(theA, [&] { return !theA.IsIgnoredInfoWanted() && theA.GetIgnoree(1)->mName == "charlie"; }));
  ASSERT_TRUE(WaitFor(theA, [&] { return CountLines("ignore list changed") == 1; }));
  {
    TSCriticalSectionGuard theGuard(theA.GetLock());
    EXPECT_TRUE(theA.GetIgnoree(0)->mName.empty());
    EXPECT_TRUE(theA.GetIgnoree(2)->mName.empty());
    EXPECT_TRUE(theA.IsIgnored(0, "charlie"));
  }
  EXPECT_EQ(CountLines("post push 61 KDUIEGSGIPSEOpen #34405"), 1u);
}

TEST(KDGameSpyBuddyRules, PlayerInformationLines) {
  const auto theString = [](uint32_t inID) { return "#" + std::to_string(inID); };
  KDGSBuddy theBuddy;
  theBuddy.mNick = "b]\"x";
  theBuddy.mRatings.mValues[0] = 1200;
  theBuddy.mRatings.mValues[1] = 1100;
  theBuddy.mInfo = KDGSProfileInfo{"Ann", "Lee", "a@b.c", "12345", "aim", 7, 3, 4, 1990, 1281, 0};
  const std::string kValue = "/r0/g50/b0#";
  std::vector<std::string> theLines = KDGSPlayerInfoLines(&theBuddy, theString);
  ASSERT_EQ(theLines.size(), 10u);
  EXPECT_EQ(theLines[0], "#34430" + kValue + UIMarkup::Escape("Ann \"b]\"x\" Lee"));
  EXPECT_EQ(theLines[1], "#34431" + kValue + "a@b.c");
  EXPECT_EQ(theLines[2], "#34432" + kValue + "1100");
  EXPECT_EQ(theLines[3], "#34433" + kValue + "1200");
  EXPECT_EQ(theLines[5], "#34435" + kValue);
  EXPECT_EQ(theLines[8], "#34438" + kValue + "4/3/1990");
  EXPECT_EQ(theLines[9], "#34439" + kValue + "#34441");
  // Each mask bit hides its line even with the value known; month 0 and
  // an unknown sex are not available.
  const struct {
    uint32_t mMask, mMonth, mSex;
    size_t mLine;
  } kHidden[] = {{0x20, 4, 1281, 1}, {0x2, 4, 1281, 4}, {0x8, 4, 1281, 8}, {0x10, 4, 1281, 9}, {0, 0, 1281, 8}, {0, 4, 7, 9}};
  for (const auto& theCase : kHidden) {
    theBuddy.mInfo.mPublicMask = theCase.mMask;
    theBuddy.mInfo.mMonth = theCase.mMonth;
    theBuddy.mInfo.mSex = theCase.mSex;
    theLines = KDGSPlayerInfoLines(&theBuddy, theString);
    EXPECT_EQ(theLines[theCase.mLine], "#" + std::to_string(34430 + theCase.mLine) + kValue + "#34442") << theCase.mLine;
  }
  // Not a buddy: every value is not available.
  for (const std::string& theLine : KDGSPlayerInfoLines(nullptr, theString)) {
    EXPECT_EQ(theLine.substr(theLine.size() - 6), "#34442");
  }
}

}  // namespace
