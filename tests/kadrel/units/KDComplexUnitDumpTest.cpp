// The complex unit's out-of-sync dump against a golden text, its animation
// block, and the zone part of the sync checksum and dump.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/units/KDComplexUnitFixture.h"
#include "kadrel/units/KDGoalTestSupport.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {
// A failed dump is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value; whatever was written up to then is still returned.
std::string DumpOf(const KDComplexUnit& inUnit) {
  FSMemoryFile theFile;
  EXPECT_EQ(inUnit.DumpOOSInformation(theFile), keseOK);
  return std::string(theFile.GetBytes().begin(), theFile.GetBytes().end());
}

size_t CountOf(const std::string& inText, const std::string& inPart) {
  size_t theCount = 0;
  for (size_t i = inText.find(inPart); i != std::string::npos; i = inText.find(inPart, i + 1)) ++theCount;
  return theCount;
}

class KDComplexUnitDump : public KDComplexUnitFixture {
 protected:
  // The three hooks are static members and outlive the test's units. Left set, they would go on
  // acting in the tests that follow in the same process.
  void TearDown() override {
    KDComplexUnit::sZoneChecksumValue = nullptr;
    KDComplexUnit::sZoneDumpOOS = nullptr;
    KDComplexUnit::sActiveGroupOrderCode = nullptr;
    KDComplexUnitFixture::TearDown();
  }

  /// A unit whose every dumped value is set to something recognisable.
  KDComplexUnit* MakeFixedUnit() {
    KDUnitClass* theClass = MakeClass(77, 0);
    theClass->mAmmunition = 4;
    theClass->mUsesAmmunition = 1;
    theClass->mBaseAcceleration = 1.5f;
    theClass->mBaseAreaEffect = 2.25f;
    theClass->mBaseAttack = 12;
    theClass->mBuildOnElevation = 3;  // any set byte dumps as 1
    theClass->mConvertPriests = 0;
    theClass->mBaseCarryAmount = 10;
    theClass->mBaseFlightTime = 9000;
    theClass->mBaseHealingPoints = 6;
    theClass->mBaseMaxObjectCarry = 2;
    theClass->mBaseRange = 5.5f;
    theClass->mBaseReloadTime = 1500;
    theClass->mBaseRepairRate = 8;
    theClass->mTurretMaxAngularVelocity = 0.75f;
    theClass->mBaseWorkRate = 13;
    theClass->mFireWhileMoving = 1;
    theClass->mCombatReaction = 2;
    theClass->mExtent[0] = 0.4f;
    theClass->mExtent[3] = 1.25f;
    theClass->mMinRange = 0.5f;
    theClass->mMissileDelayTime = 250;
    theClass->mShootsHigh = 1;
    // MakeClass has just added this record, so the last one belongs to the class above. MakeUnit
    // later rewrites only its flag word, and the values set here reach the dump.
    KDUnitClassUpgrade& theUpgrade = *mUpgrades.back();
    theUpgrade.mAngularAcceleration = 0.125f;
    theUpgrade.mMaxAngularVelocity = 3.5f;
    theUpgrade.mSpeed = 2.75f;
    theUpgrade.mConversionRate = 4.9f;  // written truncated

    // The unit is made before its fields are filled in, because MakeUnit sets the hit points to
    // the maximum and would undo the 80 below.
    KDComplexUnit* theUnit = MakeUnit(theClass, 5.0f, 7.0f);
    // A set id keeps the dump the same from run to run, whatever units were made before this one.
    theUnit->mUnitID = 0x01000abc;
    theUnit->mHitPoints = 80;
    theUnit->mTimesUpdated = 3;
    theUnit->mAmmunition = 2;
    theUnit->mAngularVelocity = {0.5f, -0.25f, 0.0f};
    theUnit->mOrientation = {0.25f, 0.0f, 0.125f};
    theUnit->mAppearanceOrientation = {1.5f, -0.5f, 0.0f};
    theUnit->mCollisionResolutionCount = 1.5f;
    theUnit->mCollisionState = 8;
    theUnit->mRottingTime = 4000;
    theUnit->mVelocity = 1.75f;
    theUnit->mAffectedByForces = 1;
    theUnit->mCruiseAltitude = 12.5f;
    theUnit->mInertiaTransformation(1, 2) = 0.5f;
    theUnit->mForceRotation = UMQuaternion{0.0f, 0.0f, 0.0f, 1.0f};
    theUnit->mForcePositionVelocity = GEVector{1.0f, 2.0f, 3.0f};
    theUnit->mClampToTerrainCount = 5;
    theUnit->mWaypoints.push_back(KDWaypoint{GE3DPoint{6.0f, 7.0f, 0.0f}, 1.0f, 0.0f});
    theUnit->mWaypoints.push_back(KDWaypoint{GE3DPoint{8.5f, 7.0f, 0.25f}, 3.5f, 1.0f});
    theUnit->AddGoal(KDTestMove(GE3DPoint{9.0f, 4.0f, 0.0f}, {.mPlayerInitiated = 1, .mAutoWaypoint = 1}), 0);
    theUnit->AddGoal(KDTestMove(GE3DPoint{20.0f, 30.0f, 1.0f}, {.mPlayerInitiated = 1}), 0);
    return theUnit;
  }
};

