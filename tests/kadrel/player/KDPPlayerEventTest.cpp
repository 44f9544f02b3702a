// Player notices: the merge and escalation table, type 18, trimming of the
// message list, the attack-sound pause, the sound rows, the record and the
// markers' viewers across a save and load.
#include <gtest/gtest.h>

#include <memory>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/player/KDPPlayerEvent.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerTestSupport.h"

namespace {

class KDPlayerEventFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    gPlayerPresentation = &mShown;
    gWorld.mPlayers[1] = &mPlayer;
    gWorld.mLocalPlayerIndex = 1;
  }
  void TearDown() override {
    mPlayer.mEvents.Clear(nullptr);
    gWorld.mPlayers[1] = nullptr;
    gWorld.mLocalPlayerIndex = -1;
    gPlayerPresentation = nullptr;
  }
  KDPPlayerEventList& Events() { return mPlayer.mEvents; }

  KDRecordingPresentation mShown;
  KDPlayer mPlayer{UWideString("red"), 1};
};

struct PointCase {
  const char* mName;
  int32_t mFirstType;
  KDEventTile mFirstTile2;
  float mElapsedBetween;  ///< ms the first event runs before the second comes
  int32_t mSecondType;
  KDEventTile mSecondTile1;
  KDEventTile mSecondTile2;
  bool mForce;
  size_t mCount;          ///< point events afterwards
  int32_t mNewestType;
};

class KDPlayerEventMerge : public KDPlayerEventFixture, public ::testing::WithParamInterface<PointCase> {};

