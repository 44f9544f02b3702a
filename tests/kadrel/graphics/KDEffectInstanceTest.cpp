// World effect instances: tile counts, visibility under fog, camouflage and
// garrison, ground collision, wind, sounds and the saved record with units.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "engine/fs/FSMemoryFile.h"
#include "engine/se/SESoundManager.h"
#include "rts/sounds/RTSSound.h"
#include "kadrel/graphics/KDGameEffectRandom.h"
#include "rts/physics/RTSWindSystem.h"
#include "tests/kadrel/graphics/KDWorldEffectsFixture.h"

namespace {

using KDEffectInstanceTest = KDWorldEffectsFixture;

// Both points round to tile (3, 4): 3.2 and 4.4 go down, 2.6 and 3.8 go up. Truncation would put
// the second instance on tile (2, 3) and the count would be 1. The definition's own mLiveInstances
// follows the same starts and removals, so both counters must come back to 0.
TEST_F(KDEffectInstanceTest, TwoInstancesOnATileCountTwoAndNothingAfterBothEnd) {
  RTSEffect* const theTorch = Definition([](RTSEffect& ioDef) { ioDef.mTileLimit = 5; });
  int32_t theFirst = 0, theSecond = 0;
  StartAt(theTorch, GE3DPoint(3.2f, 4.4f, 0.0f), nullptr, &theFirst);
  StartAt(theTorch, GE3DPoint(2.6f, 3.8f, 0.0f), nullptr, &theSecond);
  EXPECT_EQ(gTileEffectCounts.GetCount(3, 4), 2u);
  EXPECT_EQ(theTorch->mLiveInstances, 2);
  Manager().RemoveInstance(theFirst);
  Manager().RemoveInstance(theSecond);
  EXPECT_EQ(gTileEffectCounts.GetCount(3, 4), 0u);
  EXPECT_EQ(theTorch->mLiveInstances, 0);
}

// While gWorld.mClearing is set, removing an instance does not touch the tile counts, so the 1
// from the start is still there afterwards.
TEST_F(KDEffectInstanceTest, AnInstanceEndingWhileTheWorldClearsLeavesTheCount) {
  RTSEffect* const theTorch = Definition([](RTSEffect& ioDef) { ioDef.mTileLimit = 5; });
  int32_t theNumber = 0;
  StartAt(theTorch, GE3DPoint(5.0f, 5.0f, 0.0f), nullptr, &theNumber);
  gWorld.mClearing = true;
  Manager().RemoveInstance(theNumber);
  // The flag belongs to the shared world, so it goes back before the result is read and before the
  // fixture takes things down.
  gWorld.mClearing = false;
  EXPECT_EQ(gTileEffectCounts.GetCount(5, 5), 1u);
}

// An instance gives its count back to the tile it was counted on at the start, whatever its place
// is by then. Here one instance starts on (7, 7), another on (9, 9), and the first is moved to (9,
// 9). Looking up the tile from the current position would leave 1 on (7, 7) and 0 on (9, 9), the
// reverse of what is expected.
TEST_F(KDEffectInstanceTest, AMovedInstanceTakesItsCountOffTheTileItCountedOn) {
  RTSEffect* const theSpark = Definition([](RTSEffect& ioDef) { ioDef.mTileLimit = 2; });
  int32_t theNumber = 0;
  KDEffectInstance* const theInstance = StartAt(theSpark, GE3DPoint(7.0f, 7.0f, 0.0f), nullptr, &theNumber);
  ASSERT_NE(theInstance, nullptr);
  StartAt(theSpark, GE3DPoint(9.0f, 9.0f, 0.0f));
  theInstance->mBasePosition = GE3DPoint(9.0f, 9.0f, 0.0f);  // it flew over
  Manager().RemoveInstance(theNumber);
  EXPECT_EQ(gTileEffectCounts.GetCount(7, 7), 0u);
  EXPECT_EQ(gTileEffectCounts.GetCount(9, 9), 1u);
}

TEST_F(KDEffectInstanceTest, AFollowingEffectOfAGarrisonedUnitIsHidden) {
  RTSEffect* const theAura = Definition([](RTSEffect& ioDef) { ioDef.mFollowsUnit = 1; });
  KDUnit* const theUnit = Unit(4, 4);
  KDEffectInstance* const theInstance = StartAt(theAura, GE3DPoint(4.0f, 4.0f, 0.0f), theUnit);
  ASSERT_NE(theInstance, nullptr);
  EXPECT_TRUE(theInstance->IsVisibleToLocalPlayer());
  // The unit leaves the map while the instance keeps its own position on (4, 4), so the change
  // from visible to hidden can come only from the unit it follows.
  theUnit->mTileX = theUnit->mTileY = kRTSOffMap;
  EXPECT_FALSE(theInstance->IsVisibleToLocalPlayer());
}

// One row of the fog table: what the local player sees, whether the definition ignores fog, and
// the visibility that must follow.
struct KDFogCase {
  const char* mName;
  bool mSeesAll;
  uint8_t mIgnoreFog;
  bool mVisible;
};

class KDEffectFogTest : public KDWorldEffectsFixture, public ::testing::WithParamInterface<KDFogCase> {};

// Without sight of the map an effect is hidden, and mIgnoreFog alone brings it back. The seen case
// leaves mIgnoreFog at 0, so there it is the player's sight that makes the effect visible.
TEST_P(KDEffectFogTest, FogHidesUnlessTheDefinitionIgnoresIt) {
  const KDFogCase& theCase = GetParam();
  mPlayer->mSeesAll = theCase.mSeesAll ? 1 : 0;
  RTSEffect* const theFlash = Definition([&](RTSEffect& ioDef) { ioDef.mIgnoreFog = theCase.mIgnoreFog; });
  KDEffectInstance* const theInstance = StartAt(theFlash, GE3DPoint(6.0f, 2.0f, 0.0f));
  ASSERT_NE(theInstance, nullptr);
  EXPECT_EQ(theInstance->IsVisibleToLocalPlayer(), theCase.mVisible);
}

INSTANTIATE_TEST_SUITE_P(Cases, KDEffectFogTest,
                         ::testing::Values(KDFogCase{"seen", true, 0, true}, KDFogCase{"fogged", false, 0, false},
                                           KDFogCase{"fogged_ignores", false, 1, true}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// With mSeesAll at 0 a point beyond the map still gets a fog answer, so the effect is hidden
// instead of counting as visible for want of a tile.
TEST_F(KDEffectInstanceTest, OffTheMapTheClosestTileDecidesTheFog) {
  mPlayer->mSeesAll = 0;
  KDEffectInstance* const theInstance = StartAt(Definition(), GE3DPoint(40.0f, 40.0f, 0.0f));
  ASSERT_NE(theInstance, nullptr);
  EXPECT_FALSE(theInstance->IsVisibleToLocalPlayer());
}

// mVelocity goes in and mAfter must come out. The numbers fit adding mBounce times the part of the
// velocity along the ground's normal: with a factor of -2 and z = -1, the new z is -1 + (-2)(-1) =
// 1, while a factor of 0 leaves the velocity as it was.
struct KDGroundCase {
  const char* mName;
  float mBounce;
  GEVector mVelocity;
  // The return value, which is false for a point that is below the ground but already moving up,
  // even though that point is lifted all the same.
  bool mHit;
  GEVector mAfter;
};

class KDEffectGroundTest : public KDWorldEffectsFixture, public ::testing::WithParamInterface<KDGroundCase> {};

// Lifting and bouncing are separate results: the point ends on the ground in each case, while the
// return value and the new velocity depend on the direction of travel. The expected velocities
// have an unchanged x, which holds for level ground, where the normal points straight up.
TEST_P(KDEffectGroundTest, APointBelowTheGroundIsLiftedAndItsVelocityBounced) {
  const KDGroundCase& theCase = GetParam();
  KDEffectInstance* const theInstance = StartAt(Definition(), GE3DPoint(5.0f, 5.0f, 1.0f));
  ASSERT_NE(theInstance, nullptr);
  theInstance->mBounceFactor = theCase.mBounce;
  theInstance->mVelocity = theCase.mVelocity;
  // The height comes from the mesh at the same x and y as the point, so the test does not depend
  // on a fixed terrain height.
  const float theGround = gWorld.mMap->GetTerrainMesh().GetMeshZ(5.0f, 5.0f);
  GE3DPoint thePoint(5.0f, 5.0f, theGround - 0.5f);
  // The point is passed by reference and corrected in place, which is why its z is read after the
  // call.
  EXPECT_EQ(theInstance->CollideWithGround(thePoint, 0.0f), theCase.mHit);
  EXPECT_FLOAT_EQ(thePoint.z, theGround);
  EXPECT_FLOAT_EQ(theInstance->mVelocity.x, theCase.mAfter.x);
  EXPECT_FLOAT_EQ(theInstance->mVelocity.z, theCase.mAfter.z);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KDEffectGroundTest,
    ::testing::Values(KDGroundCase{"slides", 0.0f, GEVector(1, 0, -1), true, GEVector(1, 0, -1)},
                      KDGroundCase{"reflects", -2.0f, GEVector(1, 0, -1), true, GEVector(1, 0, 1)},
                      KDGroundCase{"rising_stays_lifted", -2.0f, GEVector(1, 0, 1), false, GEVector(1, 0, 1)}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// The counterpart of the lifted cases: two units over the mesh there is no contact to report.
TEST_F(KDEffectInstanceTest, APointAboveTheGroundDoesNotCollide) {
  KDEffectInstance* const theInstance = StartAt(Definition(), GE3DPoint(5.0f, 5.0f, 1.0f));
  ASSERT_NE(theInstance, nullptr);
  GE3DPoint thePoint(5.0f, 5.0f, gWorld.mMap->GetTerrainMesh().GetMeshZ(5.0f, 5.0f) + 2.0f);
  EXPECT_FALSE(theInstance->CollideWithGround(thePoint, 0.0f));
}

// The instance's wind must equal what the wind system gives for its place, and be exactly zero
// outside the grid. The test asks the system itself for the expected value, so it needs no fixed
// wind numbers.
TEST_F(KDEffectInstanceTest, WindBlowsInsideTheGridAndIsStillOutside) {
  RTSWindSettings theSettings;
  theSettings.mSeed = 7;
  gWorld.SetWindSystem(std::make_unique<RTSWindSystem>(kSide, kSide, RTSWindSystem::kWorldCellSize, theSettings));
  for (int i = 0; i < 20; ++i) gWorld.GetWindSystem()->Update(0.5f);
  KDEffectInstance* const theInstance = StartAt(Definition(), GE3DPoint(8.0f, 8.0f, 0.0f));
  ASSERT_NE(theInstance, nullptr);
  float x = 0.0f, y = 0.0f;
  gWorld.GetWindSystem()->GetWindAt(8.0f, 8.0f, x, y);
  const GEVector theInside = theInstance->GetWind();
  EXPECT_FLOAT_EQ(theInside.x, x);
  EXPECT_FLOAT_EQ(theInside.y, y);
  // GetWind goes by mPosition: changing that field alone moves the sample point off the grid, with
  // x below its start and y far beyond its end.
  theInstance->mPosition = GE3DPoint(-30.0f, 500.0f, 0.0f);
  const GEVector theOutside = theInstance->GetWind();
  EXPECT_EQ(theOutside.x, 0.0f);
  EXPECT_EQ(theOutside.y, 0.0f);
  // The world owns the wind system it was handed, so passing null ends it and the next test does
  // not inherit any wind.
  gWorld.SetWindSystem(nullptr);
}

TEST_F(KDEffectInstanceTest, RandomIntegersReachBothEndsAtHalfAndOneAndAHalfTheInnerRate) {
  // The generator is shared by the game's effects, so its state is copied here and put back after
  // the draws. The fixed seed makes the counts repeat from run to run.
  const URandom theSaved = gGameEffectRandom;
  gGameEffectRandom.SetSeed(1);
  int32_t theZeros = 0, theTops = 0, theInner = 0;
  constexpr int32_t kDraws = 2000000;
  for (int32_t i = 0; i < kDraws; ++i) {
    const int32_t theValue = KDRandomInt(0, 10);
    ASSERT_GE(theValue, 0);
    ASSERT_LE(theValue, 10);
    theZeros += theValue == 0 ? 1 : 0;
    theTops += theValue == 10 ? 1 : 0;
    theInner += theValue == 5 ? 1 : 0;
  }
  gGameEffectRandom = theSaved;
  EXPECT_NEAR(static_cast<double>(theZeros) / theInner, 0.5, 0.03);
  EXPECT_NEAR(static_cast<double>(theTops) / theInner, 1.5, 0.05);
}


// mKeepsHandle tells whether the instance still holds its sound's handle after the first update,
// and mPlayingAfterEnd how many sounds are left once the instance has been removed.
struct KDSoundCase {
  const char* mName;
  uint8_t mFlat;
  bool mKeepsHandle;
  uint32_t mPlayingAfterEnd;
};

class KDEffectSoundTest : public KDWorldEffectsFixture, public ::testing::WithParamInterface<KDSoundCase> {
 protected:
  // The base fixture goes first because the root directory and the search path used below come
  // from it. The temporary stream closes at the end of its statement, so the file is complete
  // before the sound manager loads it.
  void SetUp() override {
    KDWorldEffectsFixture::SetUp();
    std::ofstream(mRoot / "spark.wav") << "RIFF";
    mOldSounds = gSoundManager;
    gSoundManager = new SESoundManager(mPath, nullptr, 50, 0);
    ASSERT_EQ(gSoundManager->Load("spark.wav", 0, 1, mSound.mSampleID), keseOK);
  }
  void TearDown() override {
    // The effect manager ends before the sound manager, since its instances can still hold handles
    // into it. The base fixture, whose path the sound manager was given, comes last.
    KDSetWorldFXManager(nullptr);
    delete gSoundManager;
    gSoundManager = mOldSounds;
    KDWorldEffectsFixture::TearDown();
  }
  RTSSound mSound;
  SESoundManager* mOldSounds = nullptr;
};

// The handle decides the outcome. A flat sound keeps it, so removing the instance stops the sound
// and the count goes from 1 to 0. A positional sound that plays once has its handle given up at
// -1, so the instance has nothing left to stop and the count stays at 1.
TEST_P(KDEffectSoundTest, AFlatSoundEndsWithItsInstanceAPositionalOneShotPlaysOn) {
  const KDSoundCase& theCase = GetParam();
  RTSEffect* const theSpark = Definition([&](RTSEffect& ioDef) {
    ioDef.mHasSound = 1;
    ioDef.mFlatSound = theCase.mFlat;
    ioDef.mSound = &mSound;
    ioDef.mDataUseCount = 1;  // the test's use keeps the sound it set
  });
  int32_t theNumber = -1;
  KDEffectInstance* const theInstance = StartAt(theSpark, GE3DPoint(4.0f, 4.0f, 0.0f), nullptr, &theNumber);
  ASSERT_NE(theInstance, nullptr);
  Manager().Update(25.0f, 25);
  EXPECT_EQ(gSoundManager->GetPlayingInstanceCount(), 1u);
  EXPECT_EQ(theInstance->mSoundHandle != -1, theCase.mKeepsHandle);
  Manager().RemoveInstance(theNumber);
  EXPECT_EQ(gSoundManager->GetPlayingInstanceCount(), theCase.mPlayingAfterEnd);
  // The sound is a member of the fixture and not the definition's own, so the pointer is taken out
  // before the definition is cleaned up.
  theSpark->mSound = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cases, KDEffectSoundTest,
                         ::testing::Values(KDSoundCase{"flat", 1, true, 0}, KDSoundCase{"positional", 0, false, 1}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

/// The saved record of inInstance with its attached unit id, target id and
/// attachment point replaced, read into a fresh instance of the manager.
KDEffectInstance* ReloadRecord(const KDEffectInstance& inInstance, uint32_t inUnitID, uint32_t inTargetID,
                               int32_t inAttachPoint) {
  FSMemoryFile theFile;
  // The helper saves a real instance and patches the bytes, so it can produce records that no
  // running instance would write, such as one with the id of a unit that does not exist.
  EXPECT_EQ(inInstance.Save(theFile), 0);
  std::vector<unsigned char> theBytes = theFile.GetBytes();
  // The record ends with unit, target, attachment point, part id and index.
  unsigned char* const theTail = theBytes.data() + theBytes.size() - 20;
  // The last 20 bytes are five values of four bytes: the unit is at offset 0, the target at 4 and
  // the attachment point at 8. The part id at 12 and the index at 16 stay as saved.
  std::memcpy(theTail, &inUnitID, 4);
  std::memcpy(theTail + 4, &inTargetID, 4);
  std::memcpy(theTail + 8, &inAttachPoint, 4);
  FSMemoryFile theRead(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  KDEffectInstance* const theLoaded = KDEffectInstance::CreateForLoading();
  // The manager is set by hand, as this instance was not started through one, and after Reset so
  // that the reset cannot undo it.
  theLoaded->Reset();
  theLoaded->mManager = inInstance.mManager;
  EXPECT_EQ(theLoaded->Load(2, 25, theRead), 0);
  // Load must consume exactly what Save wrote. Bytes left over would shift whatever is read after
  // the record.
  EXPECT_EQ(theRead.GetRemaining(), 0u);
  return theLoaded;
}

// A target id that no unit has is not an error: RepairPointers returns 0 and leaves mTarget null,
// while the living unit is found again by its id. The definition comes from Cached because the
// loaded instance has to find that same definition again.
TEST_F(KDEffectInstanceTest, SavedWithALivingAndARemovedUnitRestoresOnlyTheLivingOne) {
  RTSEffect* const theAura = Cached("aura", "Endless = 1\nStartOutOfView = 1\n");
  ASSERT_NE(theAura, nullptr);
  KDUnit* const theLiving = Unit(3, 3);
  KDEffectInstance* const theInstance = StartAt(theAura, GE3DPoint(3.0f, 3.0f, 0.0f), theLiving);
  ASSERT_NE(theInstance, nullptr);
  KDEffectInstance* const theLoaded = ReloadRecord(*theInstance, theLiving->mUnitID, 0x01000777u, -1);
  EXPECT_EQ(theLoaded->RepairPointers(2, 25), 0);
  EXPECT_EQ(theLoaded->mUnit, theLiving);
  EXPECT_EQ(theLoaded->mTarget, nullptr);
  EXPECT_EQ(theLoaded->mDefinition, theAura);
  // ReloadRecord leaves its caller holding a reference to the new instance, which is dropped here.
  RTSDropInstanceReference(theLoaded);
}

// The unit is given no list of attachment points, so even 0 lies outside it, as do 3 and the
// negative values -5 and -2. Only -1 stands for no attachment point. The closing case repeats the
// same record with -1 and must survive, which shows that the other ids in it are not what ends the
// instance.
TEST_F(KDEffectInstanceTest, AnAttachmentPointOtherThanMinusOneOutsideTheListEndsTheInstanceOnLoading) {
  RTSEffect* const theAura = Cached("aura", "Endless = 1\nStartOutOfView = 1\n");
  ASSERT_NE(theAura, nullptr);
  KDUnit* const theUnit = Unit(3, 3);
  KDEffectInstance* const theInstance = StartAt(theAura, GE3DPoint(3.0f, 3.0f, 0.0f), theUnit);
  ASSERT_NE(theInstance, nullptr);
  for (const int32_t thePoint : {-5, -2, 0, 3}) {
    KDEffectInstance* const theLoaded = ReloadRecord(*theInstance, theUnit->mUnitID, 0xFFFFFFFFu, thePoint);
    EXPECT_EQ(theLoaded->RepairPointers(2, 25), kRTSEffectInstanceEnded) << thePoint;
    RTSDropInstanceReference(theLoaded);
  }
  KDEffectInstance* const theKept = ReloadRecord(*theInstance, theUnit->mUnitID, 0xFFFFFFFFu, -1);
  EXPECT_EQ(theKept->RepairPointers(2, 25), 0);
  RTSDropInstanceReference(theKept);
}

}  // namespace
