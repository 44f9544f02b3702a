// The weather state: its switch, its drift and jump, and its saved record.
#include <gtest/gtest.h>

#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/u/URandom.h"
#include "kadrel/world/KDEnvironmentManager.h"

namespace {

// Exercises the weather manager through its saved record. The tests turn a manager into bytes with
// Saved, or fill one from a handwritten two-storm record, then compare bytes or read the getters.
// Storms enter a manager here only through Restore, so the tests that need them start from
// TwoStormRecord. The update tests pass in their own URandom, whose seed tells whether a number
// was drawn.
std::vector<unsigned char> Saved(KDEnvironmentManager& ioManager) {
  FSMemoryFile theFile;
  EXPECT_EQ(ioManager.Persist(2, 25, theFile), keseOK);
  return theFile.GetBytes();
}

// Neighbouring fields get different values, so a field that is skipped or read from the wrong
// place shows up in a later check. Of the two kinds used below, 3 sets mSevere and 1 leaves it
// false.
KDEMStorm MakeStorm(int32_t inKind, int32_t inState) {
  KDEMStorm theStorm(inKind);
  theStorm.mPoints = {{1, 2}, {3, 4}, {-5, 6}};
  theStorm.mArea[0] = 10;
  theStorm.mArea[1] = 11;
  theStorm.mArea[2] = 12;
  theStorm.mArea[3] = 13;
  theStorm.mPosition = {7, 8};
  theStorm.mDestination = {9, 10};
  theStorm.mValues[2] = 0.5f;
  theStorm.mState = inState;
  theStorm.mWordA = 77;
  theStorm.mSevere = inKind == 3 || inKind == 4;
  return theStorm;
}

/// A saved weather record holding two storms, written by hand in the
/// record's own layout (storms are never made by a running game).
std::vector<unsigned char> TwoStormRecord() {
  FSMemoryFile theFile;
  // The storm count leads the record and has to equal the number of storms saved right after it.
  theFile.Write(uint32_t{2});
  EXPECT_EQ(MakeStorm(3, 2).Save(theFile), keseOK);
  EXPECT_EQ(MakeStorm(1, 5).Save(theFile), keseOK);
  theFile.Write(uint32_t{2});        // state word
  theFile.Write(1.3e-6f);            // weather
  theFile.Write(1.25e-6f);           // target
  theFile.Write(2e-8f);              // step
  theFile.Write(uint32_t{65000});    // next update
  theFile.Write(uint32_t{5000});     // interval
  GEColor{0.5f, 0.25f, 0.125f, 1.0f}.Save(theFile);
  GEColor{}.Save(theFile);
  theFile.Write(uint32_t{9});
  return theFile.GetBytes();
}

TEST(KDEnvironmentManagerTest, WithTheWeatherOffUpdateChangesNothingAndDrawsNoNumber) {
  KDEnvironmentManager theManager;
  URandom theRandom;
  const std::vector<unsigned char> theBefore = Saved(theManager);
  theManager.Update(100000, theRandom, 1.0f);
  // A fresh URandom holds seed 1 and a draw moves the seed, so finding 1 here means the update
  // drew nothing.
  EXPECT_EQ(theRandom.GetSeed(), 1u);
  EXPECT_EQ(Saved(theManager), theBefore);
}

TEST(KDEnvironmentManagerTest, SwitchingTwiceActsOnceAndOffRemovesTheStorms) {
  KDEnvironmentManager theManager;
  FSMemoryFile theFile(TwoStormRecord().data(), static_cast<uint32_t>(TwoStormRecord().size()));
  ASSERT_EQ(theManager.Restore(2, 25, theFile), keseOK);
  theManager.SetWeatherEnabled(true);
  theManager.SetWeatherEnabled(true);
  EXPECT_TRUE(theManager.GetWeatherEnabled());
  // Both restored storms survive being switched on twice; switching off is what empties the list.
  EXPECT_EQ(theManager.GetStorms().size(), 2u);
  theManager.SetWeatherEnabled(false);
  EXPECT_FALSE(theManager.GetWeatherEnabled());
  EXPECT_TRUE(theManager.GetStorms().empty());
}

TEST(KDEnvironmentManagerTest, TheValueJumpsOnceThenDriftsBackToItsTarget) {
  KDEnvironmentManager theManager;
  theManager.SetWeatherEnabled(true);
  URandom theRandom;
  // A twin generator with the same starting seed predicts the draw that the manager will make from
  // theRandom. The jump is then that fraction of the way from the initial to the highest weather.
  URandom theExpected;
  const float theDraw = theExpected.Generate();
  const float theJump = KDEnvironmentManager::kInitialWeather +
                        theDraw * (KDEnvironmentManager::kHighestWeather - KDEnvironmentManager::kInitialWeather);
  theManager.Update(0, theRandom, 1.5f);
  EXPECT_FLOAT_EQ(theManager.GetWeather(), theJump);
  EXPECT_FLOAT_EQ(theManager.GetTarget(), KDEnvironmentManager::kInitialWeather);
  EXPECT_EQ(theManager.GetNextUpdateTime(), 7500u);  // 5000 ms × the pace 1.5
  // Not due yet: nothing moves.
  theManager.Update(7499, theRandom, 1.5f);
  EXPECT_FLOAT_EQ(theManager.GetWeather(), theJump);
  // Drifting back draws nothing and reaches the target within 15 steps.
  const uint32_t theSeed = theRandom.GetSeed();
  // Time starts at the due moment, 7500, and advances by 5000 at pace 1.0, so each pass is an
  // update that is due.
  uint32_t theNow = 7500;
  int theSteps = 0;
  // The exact float comparison works only if the last step lands on the target itself instead of
  // passing it. The cap of 20 ends the loop if that never happens.
  while (theManager.GetWeather() != theManager.GetTarget() && theSteps < 20) {
    theManager.Update(theNow, theRandom, 1.0f);
    theNow += 5000;
    ++theSteps;
  }
  EXPECT_EQ(theManager.GetWeather(), KDEnvironmentManager::kInitialWeather);
  EXPECT_LE(theSteps, 16);
  EXPECT_EQ(theRandom.GetSeed(), theSeed);
}

TEST(KDEnvironmentManagerTest, TwoStormsRoundTripAndAMovingStormWaitsAfterRepair) {
  const std::vector<unsigned char> theRecord = TwoStormRecord();
  KDEnvironmentManager theManager;
  FSMemoryFile theFile(theRecord.data(), static_cast<uint32_t>(theRecord.size()));
  ASSERT_EQ(theManager.Restore(2, 25, theFile), keseOK);
  EXPECT_EQ(theFile.GetRemaining(), 0u);
  ASSERT_EQ(theManager.GetStorms().size(), 2u);
  // Unrepaired, the record comes back byte for byte.
  EXPECT_EQ(Saved(theManager), theRecord);
  // Repair must follow the byte comparison because it changes a saved field: the first storm's
  // state goes from 2 to 8, while the second keeps 5.
  ASSERT_EQ(theManager.RepairPointers(2, 25), keseOK);
  const KDEMStorm& theFirst = *theManager.GetStorms()[0];
  EXPECT_EQ(theFirst.mName, "Hurricane");
  EXPECT_EQ(theFirst.mState, 8);
  EXPECT_EQ(theFirst.mArea[3], 13);
  EXPECT_EQ(theFirst.mPoints.size(), 3u);
  EXPECT_EQ(theManager.GetStorms()[1]->mName, "Rain");
  EXPECT_EQ(theManager.GetStorms()[1]->mState, 5);
  EXPECT_EQ(theManager.GetStateWord(), 2u);
  EXPECT_EQ(theManager.GetNextUpdateTime(), 65000u);
}

TEST(KDEnvironmentManagerTest, EveryTruncationOfTheRecordFails) {
  const std::vector<unsigned char> theRecord = TwoStormRecord();
  // The full length is left out because that record restores. A new manager for each prefix keeps
  // one failed restore from affecting the next.
  for (uint32_t theLength = 0; theLength < theRecord.size(); ++theLength) {
    KDEnvironmentManager theManager;
    FSMemoryFile theFile(theRecord.data(), theLength);
    EXPECT_NE(theManager.Restore(2, 25, theFile), keseOK) << "length " << theLength;
  }
}

TEST(KDEnvironmentManagerTest, AStormCountTheFileCannotHoldIsRefused) {
  FSMemoryFile theFile;
  theFile.Write(uint32_t{0x7FFFFFFF});
  theFile.Write(uint32_t{0});
  // Writing left the position at the end; without the rewind, Restore would fail for lack of data
  // and never meet the huge count.
  theFile.SetPosition(0);
  KDEnvironmentManager theManager;
  EXPECT_NE(theManager.Restore(2, 25, theFile), keseOK);
  EXPECT_TRUE(theManager.GetStorms().empty());
}

TEST(KDEnvironmentManagerTest, AFailedWriteIsReported) {
  KDEnvironmentManager theManager;
  // Even with no storms the record outgrows eight bytes: the count and the state word fill them,
  // and the weather values still have to follow.
  FSMemoryFile theFile(8, false);
  EXPECT_NE(theManager.Persist(2, 25, theFile), keseOK);
}

TEST(KDEnvironmentManagerTest, StormNames) {
  // Kind 8 still has a name of its own; 9 and -1 fall just outside the range on either side and
  // share the fallback text.
  const std::vector<std::pair<int32_t, std::string>> kCases = {
      {0, "Unknown"}, {2, "Snow"}, {4, "Blizzard"}, {8, "PlaceHolder4"}, {9, "Type Not defined"}, {-1, "Type Not defined"}};
  for (const auto& [theKind, theName] : kCases) EXPECT_EQ(KDEMStorm::NameOf(theKind), theName) << theKind;
}

}  // namespace
