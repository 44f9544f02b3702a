// The growing forest: its layout, the planting and the trees it holds.
#include "kadrel/calamities/KDCCEcology.h"

#include <algorithm>
#include <cmath>

#include "engine/ge/GETerrainMesh.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/calamities/KDClumps.h"
#include "kadrel/calamities/KDContagionHelper.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/graphics/KDROUnitCopyingManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDMapGenerationContext.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"
#include "rts/map/RTSTile.h"
#include "rts/physics/RTSPhysics.h"

namespace {

/// Growth steps a layout may take.
constexpr int32_t kMostLayoutSteps = 1000;
/// The sample tree kinds a map without trees grows, and their ground.
constexpr int32_t kSampleTreeA = 1408;
constexpr int32_t kSampleTreeB = 1409;
constexpr int32_t kSampleTreeTerrain = 3;
/// Classes that never stand in a forest: object type 240, flag word 0
/// bits 30 and 31, flag word 1 bit 21.
constexpr int32_t kNoForestClass = 240;
constexpr uint32_t kNoForestFlagA = 30;
constexpr uint32_t kNoForestFlagB = 31;
// Flags are numbered through both words: 53 is 32 + 21, bit 21 of word 1.
constexpr uint32_t kNoForestFlagC = 53;
/// The class movement flag of units a new forest catches, and the state
/// bit that marks them.
constexpr uint8_t kCaughtMovementFlag = 2;
// This is a bit number, as TestStateBit takes it; kCaughtMovementFlag is a mask and is tested with
// &.
constexpr uint32_t kCaughtStateBit = 3;
/// Grown trees keep the sound going at this volume.
constexpr float kForestSoundVolume = 4.0f;

int32_t EcologyKindInteger(const KDRecord& inRecord, uint32_t inIndex) {
  return inRecord.GetInt32(KDCalamityLayout::kKindIntegers, inIndex);
}

// Null when there is no map or the map is not a KDMap, so callers test the result.
KDMap* EcologyMap() { return dynamic_cast<KDMap*>(gWorld.mMap); }

bool EcologyIsWater(const RTSTile* inTile) {
  const int32_t theType = inTile->GetTerrainType();
  return theType == kRTSTerrainWater || theType == kRTSTerrainShallowWater;
}

bool EcologyOnLand(int32_t inTileX, int32_t inTileY) {
  const KDAIContinent* const theContinent = gContinentManager.GetContinentAtTile(inTileX, inTileY);
  return theContinent != nullptr && theContinent->GetKind() == kkdaickLand;
}

}  // namespace

void KDCCEcology::InitFromDatabaseRecord(const KDRecord& inRecord) {
  using namespace KDCalamityLayout;
  CopyCommonFields(inRecord);
  mVisualEffect = KDCalamityRecordEffect(inRecord);
  mSound = KDCalamityRecordSound(inRecord, 0);
  const float theSpread = inRecord.GetFloat(kKindParameters, 0);
  // A spread that is no finite number becomes 0; std::clamp alone would let a NaN through.
  mClumpSpread = std::isfinite(theSpread) ? std::clamp(theSpread, -16.0f, 16.0f) : 0.0f;
  mAreaHeight = static_cast<int32_t>(KDBoundedTiles(EcologyKindInteger(inRecord, 2)));
  mAreaWidth = static_cast<int32_t>(KDBoundedTiles(EcologyKindInteger(inRecord, 3)));
  // Outside data: no more trees than tiles, and at least one clump to share
  // them (a count of 0 would divide by zero).
  const int32_t theMost = mAreaWidth * mAreaHeight;
  mMinimumTrees = std::clamp(EcologyKindInteger(inRecord, 0), 0, theMost);
  // The lower bound is the minimum just read, so a record with minimum 30 and maximum 20 gives 30
  // for both, and the random draw never gets a reversed range. The area must be known first: 10 by
  // 8 tiles allow at most 80 trees.
  mMaximumTrees = std::clamp(EcologyKindInteger(inRecord, 1), mMinimumTrees, theMost);
  mClumpCount = std::clamp(EcologyKindInteger(inRecord, 4), 1, std::max(theMost, 1));
  const int32_t theRings = std::max(mAreaWidth, mAreaHeight) / 2;
  // Twice the duration is shared among the rings and two more: 70000 ms and a larger side of 10,
  // so 5 rings, give 140000 / 7 = 20000 ms. The added 2 also keeps the divisor from being 0 for an
  // area without rings.
  const auto thePeriod = static_cast<int32_t>(std::floor(std::clamp(mDuration, 0.0f, 1.0e9f) * 2.0f /
                                                         static_cast<float>(theRings + 2)));
  // The class owns the functor and hands out raw pointers to it. Reading a record again destroys
  // the old functor, so no helper may still be using it then.
  mFunctor = std::make_unique<KDEcologyFunctor>(thePeriod, theRings);
}