TEST_F(KDComplexUnitDump, FixedUnitMatchesGoldenText) {
  const std::string theDump = DumpOf(*MakeFixedUnit());
  const std::string thePath = std::string(ORVANE_SOURCE_DIR) + "/tests/data/units/complex_unit_oos_dump.txt";
  // Read as binary, so that no line ending is translated and the comparison is byte for byte.
  std::ifstream theStream(thePath, std::ios::binary);
  ASSERT_TRUE(theStream.good()) << thePath;
  std::stringstream theGolden;
  theGolden << theStream.rdbuf();
  if (theDump != theGolden.str()) {
    // Kept next to the build for a line-by-line comparison.
    std::ofstream(std::string(ORVANE_BINARY_DIR) + "/complex_unit_oos_dump.actual.txt", std::ios::binary) << theDump;
  }
  EXPECT_EQ(theDump, theGolden.str());
}

TEST_F(KDComplexUnitDump, ActiveGroupLineAndAnimationBlock) {
  KDComplexUnit* theUnit = MakeFixedUnit();
  EXPECT_EQ(CountOf(DumpOf(*theUnit), "Animation["), 0u);  // no descriptor, no block

  int theGroup = 0;
  // The address of a local integer stands for the group. The hook below ignores its argument, and
  // the pointer is set back to null before the integer goes out of scope.
  theUnit->mActiveGroup = reinterpret_cast<KDActiveGroup*>(&theGroup);
  KDComplexUnit::sActiveGroupOrderCode = [](const KDActiveGroup*) { return 41; };
  RTSUnitDescriptor* theDescriptor = new RTSUnitDescriptor;
  // Slot 5 runs from frame 2 up to 5 and may not be halved, so it gives the frames 2, 3 and 4,
  // numbered 0, 1 and 2 in the dump.
  theDescriptor->mAnimationTimings[5].mFirstFrame = 2;
  theDescriptor->mAnimationTimings[5].mLastFrame = 5;
  theDescriptor->mAnimationTimings[5].mHalvable = 0;
  theUnit->SetDescriptorOverride(theDescriptor);
  const std::string theDump = DumpOf(*theUnit);
  theUnit->mActiveGroup = nullptr;
  theUnit->SetDescriptorOverride(nullptr);
  // The test gives up its own reference last, after the unit's override has been taken off, so the
  // unit no longer names the descriptor by then.
  theDescriptor->Dereference();

  EXPECT_NE(theDump.find("OUT OF SYNCH DUMP:  This unit has an active group with an action of 41\n"), std::string::npos);
  EXPECT_EQ(theDump.find("has no active group"), std::string::npos);
  // Every slot writes its timing and smoothing lines; only slot 5 has frames,
  // one line for each frame from the first up to, not including, the last.
  EXPECT_EQ(CountOf(theDump, "]: Duration:"), RTSUnitDescriptor::kSlotCount);
  EXPECT_EQ(CountOf(theDump, "]: SmoothingOn:"), RTSUnitDescriptor::kSlotCount);
  EXPECT_EQ(CountOf(theDump, "]: Frame:"), 3u);
  EXPECT_NE(theDump.find("OUT OF SYNCH DUMP:  Animation[5]: Duration:100, Start:2, End:5, PauseLength:0\n"
                         "OUT OF SYNCH DUMP:  Animation[5]: SmoothingOn:1, SkipFramesOn:0\n"
                         "OUT OF SYNCH DUMP:  Animation[5]: Frame:0, SkipFrame:2\n"),
            std::string::npos);
  // The last frame line of slot 5 must be followed directly by slot 6. This shows that frame 5,
  // the end, is not written.
  EXPECT_NE(theDump.find("Animation[5]: Frame:2, SkipFrame:4\nOUT OF SYNCH DUMP:  Animation[6]: Duration:"),
            std::string::npos);
}

