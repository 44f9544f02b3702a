// Force objects: the force of each class, lifetime, creation from the pools,
// the unit's attach-and-renew and release, saved record, checksum and dump
// text; the manoeuvre record and the unit's waypoint and distance queries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPForceObject.h"
#include "kadrel/units/KDCUPhysicsManeuverData.h"
#include "tests/kadrel/physics/KDPhysicsFixture.h"

namespace {

// Makes force objects through their factory functions, applies them straight to one unit on a
// small map, and compares force, torque, life, record bytes, checksum and dump text with worked
// values. Objects a test makes itself sit in a smart pointer that gives them back through Release,
// while those attached with AddForces belong to the unit's own list. The fixture makes a class and
// a unit for each test; a test that needs ground calls MakeMap before it places the unit with
// PlaceUnit. RecordBytes and FileOf carry an object to bytes and back, so two objects can be
// compared by their saved state.
struct KDForceObjectDeleter {
  void operator()(KDPForceObject* inObject) const {
    // Objects may come from a pool, so they go back through Release; a plain delete would not
    // return the place they hold there.
    if (inObject != nullptr) inObject->Release();
  }
};
using KDForceObjectPtr = std::unique_ptr<KDPForceObject, KDForceObjectDeleter>;

// The pointer owns the new object. For a class number outside 1 to 4 the factory gives null and
// the pointer is empty, so callers assert before they use it.
KDForceObjectPtr MakeDefault(int32_t inClass) { return KDForceObjectPtr(KDPForceObject::CreateDefault(inClass)); }

// Uses EXPECT_EQ because the ASSERT macros return without a value and do not compile in a function
// that returns one. After a failed dump the text gathered so far still comes back for comparison.
std::string DumpText(const KDPForceObject& inObject) {
  FSMemoryFile theFile(1000, true, 1);
  EXPECT_EQ(inObject.DumpOOSInformation(theFile), keseOK);
  return std::string(theFile.GetBytes().begin(), theFile.GetBytes().end());
}

// Equal bytes stand for equal saved state, which lets a test show that a failed restore changed
// nothing that is saved.
std::vector<uint8_t> RecordBytes(const KDPForceObject& inObject) {
  FSMemoryFile theFile(1000, true, 1);
  EXPECT_EQ(inObject.Persist(theFile), keseOK);
  return std::vector<uint8_t>(theFile.GetBytes().begin(), theFile.GetBytes().end());
}

// Lets a test restore from bytes it has cut short or altered.
FSMemoryFile FileOf(const std::vector<uint8_t>& inBytes) {
  return FSMemoryFile(inBytes.data(), static_cast<uint32_t>(inBytes.size()));
}

}  // namespace

class KDPForceObjectTest : public KDPhysicsFixture {
 protected:
  // The base fixture goes first because MakeClass and MakeUnit build on what it sets up. No map is
  // made here, so tests about the ground have to call MakeMap themselves.
  void SetUp() override {
    KDPhysicsFixture::SetUp();
    mClass = MakeClass(1, 5);
    mUnit = MakeUnit(mClass, 4.0f, 4.0f);
  }
  // The world holds only a raw pointer to the map. It is cleared before anything else, and the map
  // itself is freed last, so the base fixture never tears down with a pointer to a dead map.
  void TearDown() override {
    gWorld.mMap = nullptr;
    KDPhysicsFixture::TearDown();
    mMap.reset();
  }
  /// A flat map at height 0 whose vertices of columns at or above inFrom
  /// rise by inRise per column.
  void MakeMap(int32_t inFrom = 1000, float inRise = 0.0f) {
    mMap = std::make_unique<KDMap>(16, 16, 3, 0);
    GETerrainMesh& theMesh = mMap->GetTerrainMesh();
    for (int32_t theRow = 0; theRow < theMesh.GetVerticesPerSide(); ++theRow) {
      for (int32_t theColumn = 0; theColumn < theMesh.GetVerticesPerSide(); ++theColumn) {
        // The slope starts from 0 at inFrom itself, so there is no step. With inFrom 6 and inRise
        // 0.5, column 6 lies at 0, column 7 at 0.5 and column 9 at 1.5.
        theMesh.SetZ(theColumn, theRow, theColumn >= inFrom ? static_cast<float>(theColumn - inFrom) * inRise : 0.0f);
      }
    }
    // The fixture keeps ownership; the world only borrows the map until TearDown.
    gWorld.mMap = mMap.get();
  }
  // Writes the matrix directly, with the translation in row 3. Only the stored yaw enters the
  // rotation, so a test that changes mOrientation must do so before this call, and stored pitch
  // and roll do not show in the matrix.
  void PlaceUnit(float inX, float inY, float inZ) {
    UMMatrix theTransformation = UMMatrixRotationZ(mUnit->mOrientation.mYaw);
    theTransformation(3, 0) = inX;
    theTransformation(3, 1) = inY;
    theTransformation(3, 2) = inZ;
    mUnit->mModelTransformation = theTransformation;
  }

  KDUnitClass* mClass = nullptr;
  KDComplexUnit* mUnit = nullptr;
  std::unique_ptr<KDMap> mMap;
};

TEST_F(KDPForceObjectTest, DefaultGravityPullsDownUntilItsLifeIsCountedOff) {
  KDForceObjectPtr theGravity = MakeDefault(KDPForceObject::kGravity);
  ASSERT_NE(theGravity, nullptr);
  EXPECT_EQ(theGravity->GetLifeTime(), 50000);
  // The sums start from non-zero values to show that ApplyForce adds to them instead of
  // overwriting them. The velocity and spin of 7 must leave no trace, as gravity depends on
  // neither.
  GEVector theForce{1.0f, 2.0f, 3.0f}, theTorque{4.0f, 5.0f, 6.0f};
  theGravity->ApplyForce(*mUnit, GEVector{7.0f, 7.0f, 7.0f}, GEVector{7.0f, 7.0f, 7.0f}, theForce, theTorque);
  EXPECT_EQ(theForce, (GEVector{1.0f, 2.0f, 3.0f - 9.81f}));
  EXPECT_EQ(theTorque, (GEVector{4.0f, 5.0f, 6.0f}));

  const int32_t theTick = static_cast<int32_t>(mPhysics->mTickGameMillisecondsWhole);
  // The tick length is a divisor below, so it has to be positive.
  ASSERT_GT(theTick, 0);
  // Rounds up to the tick that uses up the life. With a tick of 60 ms this gives 834: after 833
  // ticks 20 ms are left and the object lives on, and the next tick ends it. A life of exactly 0
  // also counts as ended.
  const int32_t theTicks = (50000 + theTick - 1) / theTick;
  for (int32_t i = 1; i < theTicks; ++i) ASSERT_TRUE(theGravity->UpdateLifetime(*mUnit)) << "tick " << i;
  EXPECT_FALSE(theGravity->UpdateLifetime(*mUnit));
  EXPECT_LE(theGravity->GetRemainingLife(), 0);
}

TEST_F(KDPForceObjectTest, DragDampsWithItsOwnValuesUnlessANonSwimmerLiesInWater) {
  struct Case {
    float mHeight;
    float mSwimDepth;
    float mExpectedFactor;
  };
  const Case kCases[] = {
      {0.5f, 0.0f, 0.02f},    // in the air: its own drag
      {0.0f, 0.0f, 0.5f},     // at the water level, cannot swim
      {-1.0f, 0.0f, 0.5f},    // below it
      {-1.0f, -0.3f, 0.02f},  // a swimmer keeps its own drag
  };
  KDForceObjectPtr theDrag = MakeDefault(KDPForceObject::kDrag);
  const GEVector theVelocity{2.0f, -4.0f, 10.0f}, theSpin{1.0f, 0.0f, -2.0f};
  for (const Case& theCase : kCases) {
    // The unit reads its depth from the class, so changing the class here changes the unit for
    // this case. A depth of 0 means it cannot swim, a negative one that it can.
    mClass->mDepth = theCase.mSwimDepth;
    PlaceUnit(4.0f, 4.0f, theCase.mHeight);
    GEVector theForce, theTorque;
    theDrag->ApplyForce(*mUnit, theVelocity, theSpin, theForce, theTorque);
    // Drag is the velocity scaled by the negative factor. For (2, -4, 10) the factor 0.02 gives
    // (-0.04, 0.08, -0.2), and the water's 0.5 gives (-1, 2, -5).
    EXPECT_EQ(theForce, GEVector(static_cast<const UMVector3&>(theVelocity) * -theCase.mExpectedFactor))
        << theCase.mHeight << " " << theCase.mSwimDepth;
    EXPECT_EQ(theTorque, GEVector(static_cast<const UMVector3&>(theSpin) * -theCase.mExpectedFactor))
        << theCase.mHeight << " " << theCase.mSwimDepth;
  }
}

TEST_F(KDPForceObjectTest, TerrainFrictionActsOnContactAndWhileResting) {
  MakeMap();
  KDForceObjectPtr theFriction = MakeDefault(KDPForceObject::kTerrainFriction);
  auto* theObject = static_cast<KDPFOTerrainFriction*>(theFriction.get());
  const GEVector theVelocity{1.0f, 1.0f, -5.0f};
  // Starts from zero sums on each call and returns only the vertical force, so each result belongs
  // to a single application. State kept between calls lives in the friction object and in the
  // unit.
  const auto Apply = [&] {
    GEVector theForce, theTorque;
    theFriction->ApplyForce(*mUnit, theVelocity, theVelocity, theForce, theTorque);
    return theForce.z;
  };
  PlaceUnit(4.0f, 4.0f, 2.0f);  // in the air, no new contact
  EXPECT_EQ(Apply(), 0.0f);
  // A new contact shows as a difference between the unit's clamp count and the count the friction
  // object last saw. Both agreed before this line, so the unit in the air felt nothing.
  mUnit->mClampToTerrainCount = 3;  // the integration clamped it to the ground
  // The force opposes the fall: a speed of -5 with friction 0.8 gives +4.
  EXPECT_FLOAT_EQ(Apply(), 5.0f * 0.8f);
  EXPECT_EQ(theObject->mLastTerrainCollsionCount, 3);
  EXPECT_EQ(Apply(), 0.0f) << "the same contact counts once while the unit is in the air";
  // The counts still agree, so here it is the small height above the ground alone that lets
  // friction act.
  PlaceUnit(4.0f, 4.0f, 0.05f);  // resting just above the ground
  EXPECT_FLOAT_EQ(Apply(), 5.0f * 0.8f);
}

TEST_F(KDPForceObjectTest, GroundStraighteningTurnsTowardTheSlopeOfAFollowingClass) {
  MakeMap(6, 0.5f);  // the ground rises along x from column 6
  KDForceObjectPtr theStraightening = MakeDefault(KDPForceObject::kGroundStraightening);
  const GEVector theSpin{0.1f, 0.2f, 0.3f};
  struct Case {
    float mX;
    bool mFollows;
    float mRoll;  ///< the unit's stored roll
  };
  // Facing +y the x axis is the unit's right: a rising ground lifts its
  // right side; the stored roll is the negation of the shown roll.
  const float theSlopeRoll = std::asin(0.5f);  // the sampled rise over the sampled length
  // The first case stands on the flat part with a roll to undo, the second on the slope with a
  // class that follows it, the third on the same slope with a class that stays level.
  for (const Case& theCase : {Case{3.0f, true, 0.1f}, Case{9.0f, true, 0.0f}, Case{9.0f, false, 0.0f}}) {
    mClass->mTerrainPlacementA = theCase.mFollows ? 1 : 0;
    mClass->mTerrainPlacementB = theCase.mFollows ? 1 : 0;
    // The order is yaw, pitch, roll. It is set before PlaceUnit, which reads the yaw.
    mUnit->mOrientation = {0.0f, 0.05f, theCase.mRoll};
    PlaceUnit(theCase.mX, 8.0f, mMap->GetTerrainMesh().GetMeshZ(theCase.mX, 8.0f));
    GEVector theForce, theTorque{1.0f, 1.0f, 1.0f};
    theStraightening->ApplyForce(*mUnit, GEVector{}, theSpin, theForce, theTorque);
    const float theTargetRoll = theCase.mFollows && theCase.mX > 6.0f ? -theSlopeRoll : 0.0f;
    // The slope runs along x only and the unit faces +y, so the pitch target is 0 in all three
    // cases: 1 - 0.05 * 50 - 0.1 * 5 = -2.
    EXPECT_NEAR(theTorque.x, 1.0f + (0.0f - 0.05f) * 50.0f - 0.1f * 5.0f, 1e-4f) << theCase.mX;
    // A spring of 50 pulls toward the target roll and a damping of 5 works against the spin. On
    // the flat this is 1 - 5 - 1 = -5; on the slope, with a target of about -0.5236, it is about
    // -26.18; for the class that does not follow it is 0.
    EXPECT_NEAR(theTorque.y, 1.0f + (theTargetRoll - theCase.mRoll) * 50.0f - 0.2f * 5.0f, 1e-3f) << theCase.mX;
    // Yaw has no target, so only the damping acts: 1 - 1.5 = -0.5.
    EXPECT_NEAR(theTorque.z, 1.0f - 0.3f * 5.0f, 1e-6f) << theCase.mX;
    EXPECT_EQ(theForce, GEVector{});
  }
}