TEST_P(KDPlayerEventMerge, SecondEventIsMergedEscalatedOrAdded) {
  const PointCase& theCase = GetParam();
  Events().AddPointEvent({10, 10}, theCase.mFirstTile2, theCase.mFirstType, &mPlayer, UWideString(), false, 0);
  if (theCase.mElapsedBetween > 0) Events().Update(&mPlayer, theCase.mElapsedBetween);
  Events().AddPointEvent(theCase.mSecondTile1, theCase.mSecondTile2, theCase.mSecondType, &mPlayer, UWideString(),
                         theCase.mForce, 0);
  ASSERT_EQ(Events().GetPointEvents().size(), theCase.mCount);
  EXPECT_EQ(Events().GetPointEvents().front()->mType, theCase.mNewestType);
  if (theCase.mNewestType == 20) {
    EXPECT_EQ(Events().GetPointEvents().front()->mLifeTime, 30000.0f);
    EXPECT_EQ(Events().GetPointEvents().front()->mNotificationTime, 30000.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, KDPlayerEventMerge,
    ::testing::Values(
        PointCase{"SameSecondTileAtDistanceTen", 1, {20, 20}, 0, 1, {18, 16}, {20, 20}, false, 1, 1},
        PointCase{"JustOutsideTheRadius", 1, {20, 20}, 0, 1, {18, 17}, {20, 20}, false, 2, 1},
        PointCase{"OtherSecondTileEscalates", 1, {20, 20}, 0, 1, {11, 11}, {30, 30}, false, 2, 20},
        PointCase{"EndedPingEscalates", 1, {20, 20}, 10500, 1, {11, 11}, {20, 20}, false, 2, 20},
        PointCase{"OtherTypeNearIsAdded", 1, {20, 20}, 0, 3, {10, 10}, {20, 20}, false, 2, 3},
        PointCase{"RepeatOfAnotherTypeIsDropped", 3, {20, 20}, 0, 3, {12, 12}, {40, 40}, false, 1, 3},
        PointCase{"ForcedIsAlwaysAdded", 1, {20, 20}, 0, 1, {10, 10}, {20, 20}, true, 2, 1}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDPlayerEventFixture, AttackSoundPausesFiveSeconds) {
  const int32_t theAttackSound = KDPPlayerEventList::GetCivilizationSound(0, 0);
  int32_t theX = 0;
  const auto theAttack = [&] {
    theX += 50;  // far from the last one: never merged
    Events().AddPointEvent({theX, 0}, {theX, 0}, 1, &mPlayer, UWideString(), false, 0);
  };
  theAttack();
  theAttack();
  EXPECT_EQ(mShown.mSounds, std::vector<int32_t>{theAttackSound});
  Events().Update(&mPlayer, 4999);
  theAttack();
  EXPECT_EQ(mShown.mSounds.size(), 1u);
  Events().Update(&mPlayer, 1);
  theAttack();
  EXPECT_EQ(mShown.mSounds.size(), 2u);
  EXPECT_EQ(Events().GetPointEvents().size(), 4u);
}

TEST_F(KDPlayerEventFixture, AnotherPlayersNoticesPlayNothing) {
  KDPlayer theOther(UWideString("blue"), 2);
  theOther.mEvents.AddPointEvent({1, 1}, {1, 1}, 1, &theOther, UWideString(), false, 0);
  theOther.mEvents.AddEvent(2, &theOther, UWideString("hi"), 0, false, 0);
  EXPECT_TRUE(mShown.mSounds.empty());
  EXPECT_EQ(mShown.mTexts, 0);
  // The ping time is simulation state: the same on every machine.
  EXPECT_EQ(theOther.mEvents.GetPointEvents().front()->mNotificationTime, 10000.0f);
  theOther.mEvents.Clear(&theOther);
}

TEST_F(KDPlayerEventFixture, TypeEighteenWaitsForTheOldOneToRunOut) {
  Events().AddEvent(18, &mPlayer, UWideString("a"), 7, false, 0);
  ASSERT_EQ(mShown.mSounds.size(), 1u);
  Events().AddEvent(18, &mPlayer, UWideString("b"), 7, false, 0);
  EXPECT_EQ(Events().GetMessageEvents().size(), 1u);
  EXPECT_EQ(mShown.mSounds.size(), 1u);
  Events().Update(&mPlayer, 15000);
  Events().AddEvent(18, &mPlayer, UWideString("c"), 7, false, 0);
  ASSERT_EQ(Events().GetMessageEvents().size(), 1u);
  EXPECT_EQ(Events().GetMessageEvents().front()->mText, UWideString("c"));
  EXPECT_EQ(mShown.mSounds.size(), 2u);
}

TEST_F(KDPlayerEventFixture, TypeSixIsNeverAdded) {
  Events().AddEvent(6, &mPlayer, UWideString("x"), 0, true, 0);
  EXPECT_TRUE(Events().GetMessageEvents().empty());
}

TEST_F(KDPlayerEventFixture, ExpiredMessagesAreTrimmedToFiveOldestFirst) {
  for (int32_t i = 0; i < 6; ++i) Events().AddEvent(8, &mPlayer, UWideString(), 100 + i, false, 0);
  ASSERT_EQ(Events().GetMessageEvents().size(), 6u);
  Events().Update(&mPlayer, 1);
  EXPECT_EQ(Events().GetMessageEvents().size(), 5u);
  EXPECT_EQ(Events().GetMessageEvents().back()->mSource, 101);
  // An oldest message with time left keeps every one of them.
  Events().AddEvent(4, &mPlayer, UWideString(), 200, true, 0);
  Events().AddEvent(8, &mPlayer, UWideString(), 201, true, 0);
  Events().Update(&mPlayer, 1);
  EXPECT_EQ(Events().GetMessageEvents().size(), 5u);
}

TEST_F(KDPlayerEventFixture, NextEventSkipsMarkersAndWraps) {
  Events().AddPointEvent({0, 0}, {0, 0}, 3, &mPlayer, UWideString(), false, 0);
  Events().AddPointEvent({50, 50}, {50, 50}, 4, &mPlayer, UWideString(), false, 0);
  Events().AddPointEvent({51, 50}, {90, 90}, 1, &mPlayer, UWideString(), true, 0);
  Events().AddPointEvent({51, 51}, {70, 70}, 1, &mPlayer, UWideString(), false, 0);  // escalates to 20
  ASSERT_EQ(Events().GetPointEvents().size(), 4u);
  std::vector<int32_t> theShown;
  for (int i = 0; i < 4; ++i) theShown.push_back(Events().GetNextEventToShow()->mType);
  EXPECT_EQ(theShown, (std::vector<int32_t>{1, 1, 4, 3}));
}

TEST(KDPlayerEventSounds, CivilizationsBelowThreeUseTheFirstRow) {
  for (int32_t theCivilization : {0, 1, 2, 3, 11, 12}) {
    for (int32_t theKind = 0; theKind < 18; ++theKind) {
      EXPECT_EQ(KDPPlayerEventList::GetCivilizationSound(theCivilization, theKind),
                KDPPlayerEventList::GetCivilizationSound(3, theKind))
          << theCivilization << " " << theKind;
    }
  }
  EXPECT_EQ(KDPPlayerEventList::GetCivilizationSound(3, 0), 1226);
  EXPECT_EQ(KDPPlayerEventList::GetCivilizationSound(3, 17), 962);
  EXPECT_EQ(KDPPlayerEventList::GetCivilizationSound(3, 18), -1);
  EXPECT_EQ(KDPPlayerEventList::GetCivilizationSound(3, -1), -1);
}

TEST_F(KDPlayerEventFixture, RecordRoundTripsWithChecksumAndDump) {
  Events().AddPointEvent({3, 4}, {5, 6}, 1, &mPlayer, UWideString("attack"), false, 0);
  Events().AddEvent(2, &mPlayer, UWideString("hello"), 9, false, 0);
  Events().Update(&mPlayer, 250);
  FSMemoryFile theFile;
  ASSERT_EQ(Events().Persist(theFile), keseOK);
  std::string theDump;
  Events().DumpOOSInformation(theDump);
  ASSERT_EQ(theFile.SetPosition(0), keseOK);
  KDPPlayerEventList theRead;
  ASSERT_EQ(theRead.Restore(2, 25, theFile), keseOK);
  ASSERT_EQ(theRead.GetPointEvents().size(), 1u);
  EXPECT_EQ(theRead.GetChecksum(), Events().GetChecksum());
  std::string theReadDump;
  theRead.DumpOOSInformation(theReadDump);
  EXPECT_EQ(theReadDump, theDump);
  EXPECT_EQ(theRead.GetMessageEvents().front()->mText, UWideString("hello"));
  EXPECT_NE(theDump.find("OUT OF SYNCH DUMP:  The Event Type 1 :    Tile1, X:3, Y:4\n"), std::string::npos);
  theRead.Clear(nullptr);
}

TEST(KDPlayerEventRecord, BeforeTwoTwentyOneTheNotificationTimeIsZero) {
  KDPPlayerEvent theEvent;
  theEvent.Set({1, 2}, {3, 4}, 3, 20000, 500, nullptr, 0, 0);
  FSMemoryFile theFile;
  ASSERT_EQ(theEvent.Persist(theFile), keseOK);
  ASSERT_EQ(theFile.SetPosition(0), keseOK);
  KDPPlayerEvent theRead;
  ASSERT_EQ(theRead.Restore(2, 20, theFile), keseOK);
  EXPECT_EQ(theRead.mNotificationTime, 0.0f);
  EXPECT_EQ(theRead.mTile2, (KDEventTile{3, 4}));
  EXPECT_EQ(theFile.GetRemaining(), 4u);  // the newer field is left unread
}

// A loaded game reads its tiles back with only what was explored kept
// (the sight of units comes again as they stand again); each marker saved
// holding a viewer on its tile must hold it again, and only once.
struct MarkerLoadCase {
  const char* mName;
  bool mEscalated;    ///< a second attack from elsewhere: the type-20 marker
  float mStep;        ///< ms of each tick before the save
  int32_t mSteps;
  uint32_t mViewers;  ///< viewers the markers hold on the shooter's tile at the save
};

class KDPlayerEventMarkerLoad : public KDPlayerEventFixture, public ::testing::WithParamInterface<MarkerLoadCase> {
 protected:
  static constexpr KDEventTile kShooter{20, 20};
  void SetUp() override {
    KDPlayerEventFixture::SetUp();
    // No minimap: a ping started again at the load would take a new effect
    // number, which is the interface's and not the tiles'.
    gPlayerPresentation = nullptr;
    mSavedMap = gWorld.mMap;
    mMap = std::make_unique<KDMap>(24, 24, 3, 0);
    gWorld.mMap = mMap.get();
  }
  void TearDown() override {
    KDPlayerEventFixture::TearDown();
    gWorld.mMap = mSavedMap;
    mMap.reset();
  }
  uint32_t ShooterTileCount() const { return mMap->GetKDTile(kShooter.mX, kShooter.mY)->GetPlayerValue(mPlayer.GetIndex()); }

  RTSMap* mSavedMap = nullptr;
  std::unique_ptr<KDMap> mMap;
};

TEST_P(KDPlayerEventMarkerLoad, SavedViewersAreHeldAgainOnceAndLetGoAtTheEnd) {
  const MarkerLoadCase& theCase = GetParam();
  Events().AddPointEvent({10, 10}, theCase.mEscalated ? KDEventTile{3, 3} : kShooter, 1, &mPlayer, UWideString(), false, 1);
  if (theCase.mEscalated) Events().AddPointEvent({11, 11}, kShooter, 1, &mPlayer, UWideString(), false, 1);
  for (int32_t i = 0; i < theCase.mSteps; ++i) Events().Update(&mPlayer, theCase.mStep);
  // A count n above 1 is n - 1 viewers; 1 is explored.
  ASSERT_EQ(ShooterTileCount(), 1 + theCase.mViewers);
  FSMemoryFile theSaved;
  ASSERT_EQ(Events().Persist(theSaved), keseOK);
  const uint32_t theSavedChecksum = Events().GetChecksum();

  // The saving game ends without taking its viewers back; the tiles come
  // back as the load reads them.
  Events().Clear(nullptr);
  mMap->RestoreVisibilityForPlayer(&mPlayer, false);
  ASSERT_EQ(theSaved.SetPosition(0), keseOK);
  ASSERT_EQ(Events().Restore(2, 25, theSaved), keseOK);
  Events().RelinkAfterLoad(&mPlayer, 2, 25);

  EXPECT_EQ(ShooterTileCount(), 1 + theCase.mViewers);
  EXPECT_EQ(Events().GetChecksum(), theSavedChecksum);
  FSMemoryFile theAgain;
  ASSERT_EQ(Events().Persist(theAgain), keseOK);
  EXPECT_EQ(theAgain.GetBytes(), theSaved.GetBytes()) << "saved again at once, the record is the saved one";

  // Played on to the end of every notice: no viewer is left behind.
  for (int32_t i = 0; i < 800 && !Events().GetPointEvents().empty(); ++i) Events().Update(&mPlayer, 50);
  EXPECT_TRUE(Events().GetPointEvents().empty());
  EXPECT_EQ(ShooterTileCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KDPlayerEventMarkerLoad,
    ::testing::Values(
        // Within the marker's first ten seconds.
        MarkerLoadCase{"FreshAttack", false, 25, 40, 1},
        // One tick short of the ten seconds the viewer is still held.
        MarkerLoadCase{"TickBeforeTheMark", false, 50, 199, 1},
        // A tick that ends exactly on the ten seconds ends them: the viewer
        // goes, as it does for a tick that crosses them.
        MarkerLoadCase{"TickEndingOnTheMark", false, 50, 200, 0},
        MarkerLoadCase{"TickEndingPastTheMark", false, 50, 250, 0},
        MarkerLoadCase{"TickCrossingTheMark", false, 1500, 7, 0},
        MarkerLoadCase{"EscalatedMarker", true, 50, 100, 1}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace
