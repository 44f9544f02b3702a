// The lower-layer unit: lifecycle checks, texts and checksum, the saved
// record, the world list with its sentinels and the tile lookup.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/es/ESVerify.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/u/UWideString.h"
#include "rts/map/RTSMap.h"
#include "rts/map/RTSTile.h"
#include "rts/units/RTSDummyUnit.h"
#include "rts/units/RTSUnit.h"

namespace {

// The smallest concrete unit: both visibility hooks do nothing, so the tests need no visibility
// data.
class TestUnit : public RTSUnit {
 public:
  ~TestUnit() override {
    // Lets a test drop a live unit. Invalidate also takes it out of the world list, so its
    // neighbours do not keep a pointer to a destroyed unit.
    if (mIsValid) Invalidate();
  }
  void AddVisibilityHere() override {}
  void RemoveVisibilityHere() override {}
};

/// A live unit with an id and a tile.
std::unique_ptr<TestUnit> MakeUnit(uint32_t inID, int32_t inX, int32_t inY, bool inWorldLink = false) {
  auto theUnit = std::make_unique<TestUnit>();
  // The link is created here when asked for, and LinkToWorldList depends on it; units for the
  // player list do without.
  theUnit->Initialize(inWorldLink);
  theUnit->mUnitID = inID;
  theUnit->mTileX = inX;
  theUnit->mTileY = inY;
  return theUnit;
}

// Walks the states in their required order. A new unit is released and invalid, Initialize makes
// it live, Invalidate ends its life but leaves the link, and Cleanup frees the link and marks the
// unit released again.
TEST(RTSUnitLifecycle, ConstructionInitializeInvalidateCleanup) {
  TestUnit theUnit;
  EXPECT_EQ(theUnit.GetReferenceCount(), 1);
  EXPECT_FALSE(theUnit.mIsValid);
  EXPECT_EQ(theUnit.mIsReleased, 1);
  EXPECT_EQ(theUnit.mUnitID, kRTSNoUnitID);
  EXPECT_EQ(theUnit.mTileX, kRTSOffMap);
  theUnit.Initialize(true);
  EXPECT_TRUE(theUnit.mIsValid);
  EXPECT_EQ(theUnit.mIsReleased, 0);
  ASSERT_NE(theUnit.mLink, nullptr);
  theUnit.Invalidate();
  EXPECT_FALSE(theUnit.mIsValid);
  theUnit.Cleanup();
  EXPECT_EQ(theUnit.mLink, nullptr);
  EXPECT_EQ(theUnit.mIsReleased, 1);
}

TEST(RTSUnitLifecycle, BrokenExpectationsAreReportedAndCarryOn) {
  // The failure count is shared by the whole test program, so it is set to zero before counting.
  ESResetVerifyFailureCount();
  TestUnit theUnit;
  theUnit.Invalidate();  // not valid yet
  EXPECT_EQ(ESGetVerifyFailureCount(), 1u);
  theUnit.Initialize(false);
  theUnit.Cleanup();  // still valid
  EXPECT_EQ(ESGetVerifyFailureCount(), 2u);
  // The text of the check itself is compared, so rewording that condition in the unit's code
  // breaks this test.
  EXPECT_STREQ(ESGetLastVerifyExpression(), "this->mIsValid == false");
  theUnit.Reset();
  EXPECT_FALSE(theUnit.mIsValid);
}

TEST(RTSUnitText, SerialOnlyAndChecksumWithFullID) {
  // The top byte holds 5 and the lower 24 bits hold the serial 291. The texts print the serial
  // alone.
  const uint32_t theID = 5u * 0x1000000u + 291u;
  auto theUnit = MakeUnit(theID, 10, 20);
  UWideString theDebug, theInfo;
  theUnit->AppendDebugText(theDebug);
  theUnit->AppendInfoText(theInfo);
  EXPECT_EQ(theDebug, UWideString("uid 291, at 10,20:"));
  EXPECT_EQ(theInfo, UWideString("UnitID:291\nTile:(10,20)\n"));
  // The sum is x + id * 256 + y * 16, here with 20 * 16 = 320. It wraps at 32 bits: the top byte's
  // share of the product is 5 * 2^32 and drops out, leaving 10 + 74496 + 320 = 74826.
  EXPECT_EQ(theUnit->ComputeChecksum(), 10u + theID * 256u + 320u);
  theUnit->mTileX = kRTSOffMap;
  theUnit->mTileY = kRTSOffMap;
  // Off the map both coordinates are -10000, and the negative terms wrap as unsigned values.
  EXPECT_EQ(theUnit->ComputeChecksum(), static_cast<uint32_t>(-10000) + theID * 256u + static_cast<uint32_t>(-160000));
}

TEST(RTSUnitRecord, RoundTripIsNineteenBytesAndTransientByteIsZero) {
  auto theUnit = MakeUnit(0x0300002Au, 7, -3);
  theUnit->mQueuedForDelete = 1;
  theUnit->mTransientFlag = 1;
  theUnit->mSavedExtraWord = -77;
  FSMemoryFile theFile;
  // The same pair, 2 and 25, goes to Save and to every Load here.
  ASSERT_EQ(theUnit->Save(2, 25, theFile), keseOK);
  ASSERT_EQ(theFile.GetLength(), 19u);
  EXPECT_EQ(theFile.GetBytes()[13], 0);  // the transient byte is written as 0

  std::vector<unsigned char> theBytes = theFile.GetBytes();
  // Save writes 0 in this place, so the byte is changed by hand to prove that Load does not take
  // the flag from the file.
  theBytes[13] = 1;  // a file that holds 1 there
  // A new stream over the changed copy starts at its first byte, so no Rewind is needed.
  FSMemoryFile theInput(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  TestUnit theCopy;
  ASSERT_EQ(theCopy.Load(2, 25, theInput), keseOK);
  EXPECT_EQ(theCopy.mTileX, 7);
  EXPECT_EQ(theCopy.mTileY, -3);
  EXPECT_EQ(theCopy.mUnitID, 0x0300002Au);
  EXPECT_EQ(theCopy.mQueuedForDelete, 1);
  EXPECT_EQ(theCopy.mTransientFlag, 0);
  EXPECT_TRUE(theCopy.mIsValid);
  EXPECT_EQ(theCopy.mSavedExtraWord, -77);
  theCopy.Invalidate();

  // Truncated at every byte: the read's error, never a crash.
  for (uint32_t theLength = 0; theLength < 19; ++theLength) {
    FSMemoryFile theShort(theBytes.data(), theLength);
    TestUnit theProbe;
    EXPECT_NE(theProbe.Load(2, 25, theShort), keseOK) << theLength;
    if (theProbe.mIsValid) theProbe.Invalidate();
  }
}

// A unit is linked directly behind the one it is given. After A the list is A, after B behind the
// sentinel it is B, A, and after C behind A it is B, A, C. The sentinel has no link of its own
// here but keeps mFirstUnit, which must change whenever the first unit does.
TEST(RTSUnitWorldList, SentinelKeepsItsFirstUnit) {
  // Declared before the units so that it is destroyed after them; they still point to it when they
  // unlink.
  RTSDummyUnit theSentinel;
  auto theA = MakeUnit(1, 0, 0, true);
  auto theB = MakeUnit(2, 0, 0, true);
  auto theC = MakeUnit(3, 0, 0, true);
  theA->LinkToWorldList(&theSentinel);
  theB->LinkToWorldList(&theSentinel);  // B becomes first, A follows
  theC->LinkToWorldList(theA.get());    // behind A
  EXPECT_EQ(theSentinel.mFirstUnit, theB.get());
  EXPECT_EQ(theB->mLink->mPrevious, &theSentinel);
  EXPECT_EQ(theB->mLink->mNext, theA.get());
  EXPECT_EQ(theA->mLink->mPrevious, theB.get());
  EXPECT_EQ(theA->mLink->mNext, theC.get());
  EXPECT_EQ(theC->mLink->mPrevious, theA.get());

  theB->UnlinkFromWorldList();  // the first behind the sentinel
  EXPECT_EQ(theSentinel.mFirstUnit, theA.get());
  EXPECT_EQ(theA->mLink->mPrevious, &theSentinel);
  // The unlinked unit keeps its link object, but its neighbours are cleared from it.
  EXPECT_EQ(theB->mLink->mNext, nullptr);
  theC->Invalidate();  // unlinks from the world list too
  EXPECT_EQ(theA->mLink->mNext, nullptr);
}

TEST(RTSUnitPlayerList, LinkBehindAndUnlinkJoinsNeighbours) {
  auto theA = MakeUnit(1, 0, 0);
  auto theB = MakeUnit(2, 0, 0);
  auto theC = MakeUnit(3, 0, 0);
  // Null means there is no unit to go behind, so A starts the list.
  theA->LinkToPlayerList(nullptr);
  theC->LinkToPlayerList(theA.get());
  // Goes between A and C, so four pointers change: A's next, C's previous and both of B's.
  theB->LinkToPlayerList(theA.get());  // A, B, C
  EXPECT_EQ(theA->mNextPlayerUnit, theB.get());
  EXPECT_EQ(theB->mNextPlayerUnit, theC.get());
  EXPECT_EQ(theC->mPrevPlayerUnit, theB.get());
  theB->UnlinkFromPlayerList();
  EXPECT_EQ(theA->mNextPlayerUnit, theC.get());
  EXPECT_EQ(theC->mPrevPlayerUnit, theA.get());
  EXPECT_EQ(theB->mNextPlayerUnit, nullptr);
  EXPECT_EQ(theB->mPrevPlayerUnit, nullptr);
}

// A concrete tile whose list nodes come from plain new; the list is cleared before the base part
// is destroyed.
class TestTile : public RTSTile {
 public:
  using RTSTile::RTSTile;
  ~TestTile() override { ClearUnitList(); }
  RTSTUnitList* CreateUnitListNode(RTSUnit* inUnit, RTSTUnitList* inNext) override {
    return new RTSTUnitList(inUnit, inNext);
  }
};

/// An 8 x 8 grid whose tile (3, 4) is missing.
class TestMap : public RTSMap {
 public:
  TestMap() : RTSMap(1.0f) {
    mTilesPerSide = 8;
    mTiles.assign(64, nullptr);
    for (int32_t i = 0; i < 64; ++i) {
      // Tiles are stored row by row, index = x + y * 8, so (3, 4) is index 35 and stays null.
      if (i == 3 + 4 * 8) continue;
      // mOwned holds the tiles, and mTiles gets plain pointers to them.
      mOwned.push_back(std::make_unique<TestTile>(0.0f));
      mTiles[static_cast<size_t>(i)] = mOwned.back().get();
    }
  }
  void RefreshTileRange(int32_t, int32_t) override {}
  RTSTile* AddTile(float) override { return nullptr; }
  ESResult CreateTiles(uint32_t) override { return keseOK; }
  void RepositionUnit(RTSUnit*) override {}
  ESResult AddTileWithValues(uint32_t, uint32_t, FSBasicFile&, RTSTile*& outTile) override {
    outTile = nullptr;
    return keseOK;
  }
  std::vector<std::unique_ptr<TestTile>> mOwned;
};

// A coordinate pair that leads to no tile is set to off the map in both parts, unless one part is
// off the map already; then the pair is left alone. As an unsigned number -1 is 4294967295, so a
// single comparison with 8 rejects it along with 8 itself.
TEST(RTSUnitTile, RefreshTilePointer) {
  TestMap theMap;
  struct Case {
    int32_t mX, mY;
    bool mHasTile;
    int32_t mExpectedX, mExpectedY;
  };
  const Case theCases[] = {
      {2, 5, true, 2, 5},
      {5, kRTSOffMap, false, 5, kRTSOffMap},            // half off the map: unchanged
      {3, 4, false, kRTSOffMap, kRTSOffMap},            // inside, no tile there
      {-1, 2, false, kRTSOffMap, kRTSOffMap},           // outside (unsigned compare)
      {8, 0, false, kRTSOffMap, kRTSOffMap},
      {kRTSOffMap, kRTSOffMap, false, kRTSOffMap, kRTSOffMap},
  };
  for (const Case& theCase : theCases) {
    // A new unit for each case, so no tile pointer carries over from the case before.
    auto theUnit = MakeUnit(1, theCase.mX, theCase.mY);
    theUnit->RefreshTilePointer(theMap);
    EXPECT_EQ(theUnit->mTile != nullptr, theCase.mHasTile) << theCase.mX << "," << theCase.mY;
    if (theCase.mHasTile) {
      EXPECT_EQ(theUnit->mTile, theMap.GetTile(theCase.mX, theCase.mY));
    }
    EXPECT_EQ(theUnit->mTileX, theCase.mExpectedX);
    EXPECT_EQ(theUnit->mTileY, theCase.mExpectedY);
  }
}

}  // namespace
