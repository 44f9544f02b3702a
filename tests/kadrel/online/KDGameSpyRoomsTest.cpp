// Channel and game-room rows of the online service object: texts, orders,
// selection, tool tips, the keys a hosted room reports and automatch's
// filter and candidate rating.
#include <gtest/gtest.h>

#include "engine/ui/UIMarkup.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/random_map/KDRandomMap.h"

namespace {

// Stands in for the string table: texts built through it carry the string's number, so the
// expected rows can say "#27001" whatever language is installed.
std::string KDTestString(uint32_t inID) { return "#" + std::to_string(inID); }

// Three map types: class 1 (27001), class 1 (27002), class 2 (27000).
class KDGameSpyRoomsTest : public ::testing::Test {
 protected:
  // The order of these entries is the map index the tests use: 0, 1 and 2 are the real types, and
  // 3 is a type whose string is 0, meaning it has none. The generator list is static and outlives
  // the test, so the old one is saved first.
  void SetUp() override {
    mSaved = KDRandomMap::sRandomMapGenerators;
    KDRandomMap::sRandomMapGenerators.clear();
    for (const int32_t theString : {27001, 27002, 27000, 0}) {
      KDRandomMap::MapTypes theType;
      theType.mStringID = theString;
      KDRandomMap::sRandomMapGenerators.push_back(theType);
    }
    KDGSSetMapTypes(KDGSMapTypes{&KDRandomMap::GetNumberOfTypes, &KDRandomMap::GetTypeStringID});
    KDGameSpy::SetScreens(&mScreens);
    mObject = std::make_unique<KDGameSpy>();
  }
  // Undoes SetUp backwards. The object goes first, while the screens and map types it may still
  // reach are installed; the static list is put back last for other tests in the same program.
  void TearDown() override {
    mObject.reset();
    KDGameSpy::SetScreens(nullptr);
    KDGSSetMapTypes({});
    KDRandomMap::sRandomMapGenerators = mSaved;
  }
  // Reads the rooms in displayed order. Indexes stay below the count, so GetGameRoom does not
  // return null here.
  std::vector<std::string> Names() const {
    std::vector<std::string> theNames;
    for (int32_t i = 0; i < mObject->GetGameRoomCount(); ++i) theNames.push_back(mObject->GetGameRoom(i)->mName);
    return theNames;
  }
  std::vector<KDRandomMap::MapTypes> mSaved;
  KDGameSpyRecordingScreens mScreens;
  std::unique_ptr<KDGameSpy> mObject;
};

TEST(KDGameSpyRoomsRules, ChannelsMergeByGroupAndSortIgnoringCase) {
  std::vector<gsGroupRoom> theRows;
  bool theChanged = false, theNew = false;
  KDGSMergeChannels(theRows, {{"beta", 2, 1, 0, 0}, {"Alpha", 1, 0, 0, 0}}, theChanged, theNew);
  EXPECT_TRUE(theChanged && theNew);
  ASSERT_EQ(theRows.size(), 2u);
  EXPECT_EQ(theRows[0].mName, "Alpha");
  // Both flags are still true from the first call, so this also proves that a merge resets them.
  // Alpha is missing from this list, yet its row stays: the size is still 2 further down.
  KDGSMergeChannels(theRows, {{"beta", 2, 1, 0, 0}}, theChanged, theNew);
  EXPECT_FALSE(theChanged || theNew);
  // Group 2 is already known, so the row is updated in place and keeps its old name "beta". The
  // (7) in its text agrees with 3 + 4; the last field, 1, is not counted.
  KDGSMergeChannels(theRows, {{"renamed", 2, 3, 4, 1}}, theChanged, theNew);
  EXPECT_TRUE(theChanged);
  EXPECT_FALSE(theNew);
  ASSERT_EQ(theRows.size(), 2u);
  EXPECT_EQ(KDGSChannelRowText(theRows[1]), "/albeta /r0/g255/b0#/ar(7)");
  // A slash in the name is doubled, so markup typed into a channel name is shown as text instead
  // of being obeyed.
  EXPECT_EQ(KDGSChannelRowText({"a/t[x]", 3, 0, 0, 0}), "/ala//t[x] /r0/g255/b0#/ar(0)");
}

TEST_F(KDGameSpyRoomsTest, GameRowTexts) {
  struct Case {
    KDGSGameKeys mKeys;
    std::string mExpected;
    std::string mShown;  ///< what the row shows once its markup is read
  } const kCases[] = {
      {{"1", "4", "1", "2", "0", "a\nb", "", 150},
       "/r255/g255/b255#/co0#/al/cw34#/t[textures\\Password]  room/co34#/al/cw11#2/4/co45#/al/cw11#/r0/g255/b0#150"
       "/fd/co56#/al/cw12#/t[textures\\but_xGamespy_ImperialT]/co68#/al/cw10#/t[textures\\but_xGamespy_OrvaneT]"
       "/r255/g255/b255#/co78#/al/cw22##27001",
       "  room2/4150#27001"},
      // Playing, no ping yet, a random epoch and type, a map beyond the types.
      {{"0", "8", "7", "9", "4", "", "closedplaying", 0},
       "/r128/g128/b128#/co0#/al/cw34#room/co34#/al/cw11#1/8/co45#/al/cw11#/r0/g255/b0#..."
       "/fd/co56#/al/cw12#/t[textures\\but_xGamespy_RandomT]/co68#/al/cw10#/t[textures\\but_xGamespy_RandomT]"
       "/r128/g128/b128#/co78#/al/cw22##34338",
       "room1/8...#34338"},
  };
  // The player count has no key of its own here: it follows the lines of the tool tip text. "a\nb"
  // gives 2/4 and an empty text still gives 1/8. The second check strips the expected markup to
  // show what a player reads.
  for (const Case& theCase : kCases) {
    const gsGameStruct theGame = KDGSGameFromKeys(1, "room", theCase.mKeys);
    EXPECT_EQ(KDGSGameRowText(theGame, KDTestString), theCase.mExpected);
    EXPECT_EQ(UIMarkup::StripMarkup(theCase.mExpected), theCase.mShown);
  }
  // Ping bands, their ends and the cap.
  const std::pair<int32_t, std::string> kPings[] = {
      {-5, "/r0/g255/b0#..."},      {199, "/r0/g255/b0#199"},    {200, "/r255/g255/b0#200"},
      {399, "/r255/g255/b0#399"},   {400, "/r255/g190/b0#400"},  {599, "/r255/g190/b0#599"},
      {600, "/r255/g0/b0#600"},     {20000, "/r255/g0/b0#9999"},
  };
  // Each band includes its lower end: 200, 400 and 600 already take the next colour. Zero and
  // negative pings show "...", and 20000 is cut to 9999.
  for (const auto& [thePing, theText] : kPings) {
    KDGSGameKeys theKeys;
    theKeys.mPing = thePing;
    // The search text runs from the start of the ping cell to the "/fd" after it, so a longer
    // number with the same leading digits would not match.
    EXPECT_NE(KDGSGameRowText(KDGSGameFromKeys(1, "r", theKeys), KDTestString).find("/co45#/al/cw11#" + theText + "/fd"),
              std::string::npos)
        << thePing;
  }
  // Map strings: a type without a string, negative and too-large indexes.
  for (const int32_t theMap : {3, -1, 4, 99}) EXPECT_EQ(KDGSMapStringOf(theMap), kkdgsUnknownMapString) << theMap;
  EXPECT_EQ(KDGSMapStringOf(2), 27000u);
}

TEST_F(KDGameSpyRoomsTest, SortByEachColumnKeepsSelectionAndPlayingLast) {
  struct Room {
    const char* mName;
    const char* mMode;
    const char* mType;
    const char* mEpoch;
    const char* mMap;
    const char* mToolTip;
    int32_t mPing;
  } const kRooms[] = {
      {"delta", "", "2", "1", "1", "a", 300},
      {"Alpha", "closedplaying", "0", "3", "0", "a\nb\nc", 100},
      {"charlie", "", "1", "0", "2", "a\nb", 300},
      {"bravo", "", "1", "1", "1", "", 50},
  };
  // Servers are numbered 10 to 13 in table order, which is how the removals below address bravo
  // (13) and charlie (12).
  uint64_t theServer = 10;
  for (const Room& theRoom : kRooms) {
    mObject->OnGameListed(theServer++, theRoom.mName,
                          KDGSGameKeys{"0", "4", theRoom.mType, theRoom.mEpoch, theRoom.mMap, theRoom.mToolTip, theRoom.mMode, theRoom.mPing});
  }
  // Before any sort call the rooms are in name order, except that Alpha comes last because it is
  // already playing.
  EXPECT_EQ(Names(), (std::vector<std::string>{"bravo", "charlie", "delta", "Alpha"}));
  mObject->SelectGameRoom(1);  // charlie
  // The cases share one object and build on each other: the reverse in the second row exists
  // because column 1 was sorted just before. A playing room is not held last everywhere; column 2
  // places Alpha second by its ping of 100, between 50 and 300.
  struct Case {
    int32_t mColumn;
    std::vector<std::string> mOrder;
  } const kCases[] = {
      {1, {"bravo", "delta", "charlie", "Alpha"}},  // players 1, 1, 2, 3; ties by name
      {1, {"Alpha", "charlie", "delta", "bravo"}},  // the same column again: exact reverse
      {2, {"bravo", "Alpha", "charlie", "delta"}},
      {3, {"Alpha", "bravo", "charlie", "delta"}},
      {4, {"charlie", "bravo", "delta", "Alpha"}},
      {5, {"Alpha", "bravo", "delta", "charlie"}},
      {0, {"bravo", "charlie", "delta", "Alpha"}},
  };
  for (const Case& theCase : kCases) {
    mObject->SortGameRooms(theCase.mColumn);
    EXPECT_EQ(Names(), theCase.mOrder) << theCase.mColumn;
    // A lost selection would be -1, for which GetGameRoom returns null, so the test must stop here
    // before the next line dereferences it.
    ASSERT_GE(mObject->GetSelectedGameRoom(), 0);
    EXPECT_EQ(mObject->GetGameRoom(mObject->GetSelectedGameRoom())->mName, "charlie");
  }
  // Removing a row before the selection keeps it; removing the selected clears it.
  mObject->OnGameRemoved(10 + 3);  // bravo
  EXPECT_EQ(mObject->GetGameRoom(mObject->GetSelectedGameRoom())->mName, "charlie");
  mObject->OnGameRemoved(10 + 2);
  EXPECT_EQ(mObject->GetSelectedGameRoom(), -1);
  // Two rooms are left, so 2 is the first index past the end. No channel was ever listed, so
  // GetChannel has nothing at any index.
  for (const int32_t theIndex : {-1, 2, 50}) {
    EXPECT_EQ(mObject->GetGameRoom(theIndex), nullptr);
    EXPECT_EQ(mObject->BuildRoomToolTip(theIndex), "");
    EXPECT_EQ(mObject->GetChannel(theIndex), nullptr);
  }
}

TEST_F(KDGameSpyRoomsTest, ToolTipsShowTheHostsTextLiterally) {
  mObject->OnGameListed(1, "r", KDGSGameKeys{"0", "4", "3", "2", "0", "ann/r255/g0/b0#\nbob", "", 5});
  EXPECT_EQ(mObject->BuildRoomToolTip(0), "/fb#30152\n#34751 #34752\n/fnann//r255//g0//b0#\nbob");
  // A type and epoch outside the known ones give "..." for the middle line, and an empty host text
  // gives "....." instead of a blank.
  mObject->OnGameListed(2, "s", KDGSGameKeys{"0", "4", "9", "7", "0", "", "", 5});
  EXPECT_EQ(mObject->BuildRoomToolTip(1), "/fb#30159\n...\n/fn.....");
  mObject->ClearRoomToolTip();
  EXPECT_EQ(mObject->GetRoomToolTip(), "");
}

TEST(KDGameSpyRoomsRules, HostedRoomKeysNeverCarryThePassword) {
  KDGSHostedRoom theRoom;
  theRoom.mChatNick = "ann";
  theRoom.mPassword = "hunter2";
  theRoom.mMaxPlayers = 4;
  theRoom.mMap = 2;
  theRoom.mPings = {{"ann", 80}, {"bob", 80}};
  theRoom.mToolTip = KDGSHostToolTip({{"ann", -1}, {"b/ob", 450}});
  std::string theAll;
  // Joins the value of each key the host reports, so a password leaking through any of them would
  // be found by one search.
  for (const uint32_t theKey : KDGSRoomKeyIds()) theAll += KDGSRoomKeyValue(theRoom, theKey) + "|";
  EXPECT_EQ(theAll.find("hunter2"), std::string::npos);
  // Key 19 tells others that a password exists, as "1" or "0", without giving it. Key 11 is empty
  // until the room has started, and key 54 is empty without ping entries.
  EXPECT_EQ(KDGSRoomKeyValue(theRoom, 19), "1");
  EXPECT_EQ(KDGSRoomKeyValue(theRoom, 11), "");
  EXPECT_EQ(KDGSRoomKeyValue(theRoom, 54), "80");
  EXPECT_EQ(KDGSRoomKeyValue(theRoom, 77), "");
  // Each player gets one line, without a newline after the last. A ping of -1 shows as "-", 450
  // gets its band's colour, and the slash in the name is doubled.
  EXPECT_EQ(theRoom.mToolTip, "ann                       /ar-/fd/al\nb//ob                       /ar/r255/g190/b0#450/fd/al");
  theRoom.mPassword.clear();
  theRoom.mStarted = true;
  theRoom.mPings.clear();
  EXPECT_EQ(KDGSRoomKeyValue(theRoom, 19), "0");
  EXPECT_EQ(KDGSRoomKeyValue(theRoom, 11), "closedplaying");
  EXPECT_EQ(KDGSRoomKeyValue(theRoom, 54), "");
}

// The setters run in the opposite order to the expected list, so the order must come from the
// reporting code. Taking the keys also clears their changed marks, as the second call shows.
TEST_F(KDGameSpyRoomsTest, ChangedRoomKeysComeInReportingOrder) {
  using Keys = std::vector<std::pair<std::string, std::string>>;
  mObject->SetRoomGameMap(3);
  mObject->SetRoomGameEpoch(2);
  mObject->SetRoomGameType(1);
  mObject->SetRoomMaxPlayers(6);
  mObject->MarkRoomPingChanged();  // no ping entries yet: not reported
  EXPECT_EQ(mObject->TakeChangedRoomKeys(),
            (Keys{{"maxplayers", "6"}, {"kdgametype", "1"}, {"kdgameepoch", "2"}, {"kdgamemap", "3"}}));
  // Nothing changed: the map alone.
  EXPECT_EQ(mObject->TakeChangedRoomKeys(), (Keys{{"kdgamemap", "3"}}));
  // The ping values are written directly into the room, then marked. The reported 120 is not the
  // average, which would be 80. The map is absent this time, since it fills in only when nothing
  // else is reported.
  mObject->GetHostedRoom().mPings = {{"ann", 120}, {"bob", 40}};
  mObject->MarkRoomPingChanged();
  mObject->SetRoomNumPlayers(2);  // counted, but not among the reported keys
  EXPECT_EQ(mObject->TakeChangedRoomKeys(), (Keys{{"kdgameping", "120"}}));
}

// Both rating bounds are strict: for 1250 the filter matches 1051 to 1449. The second check passes
// a version containing quotes, which must not end the quoted text and add conditions of its own.
TEST(KDGameSpyRoomsRules, AutomatchFilterText) {
  EXPECT_EQ(KDGSAutomatchFilter("1.0.2", 1, 4, 1250),
            "(gamever = '1.0.2') and (kdgametype = 1) and (maxplayers = 4) and ((kdserverrate - 1250) > -200) and "
            "((kdserverrate - 1250) < 200)");
  EXPECT_EQ(KDGSAutomatchFilter("1') or ('1", 0, 2, 1000).find("1') or"), std::string::npos);
}

// The scores fit a sum: 1 for being acceptable, 200 at equal rating falling to 0 at a distance of
// 200, 100 for the same epoch, 50 for the same map class and 50 for the same map string. The same
// map in another epoch gives 1 + 200 + 50 + 50 = 301. The 1 keeps an accepted candidate apart from
// a refused one, which scores 0.
TEST_F(KDGameSpyRoomsTest, AutomatchCandidateRatings) {
  const KDGSAutomatchSettings theOwn{1, 2, 0, 1000};  // variant 1, epoch 2, map 0 (class 1, 27001)
  struct Case {
    int32_t mType, mRating, mEpoch, mMap, mScore;
  } const kCases[] = {
      {1, 1200, 2, 99, 101},  // 200 away, same epoch; a remote map beyond the types is class 0
      {1, 800, 2, -7, 101},
      {1, 1201, 2, 0, 0},     // 201 away
      {0, 1000, 2, 0, 0},     // another game type
      {1, 1000, 0, 0, 301},   // same map: class and string
      {1, 1000, 0, 1, 251},   // same class, another string
      {1, 1000, 0, 2, 201},   // another class
      {1, 1000, 2, 3, 301},   // a type without a string has class 0
  };
  for (const Case& theCase : kCases) {
    EXPECT_EQ(KDGSRateCandidate(theOwn, theCase.mType, theCase.mRating, theCase.mEpoch, theCase.mMap), theCase.mScore)
        << theCase.mRating << " " << theCase.mMap;
  }
  EXPECT_EQ(KDGSMapClassOf(99), 0);
  EXPECT_EQ(KDGSMapClassOf(2), 2);
}

}  // namespace