TEST_F(KDPForceObjectTest, OnlyTheFourClassNumbersMakeObjects) {
  for (int32_t theClass : {-1, 0, 5, 6, 1000}) {
    EXPECT_EQ(KDPForceObject::Create(theClass), nullptr) << theClass;
    EXPECT_EQ(KDPForceObject::CreateDefault(theClass), nullptr) << theClass;
  }
  struct Case {
    int32_t mClass;
    float mFirst, mSecond;
  };
  for (const Case& theCase : {Case{1, 9.81f, 0.0f}, Case{2, 0.02f, 0.02f}, Case{3, 0.8f, 0.0f}, Case{4, 50.0f, 0.0f}}) {
    KDForceObjectPtr theObject = MakeDefault(theCase.mClass);
    ASSERT_NE(theObject, nullptr);
    EXPECT_EQ(theObject->GetClass(), theCase.mClass);
    EXPECT_EQ(theObject->GetType(), theCase.mClass);
    EXPECT_EQ(theObject->GetRemainingLife(), 50000);
    EXPECT_FALSE(theObject->HoldsUnitUnderControl());
    // The temporary pointer releases the object at the end of the statement.
    EXPECT_EQ(KDForceObjectPtr(KDPForceObject::Create(theCase.mClass))->GetClass(), theCase.mClass)
        << "an object made for loading knows its class before its record is read";
  }
}

TEST_F(KDPForceObjectTest, RenewingAnAttachedClassRestartsItsLifeAndAttachesNothing) {
  // The arguments are class numbers, and the call returns the object of the last class it handled,
  // here the drag.
  KDPForceObject* theLast = mUnit->AddForces(KDPForceObject::kGravity, 0, 7, KDPForceObject::kDrag);
  ASSERT_EQ(mUnit->mForceObjects.size(), 2u) << "0 and an unknown class attach nothing";
  EXPECT_EQ(theLast, mUnit->mForceObjects.back());
  KDPForceObject* theGravity = mUnit->mForceObjects[0];
  // Uses up part of the life, so that the renewal below has something to restore.
  for (int i = 0; i < 10; ++i) theGravity->UpdateLifetime(*mUnit);
  ASSERT_LT(theGravity->GetRemainingLife(), 50000);
  EXPECT_EQ(mUnit->AddForces(KDPForceObject::kGravity), theGravity);
  EXPECT_EQ(mUnit->mForceObjects.size(), 2u);
  EXPECT_EQ(theGravity->GetRemainingLife(), 50000);
  // Starts at a value no search could give, so the index of 1 must have been written by the call.
  size_t theIndex = 99;
  EXPECT_TRUE(mUnit->FindForceObject(KDPForceObject::kDrag, theIndex));
  EXPECT_EQ(theIndex, 1u);
  EXPECT_FALSE(mUnit->FindForceObject(KDPForceObject::kTerrainFriction, theIndex));
}

