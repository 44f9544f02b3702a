// The complex unit's sync sum of the tile part, its one-line debug text and
// the report of units still taken from the pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "kadrel/units/KDComplexUnitFixture.h"

namespace {

using KDComplexUnitDebug = KDComplexUnitFixture;

// The unit appends to an empty string, so the result holds only what this one call writes, in
// UTF-8 for comparison with plain literals.
std::string DebugTextOf(const KDComplexUnit& inUnit) {
  UWideString theText;
  inUnit.AppendDebugText(theText);
  return theText.ToUTF8();
}

TEST_F(KDComplexUnitDebug, TheTilePartOfTheSyncSum) {
  KDComplexUnit* theUnit = MakeUnit(MakeClass(31, 1));
  theUnit->mHitPoints = 50;
  theUnit->mTileX = 10;
  theUnit->mTileY = 20;
  struct Case {
    uint32_t mFlags;
    uint32_t mSum;
  };
  // With flag bit 0 the sum is hit points plus both tile coordinates, 50 + 10 + 20 = 80; with no
  // flag set it is 0.
  for (const Case& c : {Case{0, 0}, Case{1, 80}}) EXPECT_EQ(theUnit->GetSyncChecksum(c.mFlags), c.mSum) << c.mFlags;
}

TEST_F(KDComplexUnitDebug, DebugTextAddsCollisionAndVelocity) {
  KDComplexUnit* theUnit = MakeUnit(MakeClass(31, 1));
  theUnit->mHitPoints = 40;
  theUnit->mVelocity = 1.5f;
  UWideString theBase;
  // The qualified call runs the base version only, so the test spells out just what the complex
  // unit adds after it. The same base text is used again below, once the collision fields have
  // changed.
  theUnit->KDUnit::AppendDebugText(theBase);
  EXPECT_EQ(DebugTextOf(*theUnit), theBase.ToUTF8() + "coll 0:vel 1.5000:");
  theUnit->mCollisionState = 3;
  theUnit->mCollisionTileX = 4;
  theUnit->mCollisionTileY = 5;
  EXPECT_EQ(DebugTextOf(*theUnit), theBase.ToUTF8() + "coll 3 / tile(4,5):vel 1.5000:");
}

TEST_F(KDComplexUnitDebug, LeakedUnitsAreReportedLastFirst) {
  KDUnitClass* theClass = MakeClass(31, 1);
  theClass->mName = UWideString("Leaker");
  KDComplexUnit* theFirst = MakeUnit(theClass, 3.5f, 4.5f);
  KDComplexUnit* theSecond = MakeUnit(theClass, 6.5f, 7.5f);
  std::FILE* theFile = std::tmpfile();
  ASSERT_NE(theFile, nullptr);
  KDComplexUnit::ReportLeakedUnits(theFile);
  // The report leaves the file position at its end, so the position is the length. It has to be
  // read before the rewind.
  std::string theText(static_cast<size_t>(std::ftell(theFile)), '\0');
  std::rewind(theFile);
  theText.resize(std::fread(theText.data(), 1, theText.size(), theFile));
  std::fclose(theFile);
  ASSERT_EQ(theText.rfind("\n\n**********LEAKED UNITS*********\n\n", 0), 0u);
  const auto LineOf = [&](const KDComplexUnit& inUnit) {
    char theLine[160];
    std::snprintf(theLine, sizeof theLine,
                  "Leaking Unit: Leaker at (%d,%d). UnitID: %d with action:, with 1.000000 growth rate\n", inUnit.mTileX,
                  inUnit.mTileY, static_cast<int>(inUnit.mUnitID));
    return theText.find(theLine);
  };
  ASSERT_NE(LineOf(*theFirst), std::string::npos);
  ASSERT_NE(LineOf(*theSecond), std::string::npos);
  // The pool lists its units by place; the report walks that list backwards.
  const std::vector<KDComplexUnit*> theInUse = gComplexUnitPool.GetObjectsInUse();
  const auto thePlaceOf = [&](const KDComplexUnit* inUnit) {
    return std::find(theInUse.begin(), theInUse.end(), inUnit) - theInUse.begin();
  };
  // The places the pool gives are not assumed: the first unit's line comes earlier exactly when
  // its place in the list is later.
  EXPECT_EQ(LineOf(*theFirst) < LineOf(*theSecond), thePlaceOf(theFirst) > thePlaceOf(theSecond));
}

}  // namespace