void KDCCEcology::PrepareCalamity(KDCalamity& ioCalamity) {
  ioCalamity.mBool1 = 0;
  const U2DPoint theCentre = KDCalamityTileOf(ioCalamity.mTargetLocation);
  // The first tile lies half a side before the centre: centre 50 and width 10 cover tiles 45 to
  // 54. The layout counts from this tile, and PlantTrees adds it back.
  ioCalamity.mTileX = theCentre.mX - mAreaWidth / 2;
  ioCalamity.mTileY = theCentre.mY - mAreaHeight / 2;
}

bool KDCCEcology::Start(KDCalamity& ioCalamity) {
  ioCalamity.StartVisualEffect(mVisualEffect);
  return true;
}

// The larger side counts in full, not by half: 10 by 8 tiles give 11.
float KDCCEcology::GetAreaRadius() const { return static_cast<float>(std::max(mAreaWidth, mAreaHeight) + 1); }

int32_t KDCCEcology::Update(KDCalamity& ioCalamity, float inElapsed) {
  if (ioCalamity.mBool1 != 0) {
    const bool theHelper = KDFindCalamityHelper(ioCalamity.mInteger1) != nullptr;
    // The sound is kept up only while the helper still holds trees; the same call first drops the
    // used-up ones.
    if (theHelper && RemoveRipeTrees(ioCalamity) > 0) UpdateSound(ioCalamity, kForestSoundVolume, true);
  } else {
    // The helper comes first, because PlantTrees looks it up through mInteger1 to hand over the
    // trees. The flag is set last and keeps this branch from running again.
    ioCalamity.mInteger1 = KDCreateCalamityHelper(mFunctor.get(), ioCalamity, nullptr);
    if (mSound != nullptr) OnCalamityLoaded(ioCalamity);
    GrowForest(ioCalamity);
    ioCalamity.mBool1 = 1;
  }
  return AdvanceTime(ioCalamity, inElapsed, ioCalamity.mInteger1);
}

int32_t KDCCEcology::RemoveRipeTrees(KDCalamity& ioCalamity) {
  KDContagionHelper* const theHelper = KDFindCalamityHelper(ioCalamity.mInteger1);
  if (theHelper == nullptr) return 0;
  std::vector<KDUnit*> theRipe;
  for (KDUnit* const theUnit : theHelper->mUnits) {
    // A young tree has no wood either, and its growth state 1 is what keeps it in the helper. The
    // trees to drop are collected first, since removing one changes the list being walked.
    if (theUnit->mResourceAmount <= 0 && theUnit->mGrowthState != 1) theRipe.push_back(theUnit);
  }
  for (KDUnit* const theUnit : theRipe) theHelper->RemoveUnit(theUnit, true);
  return static_cast<int32_t>(theHelper->mUnits.size());
}

void KDCCEcology::Finish(KDCalamity& ioCalamity) {
  ioCalamity.StopSound1();
  ioCalamity.StopSound2();
  ioCalamity.RemoveVisualEffect(true);
  KDDestroyCalamityHelper(ioCalamity.mInteger1);
}

void KDCCEcology::OnCalamityLoaded(KDCalamity& ioCalamity) {
  KDStartCalamitySoundAt(ioCalamity, mSound, ioCalamity.mTargetLocation);
}

void KDCCEcology::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  KDAcquireCalamitySounds({mSound});
}

void KDCCEcology::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  KDReleaseCalamitySounds({mSound});
}