TEST_F(KDPForceObjectTest, ReleasingTheLastObjectFreesTheUnitFromForceControl) {
  mUnit->AddForces(1, 2, 3, 4);
  mUnit->SetUnderForceControl(true);
  mUnit->mClampToTerrainCount = 12;
  // The argument is a place in the unit's list, not a class number.
  mUnit->RemoveForceObject(0);
  EXPECT_EQ(mUnit->mForceObjects.size(), 3u);
  EXPECT_TRUE(mUnit->IsUnderForceControl()) << "forces still act";
  // Place 7 lies past the three objects left, and the call leaves the list alone.
  mUnit->RemoveForceObject(7);
  EXPECT_EQ(mUnit->mForceObjects.size(), 3u);
  mUnit->ClearForceObjects();
  EXPECT_TRUE(mUnit->mForceObjects.empty());
  EXPECT_FALSE(mUnit->IsUnderForceControl());
  EXPECT_EQ(mUnit->mClampToTerrainCount, 0);

  // The same release is checked a second time through RemoveForceObject: taking away the only
  // object must clear force control and the clamp count just as ClearForceObjects does.
  mUnit->AddForces(2);
  mUnit->SetUnderForceControl(true);
  mUnit->mClampToTerrainCount = 5;
  mUnit->RemoveForceObject(0);
  EXPECT_FALSE(mUnit->IsUnderForceControl());
  EXPECT_EQ(mUnit->mClampToTerrainCount, 0);
}

TEST_F(KDPForceObjectTest, AResetUnitGivesItsObjectsAndManoeuvreRecordBack) {
  // Objects not given back would stay taken in their pools; the sanitizer
  // build reports a manoeuvre record that is not deleted.
  mUnit->AddForces(1, 2, 3, 4);
  ASSERT_NE(mUnit->GetManeuverData(true), nullptr);
  mUnit->ResetComplex(1, false);
  EXPECT_TRUE(mUnit->mForceObjects.empty());
  // Asking with false does not make a record, so null shows that the reset removed the old one.
  EXPECT_EQ(mUnit->GetManeuverData(false), nullptr);
}

TEST_F(KDPForceObjectTest, RecordsRoundTripByClassNumber) {
  for (int32_t theClass = 1; theClass <= 4; ++theClass) {
    KDForceObjectPtr theObject(KDPForceObject::Create(theClass));
    theObject->Initialize(theClass, 1234, 1.5f, -2.25f, 0.0f, 0.0f);
    theObject->SetHoldsUnitUnderControl(true);
    // Makes the remaining life differ from the full life, so a record that mixed up the two would
    // be noticed.
    theObject->UpdateLifetime(*mUnit);
    if (theClass == KDPForceObject::kTerrainFriction) {
      // A count other than the starting 0 shows that it is saved too.
      static_cast<KDPFOTerrainFriction*>(theObject.get())->mLastTerrainCollsionCount = 17;
    }
    const std::vector<uint8_t> theBytes = RecordBytes(*theObject);
    // The shared part takes 17 bytes. Gravity and straightening add one value of 4 bytes, for 21
    // in all; drag adds two values and friction a value and its count, for 25.
    EXPECT_EQ(theBytes.size(), 17u + (theClass == 1 || theClass == 4 ? 4u : 8u)) << theClass;

    KDForceObjectPtr theCopy(KDPForceObject::Create(theClass));
    FSMemoryFile theFile = FileOf(theBytes);
    ASSERT_EQ(theCopy->Restore(theFile, 2, 25), keseOK) << theClass;
    // Saving the copy again must give the same bytes, which covers every saved field at once.
    EXPECT_EQ(RecordBytes(*theCopy), theBytes) << theClass;
    EXPECT_EQ(theCopy->GetChecksum(), theObject->GetChecksum()) << theClass;
    EXPECT_EQ(DumpText(*theCopy), DumpText(*theObject)) << theClass;
    EXPECT_TRUE(theCopy->HoldsUnitUnderControl());
  }
}