TEST_F(KDComplexUnitDump, ZonesAddTheirValuesLastFirstAndDumpUnderTheirHeaders) {
  KDComplexUnit* theUnit = MakeUnit(MakeClass(77, 0), 5.0f, 7.0f);
  // Stand-ins for zones: only their addresses are used.
  static std::array<int, 5> sZones{};
  // Each zone is the address of one array element, and the hooks get its index back by subtracting
  // the start of the array. The array and the order text are static so that the hooks can use them
  // without a capture.
  const auto theZone = [](size_t i) { return reinterpret_cast<KDZoneBase*>(&sZones[i]); };
  theUnit->mZonesAffectedBy = {theZone(0), theZone(1)};
  theUnit->mPotentialZones = {theZone(2)};
  theUnit->mGeneratedZones = {theZone(3), theZone(4)};

  const uint32_t theWithout = theUnit->GetSyncChecksum(8);
  EXPECT_EQ(theWithout, 0u);  // no zone code: zones add nothing
  static std::string sOrder;
  // A static string keeps its text when the test is repeated in one process, so it starts out
  // emptied.
  sOrder.clear();
  KDComplexUnit::sZoneChecksumValue = [](const KDZoneBase* inZone) {
    const size_t theIndex = static_cast<size_t>(reinterpret_cast<const int*>(inZone) - sZones.data());
    sOrder += static_cast<char>('0' + theIndex);
    // Every zone adds 1 in a hex digit of its own: zones 0, 1, 3 and 4 give 0x1 + 0x10 + 0x1000 +
    // 0x10000 = 0x11011. Potential zone 2 would show up as 0x100, and a zone counted twice as a
    // digit 2.
    return 1u << (4 * theIndex);
  };
  // Affected zones from the last, then generated zones from the last; the
  // potential zones take no part.
  EXPECT_EQ(theUnit->GetSyncChecksum(8), 0x11011u);
  // The affected zones 0 and 1 are asked as 1, 0, then the generated zones 3 and 4 as 4, 3. The
  // sum alone could not show this order.
  EXPECT_EQ(sOrder, "1043");
  // The zone part only with flag bit 3.
  sOrder.clear();
  EXPECT_EQ(theUnit->GetSyncChecksum(0x20), 0u);
  EXPECT_EQ(sOrder, "");

  KDComplexUnit::sZoneDumpOOS = [](const KDZoneBase* inZone, FSBasicFile& outFile) {
    const size_t theIndex = static_cast<size_t>(reinterpret_cast<const int*>(inZone) - sZones.data());
    return RTSDumpPrintf(outFile, "zone %d\n", static_cast<int>(theIndex));
  };
  // The dump walks each list from its first zone to its last, the other way round from the
  // checksum, and includes the potential zones that the checksum leaves out.
  const std::string theDump = DumpOf(*theUnit);
  EXPECT_NE(theDump.find("**************************** Unit Zones ********************\n\n"
                         "OUT OF SYNCH DUMP:  **************************** Unit Zones Affected By ********************\n"
                         "zone 0\nzone 1\n"
                         "OUT OF SYNCH DUMP:  **************************** Potential Unit Zones ********************\n"
                         "zone 2\n"
                         "OUT OF SYNCH DUMP:  **************************** Unit Zones Generated By ********************\n"
                         "zone 3\nzone 4\n"),
            std::string::npos);

  theUnit->mZonesAffectedBy.clear();
  theUnit->mPotentialZones.clear();
  // With the other two lists empty, their headers must vanish along with their zones, while the
  // generated header stays with its single entry.
  theUnit->mGeneratedZones = {theZone(3)};
  const std::string theShorter = DumpOf(*theUnit);
  EXPECT_EQ(theShorter.find("Unit Zones Affected By"), std::string::npos);
  EXPECT_EQ(theShorter.find("Potential Unit Zones"), std::string::npos);
  EXPECT_NE(theShorter.find("Unit Zones Generated By ********************\nzone 3\n"), std::string::npos);
  // The list holds addresses of integers, not of zones, so it is emptied before the fixture
  // releases the unit.
  theUnit->mGeneratedZones.clear();
}
}  // namespace