void KDCCEcology::ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) {
  ioCalamity.ReplaceUnitReferences(inOld, inNew);
}

void KDCCEcology::GrowForest(KDCalamity& ioCalamity) {
  KDMapGenerationContext theContext;
  std::vector<uint8_t> theBlocked;
  MarkPlantableArea(ioCalamity, theContext, theBlocked);
  // The total comes from the synchronized generator, so that every machine draws the same number
  // of trees.
  const int32_t theTotal =
      RTSPhysics::RandomIntFromDraw(KDSynchronizedRandomFloat(), mMinimumTrees, mMaximumTrees);
  const int32_t thePerClump = theTotal / mClumpCount;
  // Each clump's share is cut to a whole number and its square root rounded: 50 trees in 4 clumps
  // give 12 each and a side of 3.
  const auto theSide = static_cast<int32_t>(std::floor(std::fabs(std::sqrt(static_cast<float>(thePerClump))) + 0.5f));
  const std::vector<int32_t> theSizes(static_cast<size_t>(mClumpCount), theSide);
  // The layout marks the tiles it takes in the blocked grid, so that a
  // tree never lands on a blocked tile or on another tree.
  KDInGameTreeClumps theClumps(theContext, theBlocked, mClumpSpread, mClumpCount, thePerClump, mAreaWidth, mAreaHeight,
                               theSizes);
  theClumps.Begin(static_cast<float>(mAreaWidth / 2), static_cast<float>(mAreaHeight / 2));
  if (theTotal > 0) {
    // Three things end the layout: the total reached, a step that fails, or the step limit. A
    // cramped area can therefore get fewer trees than were drawn.
    for (int32_t i = 0; i < kMostLayoutSteps && theClumps.GetPlacedTotal() < theTotal; ++i) {
      if (!theClumps.Step()) break;
    }
  }
  PlantTrees(ioCalamity, theClumps.GetPlantedTiles());
}

bool KDCCEcology::IsNearWater(int32_t inTileX, int32_t inTileY, int32_t inReach) {
  // Without a map, and for a tile off the map below, the answer is true, so that doubt forbids
  // planting.
  if (gWorld.mMap == nullptr) return true;
  std::vector<U2DPoint> theTiles;
  KDGetTilesInSquare(inTileX, inTileY, inReach, true, theTiles);
  for (const U2DPoint& theTile : theTiles) {
    const RTSTile* const theAt = gWorld.mMap->GetTile(theTile.mX, theTile.mY);
    if (theAt == nullptr || EcologyIsWater(theAt)) return true;
  }
  return false;
}

bool KDCCEcology::CanPlantAround(const KDUnit& inUnit) {
  // A unit without hit points gives way, unless it is off the map and still holds a resource; that
  // one goes on to the class test.
  if (inUnit.mHitPoints < 1 && (inUnit.mTileX != kRTSOffMap || inUnit.mResourceAmount <= 0)) return true;
  const KDUnitClass* const theClass = inUnit.mUnitClass;
  if (theClass == nullptr) return true;
  return !(theClass->TestFlag(kNoForestFlagC) || theClass->TestFlag(kNoForestFlagB) ||
           theClass->TestFlag(kNoForestFlagA) || theClass->mClassID == kNoForestClass);
}