TEST_F(KDPForceObjectTest, ADamagedRecordLeavesTheObjectAsItWas) {
  KDForceObjectPtr theDrag = MakeDefault(KDPForceObject::kDrag);
  const std::vector<uint8_t> theOriginal = RecordBytes(*theDrag);
  KDForceObjectPtr theOther(KDPForceObject::Create(KDPForceObject::kDrag));
  theOther->Initialize(KDPForceObject::kDrag, 99, 3.0f, 4.0f, 0.0f, 0.0f);
  std::vector<uint8_t> theRecord = RecordBytes(*theOther);
  // Every truncation fails to read.
  for (size_t theLength = 0; theLength < theRecord.size(); ++theLength) {
    FSMemoryFile theFile = FileOf(std::vector<uint8_t>(theRecord.begin(), theRecord.begin() + static_cast<std::ptrdiff_t>(theLength)));
    EXPECT_NE(theDrag->Restore(theFile, 2, 25), keseOK) << theLength;
    EXPECT_EQ(RecordBytes(*theDrag), theOriginal) << theLength;
  }
  // A record of another class (its class number at offset 13) does not fit.
  theRecord[13] = KDPForceObject::kGravity;
  FSMemoryFile theFile = FileOf(theRecord);
  // The record still has its full length for a drag object, so it is the class number alone that
  // makes it corrupt.
  EXPECT_EQ(theDrag->Restore(theFile, 2, 25), keseCorruptData);
  EXPECT_EQ(RecordBytes(*theDrag), theOriginal);
}

TEST_F(KDPForceObjectTest, ChecksumAndDumpOfEachClass) {
  struct Case {
    int32_t mClass;
    uint32_t mChecksum;
    const char* mLines;
  };
  // Base: life 50000 twice, type and class, control 0, list 0; then the
  // truncated parameters (the drags and the friction truncate to 0).
  const Case kCases[] = {
      {1, 100000u + 2u + 9u, "OUT OF SYNCH DUMP: KDPFOGravity::mGravity9.810000\n"},
      {2, 100000u + 4u,
       "OUT OF SYNCH DUMP: KDPFODrag::mPositionalDrag0.020000\nOUT OF SYNCH DUMP: KDPFODrag::mRotationalDrag0.020000\n"},
      {3, 100000u + 6u,
       "OUT OF SYNCH DUMP: KDPFOTerrainFriction::mFriction0.800000\n"
       "OUT OF SYNCH DUMP: KDPFOTerrainFriction::mLastTerrainCollsionCount0\n"},
      {4, 100000u + 8u + 50u,
       "OUT OF SYNCH DUMP: KDPFOGroundStraightening::mGroundStraighteningMultiplier50.000000\n"},
  };
  for (const Case& theCase : kCases) {
    KDForceObjectPtr theObject = MakeDefault(theCase.mClass);
    EXPECT_EQ(theObject->GetChecksum(), theCase.mChecksum) << theCase.mClass;
    const std::string theNumber = std::to_string(theCase.mClass);
    // The text is compared whole, so the wording and the order of the lines both count. The lines
    // of the class itself follow those of the base.
    EXPECT_EQ(DumpText(*theObject),
              "OUT OF SYNCH DUMP: KDPForceObject::mList.size=0\n"
              "OUT OF SYNCH DUMP: KDPForceObject::mClass=" + theNumber + "\n"
              "OUT OF SYNCH DUMP: KDPForceObject::mType" + theNumber + "\n"
              "OUT OF SYNCH DUMP: KDPForceObject::mLifeTime50000\n"
              "OUT OF SYNCH DUMP: KDPForceObject::mType50000\n"
              "OUT OF SYNCH DUMP: KDPForceObject::mHoldsUnitUnderControl0\n" + theCase.mLines);
  }
}

TEST_F(KDPForceObjectTest, ChecksumTruncatesParametersTowardZero) {
  struct Case {
    float mGravity;
    uint32_t mAdded;
  };
  // Beyond the 32-bit range a parameter is held at its ends; NaN adds 0.
  const Case kCases[] = {
      {2.9f, 2u},
      {-2.9f, static_cast<uint32_t>(-2)},
      {2147483520.0f, 2147483520u},  // the largest float below 2^31 fits as it is
      {2147483648.0f, 2147483647u},
      {-3.0e9f, static_cast<uint32_t>(INT32_MIN)},
      {std::nanf(""), 0u},
  };
  for (const Case& theCase : kCases) {
    KDForceObjectPtr theObject(KDPForceObject::Create(KDPForceObject::kGravity));
    theObject->Initialize(KDPForceObject::kGravity, 10, theCase.mGravity, 0.0f, 0.0f, 0.0f);
    // Base: life 10 twice, type and class 1.
    EXPECT_EQ(theObject->GetChecksum(), 22u + theCase.mAdded) << theCase.mGravity;
  }
}

