// A flat game with walls: a wall class (a one-tile building with the wall
// flag), a gate class that runs the sample gate script and the technology
// that makes it in the owner's tree, and helpers that build straight walls
// with the classes' own creation and let one tick settle them.
#pragma once

#include <array>
#include <deque>
#include <vector>

#include "kadrel/units/KDGatePlacement.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitCollection.h"
#include "tests/kadrel/physics/KDScriptedGameFixture.h"
#include "tests/kadrel/units/KDProductionFixture.h"

class KDGateFixture : public KDScriptedGameFixture {
 protected:
  static constexpr int32_t kWallClassID = 420;
  static constexpr int32_t kGateClassID = 421;
  static constexpr int32_t kGateTechID = 1421;
  static constexpr int32_t kSide = 65;

  void SetUp() override {
    KDScriptedGameFixture::SetUp();
    StartGame(kSide, [](int32_t, int32_t) { return false; });
    mWallClass = MakeClass(kWallClassID, 2);
    mWallClass->mFlags.Set(26);
    mWallClass->mFootprintSize = 1;
    mGateClass = MakeScriptedClass(kGateClassID, 25, "Gate", {"Gate.tai"});
    mGateClass->mFlags.Set(26);
    mGateClass->mFootprintSize = 1;
    EXPECT_TRUE(KDRegisterUnitClass(mGateClass));
    KDTestGiveTree(mOwner);
    KDTestGiveTree(mEnemy);
    KDTestAddTechItem(mTechData, mOwner, kGateTechID, kGateClassID, {}, 0, 0);
    KDTestAddTechItem(mTechData, mEnemy, kGateTechID, kGateClassID, {}, 0, 0);
  }
  void TearDown() override {
    KDScriptedGameFixture::TearDown();
    KDReleaseUnitClass(kGateClassID);
  }
  /// A wall piece of the owner made by its class at the tile.
  KDComplexUnit* MakeWallPiece(int32_t inX, int32_t inY, KDPlayer* inOwner = nullptr) {
    KDUnit* theUnit = mWallClass->CreateUnitAtTile(inOwner != nullptr ? inOwner : mOwner, inX, inY, 0.0f);
    EXPECT_NE(theUnit, nullptr);
    mUnits.push_back(theUnit->mComplexUnit);
    return theUnit->mComplexUnit;
  }
  /// inCount pieces from (x, y) in steps of (dx, dy).
  std::vector<KDComplexUnit*> MakeWall(int32_t inX, int32_t inY, int32_t inDX, int32_t inDY, int32_t inCount,
                                       KDPlayer* inOwner = nullptr) {
    std::vector<KDComplexUnit*> thePieces;
    for (int32_t i = 0; i < inCount; ++i) thePieces.push_back(MakeWallPiece(inX + i * inDX, inY + i * inDY, inOwner));
    return thePieces;
  }
  /// The new units take their tiles and their owners' lists.
  void Settle() {
    gWorld.FlushQueuedUnits();
    mOwner->Update(false, true);
    mEnemy->Update(false, true);
  }
  /// The living gate parts on the tile, in the tile's order.
  static KDComplexUnit* GatePartAt(int32_t inX, int32_t inY) {
    std::vector<KDUnit*> theUnits;
    KDCollectUnitsOnTile(inX, inY, theUnits, true);
    for (KDUnit* theUnit : theUnits) {
      if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mKind == 25 && theUnit->mHitPoints > 0) {
        return theUnit->mComplexUnit;
      }
    }
    return nullptr;
  }
  /// The gate's parts along the line through the centre, part k at tile k;
  /// the fixture holds a reference on each until the game ends.
  std::array<KDComplexUnit*, 5> TakeGateParts(int32_t inX, int32_t inY, int32_t inDX, int32_t inDY) {
    std::array<KDComplexUnit*, 5> theParts{};
    for (int32_t k = 0; k < 5; ++k) {
      KDComplexUnit* const thePart = GatePartAt(inX + (k - 2) * inDX, inY + (k - 2) * inDY);
      theParts[static_cast<size_t>(k)] = thePart;
      if (thePart == nullptr) continue;
      thePart->Reference();
      mUnits.push_back(thePart);
    }
    return theParts;
  }

  KDUnitClass* mWallClass = nullptr;
  KDUnitClass* mGateClass = nullptr;
  std::deque<KDTechTreeNodeData> mTechData;
};