void KDCCEcology::MarkPlantableArea(const KDCalamity& ioCalamity, KDMapGenerationContext& ioContext,
                                    std::vector<uint8_t>& outBlocked) const {
  const uint32_t theSeed =
      gSimulationSeam.mSynchronizedRandom != nullptr ? gSimulationSeam.mSynchronizedRandom->GetSeed() : 0u;
  // The seed is the synchronized generator's, so that the layout's own draws agree on every
  // machine. The blocked grid takes its size from mAllowed after this call, which lets one index
  // serve both.
  ioContext.Setup(mAreaWidth, mAreaHeight, theSeed);
  outBlocked.assign(ioContext.mAllowed.size(), 0);
  if (gWorld.mMap == nullptr) return;
  const auto theStride = static_cast<size_t>(ioContext.mStride);
  const int32_t theX = ioCalamity.mTileX;
  const int32_t theY = ioCalamity.mTileY;
  std::vector<U2DPoint> theAreaTiles;
  for (int32_t c = 0; c < mAreaWidth; ++c) {
    for (int32_t r = 0; r < mAreaHeight; ++r) {
      const RTSTile* const theTile = gWorld.mMap->GetTile(theX + c, theY + r);
      if (theTile == nullptr) continue;
      // The tile is listed before the planting tests: a building on a tile that cannot be planted
      // may also cover one that can, and has to be found.
      theAreaTiles.push_back(U2DPoint{theX + c, theY + r});
      if (theTile->GetTerrainType() == kRTSTerrainShallowWater || !EcologyOnLand(theX + c, theY + r) ||
          IsNearWater(theX + c, theY + r, 1)) {
        continue;
      }
      // Columns follow each other by the stride, which is the larger side: in a 10 by 8 area the
      // tile at column 3, row 4 has index 34.
      ioContext.mAllowed[static_cast<size_t>(c) * theStride + static_cast<size_t>(r)] = 1;
    }
  }
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsOnTileList(theAreaTiles, theUnits);
  std::vector<U2DPoint> theCovered;
  for (KDUnit* const theUnit : theUnits) {
    // Units a forest may grow around leave no mark; the others block every tile of the area they
    // cover, not just the one they stand on.
    if (CanPlantAround(*theUnit)) continue;
    KDGetUnitTiles(*theUnit, theCovered, true, false);
    for (const U2DPoint& theTile : theCovered) {
      // Tiles before the area's first one are outside it, as are those
      // past its last.
      const int32_t c = theTile.mX - theX;
      const int32_t r = theTile.mY - theY;
      if (c < 0 || r < 0 || c >= mAreaWidth || r >= mAreaHeight) continue;
      outBlocked[static_cast<size_t>(c) * theStride + static_cast<size_t>(r)] = 1;
    }
  }
}

std::vector<KDCCEcology::KDTreeType> KDCCEcology::CollectTreeTypes() {
  std::vector<KDTreeType> theTypes;
  const KDPlayer* const theNature = gWorld.GetKDPlayer(0);
  const KDMap* const theMap = EcologyMap();
  if (theNature != nullptr) {
    for (RTSUnit* theAt = theNature->GetFirstUnit(); theAt != nullptr; theAt = theAt->mNextPlayerUnit) {
      const auto* const theUnit = dynamic_cast<const KDUnit*>(theAt);
      if (theUnit == nullptr || theUnit->mUnitClass == nullptr || theUnit->mUnitClass->mIsResourceType3 == 0) continue;
      const int32_t theClass = theUnit->mUnitClass->mClassID;
      // A kind is listed once however many trees of it stand, so PlantTrees gives each kind the
      // same chance. The terrain kept is that of the first tree met.
      if (std::any_of(theTypes.begin(), theTypes.end(), [&](const KDTreeType& inType) { return inType.mClassID == theClass; })) {
        continue;
      }
      int32_t theTerrain = -1;
      if (theMap != nullptr && theMap->GetTile(theUnit->mTileX, theUnit->mTileY) != nullptr) {
        theTerrain = theMap->GetTerrainMesh().GetTerrainByte(theUnit->mTileX, theUnit->mTileY);
      }
      theTypes.push_back(KDTreeType{theClass, theTerrain});
    }
  }
  // The list is never empty on return, which PlantTrees needs to draw an index from 0 to size - 1.
  if (theTypes.empty()) {
    theTypes.push_back(KDTreeType{kSampleTreeA, kSampleTreeTerrain});
    theTypes.push_back(KDTreeType{kSampleTreeB, kSampleTreeTerrain});
  }
  return theTypes;
}