TEST_F(KDPForceObjectTest, PoolsFallBackToTheHeapWhenFull) {
  // The pools are made small on purpose, so that five objects are more than they hold and the rest
  // must come from the heap.
  KDPForceObject::ReservePools(2, 1, 1);
  std::vector<KDForceObjectPtr> theObjects;
  for (int i = 0; i < 5; ++i) theObjects.push_back(MakeDefault(KDPForceObject::kGravity));
  for (const KDForceObjectPtr& theObject : theObjects) ASSERT_NE(theObject, nullptr);
  EXPECT_FALSE(KDPForceObject::FreePools()) << "objects are still taken";
  // Each object has to be given back before the pools can go; until then FreePools refuses and
  // returns false.
  theObjects.clear();
  EXPECT_TRUE(KDPForceObject::FreePools());
  // The pools are shared by the whole program, so they are reserved again for the tests that run
  // after this one.
  KDPForceObject::ReservePools(250, 1, 0);
}

TEST_F(KDPForceObjectTest, ManoeuvreRecordIsMadeOnDemandAndReset) {
  EXPECT_EQ(mUnit->GetManeuverData(false), nullptr);
  KDCUPhysicsManeuverData* theRecord = mUnit->GetManeuverData(true);
  ASSERT_NE(theRecord, nullptr);
  EXPECT_EQ(theRecord->mManeuverKind, KDCUPhysicsManeuverData::kNone);
  theRecord->mManeuverKind = KDCUPhysicsManeuverData::kRoll;
  theRecord->mTargetPoint = GE3DPoint{1.0f, 2.0f, 3.0f};
  theRecord->mSegmentLengths = {1.0f, 2.0f};
  EXPECT_EQ(mUnit->GetManeuverData(true), theRecord);
  // Reset empties the record in place; the unit keeps the same record and the pointer stays valid.
  theRecord->Reset();
  EXPECT_EQ(theRecord->mManeuverKind, KDCUPhysicsManeuverData::kNone);
  EXPECT_EQ(theRecord->mTargetPoint, GE3DPoint{});
  EXPECT_TRUE(theRecord->mSegmentLengths.empty());
}

TEST_F(KDPForceObjectTest, CurrentWaypointAndHorizontalDistance) {
  GE3DPoint thePoint{9.0f, 9.0f, 9.0f};
  // Without a waypoint the result code says so and the caller's point keeps its old value.
  EXPECT_EQ(mUnit->GetCurrentWaypoint(thePoint), kkdNoWaypoint);
  EXPECT_EQ(thePoint, (GE3DPoint{9.0f, 9.0f, 9.0f}));
  mUnit->AddWaypoint(GE3DPoint{6.0f, 7.0f, 1.0f}, true);
  mUnit->AddWaypoint(GE3DPoint{8.0f, 8.0f, 0.0f}, true);
  // Waypoints are served in the order they were added, so the first one is current.
  EXPECT_EQ(mUnit->GetCurrentWaypoint(thePoint), keseOK);
  EXPECT_EQ(thePoint, (GE3DPoint{6.0f, 7.0f, 1.0f}));

  KDComplexUnit* theOther = MakeUnit(mClass, 7.0f, 8.0f);
  PlaceUnit(4.0f, 4.0f, 30.0f);  // height does not count
  // The offsets are 3 and 4, which gives 5; the 30 of height would show at once if it were
  // counted.
  EXPECT_FLOAT_EQ(KDUnitDistance2D(mUnit, theOther), 5.0f);
  EXPECT_FLOAT_EQ(KDUnitDistance2D(theOther, mUnit), 5.0f);
}