int32_t KDCCEcology::PlantTrees(KDCalamity& ioCalamity, const std::vector<U2DPoint>& inOffsets) {
  KDMap* const theMap = EcologyMap();
  KDPlayer* const theNature = gWorld.GetKDPlayer(0);
  if (theMap == nullptr || theNature == nullptr || inOffsets.empty()) return 0;
  const std::vector<KDTreeType> theTypes = CollectTreeTypes();
  KDContagionHelper* const theHelper = KDFindCalamityHelper(ioCalamity.mInteger1);
  int32_t thePlanted = 0;
  std::vector<KDUnit*> theStanding;
  for (const U2DPoint& theOffset : inOffsets) {
    // The kind is drawn before the tile is looked up, so each offset uses one draw even if no tree
    // comes of it.
    const int32_t d =
        RTSPhysics::RandomIntFromDraw(KDSynchronizedRandomFloat(), 0, static_cast<int32_t>(theTypes.size()) - 1);
    const int32_t theTileX = ioCalamity.mTileX + theOffset.mX;
    const int32_t theTileY = ioCalamity.mTileY + theOffset.mY;
    if (theMap->GetTile(theTileX, theTileY) == nullptr) continue;
    // The units are collected before the tree is made, so that the new tree is not among them.
    KDCollectUnitsOnTile(theTileX, theTileY, theStanding, true);
    KDUnitClass* const theClass = KDGetUnitClass(theTypes[static_cast<size_t>(d)].mClassID);
    KDRemoveAmbientUnitsInSquare(theTileX, theTileY, 1);
    const int32_t theTerrain = theTypes[static_cast<size_t>(d)].mTerrain;
    // Only a terrain the map knows is painted: an unknown index would give
    // the tile the default terrain's kind.
    if (theTerrain >= 0 && KDMap::IsKnownTerrain(theTerrain)) theMap->SetTileTerrain(theTileX, theTileY, theTerrain, false, 0);
    if (theClass == nullptr) continue;
    float theX = 0.0f, theY = 0.0f, theYaw = 0.0f;
    KDGetTileScatterPoint(theTileX, theTileY, theX, theY, theYaw);
    KDUnit* const theTree = theClass->CreateUnitAt(theNature, UMVector3{theX, theY, 0.0f}, theYaw);
    if (theTree == nullptr) continue;
    // No wood and growth state 1 mark the tree as waiting to grow. Without that state
    // RemoveRipeTrees would drop it at the next update for having no wood, so it is set before the
    // helper takes the tree.
    theTree->mResourceAmount = 0;
    theTree->mGrowthState = 1;
    theTree->mGrowthPeriod = 0;
    theTree->mGrowthTimeLeft = 0;
    // Without a helper the tree is still planted and counted.
    if (theHelper != nullptr) theHelper->Infect(theTree, true);
    ++thePlanted;
    // Walkers standing where the forest grows may leave through it.
    for (KDUnit* const theUnit : theStanding) {
      KDComplexUnit* const theComplex = theUnit->mComplexUnit;
      // Units already carrying the state bit are left as they are, including their
      // mCanPassThrough.
      if (theComplex == nullptr || theUnit->mUnitClass == nullptr ||
          (theUnit->mUnitClass->mMovementFlags & kCaughtMovementFlag) == 0 || theComplex->TestStateBit(kCaughtStateBit)) {
        continue;
      }
      theComplex->mCanPassThrough = 1;
      theComplex->SetStateBit(kCaughtStateBit, true);
    }
  }
  // The ground under the new trees changed: the terrain is drawn again.
  if (thePlanted > 0) gUnitCopyingManager.mAllInvalid.store(true);
  return thePlanted;
}

bool KDCCEcology::IsValidTargetTile(KDComplexUnit*, KDUnit* inTarget, int32_t inTileX, int32_t inTileY) {
  if (gWorld.mMap == nullptr || !gWorld.mMap->IsAreaInsideMap(inTileX, inTileY, 1.0f)) return false;
  if (inTarget != nullptr && !CanPlantAround(*inTarget)) return false;
  const RTSTile* const theTile = gWorld.mMap->GetTile(inTileX, inTileY);
  // These are the tests MarkPlantableArea makes for each tile, here for the target tile alone. A
  // valid target can thus have little ground around it that takes trees.
  if (theTile == nullptr || theTile->GetTerrainType() == kRTSTerrainShallowWater || IsNearWater(inTileX, inTileY, 1) ||
      !EcologyOnLand(inTileX, inTileY)) {
    return false;
  }
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsOnTile(inTileX, inTileY, theUnits, true);
  // A tile without units passes, as all_of is true for an empty list.
  return std::all_of(theUnits.begin(), theUnits.end(), [](const KDUnit* inUnit) { return CanPlantAround(*inUnit); });
}
