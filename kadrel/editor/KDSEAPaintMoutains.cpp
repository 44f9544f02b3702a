// The remove tool.
#include "kadrel/editor/KDSEAPaintMoutains.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kadrel/editor/KDSEADeleteUnit.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "rts/graphics/RTSEffectInstance.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/graphics/KDROUnitCopyingManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Perform compares this with the class's mKind: units of this kind have their resource amount set
// to 0 before the kill.
constexpr int32_t kPMResourceKind = 1;
/// Deeper chains than this are broken links, not cargo.
constexpr int32_t kPMMaxNesting = 64;

/// The unit a carried or attached unit belongs to, outermost first.
KDUnit* PMOutermost(KDUnit* inUnit) {
  KDUnit* theUnit = inUnit;
  // The bound also ends a ring of links: A inside B inside A stops after 64 steps and gives
  // whichever unit was reached last, where an unbounded walk would hang the editor.
  for (int32_t theDepth = 0; theDepth < kPMMaxNesting; ++theDepth) {
    KDComplexUnit* theComplex = KDComplexOf(theUnit);
    if (theComplex == nullptr) break;
    // The container wins over the attachment when both are set. A soldier inside a truck that is
    // attached to a ship resolves soldier, truck, ship, and the ship is returned.
    KDComplexUnit* theOuter = theComplex->mContainer != nullptr ? theComplex->mContainer : theComplex->mAttachedTo;
    // A unit that names itself as its outer unit counts as outermost.
    if (theOuter == nullptr || theOuter == theComplex) break;
    theUnit = theOuter;
  }
  return theUnit;
}

/// Finds the effect instances whose position, rounded to a tile, lies in
/// the rectangle.
class PMEffectsInRectangle : public RTSEIMFindEffectInstanceFOBase {
 public:
  explicit PMEffectsInRectangle(const KDSEPaintRectangle& inRectangle) : mRectangle(inRectangle) {}
  bool Matches(RTSEffectInstance* inInstance) const override {
    // Tile 5 covers positions from 4.5 up to but not including 5.5. The floor matters below zero:
    // -0.7 gives tile -1, where a bare cast of -0.2 would give 0.
    const auto x = static_cast<int32_t>(std::floor(inInstance->mPosition.x + 0.5f));
    const auto y = static_cast<int32_t>(std::floor(inInstance->mPosition.y + 0.5f));
    // Both edges belong to the rectangle, and rows run upward from mBottomRow to mTopRow. There is
    // no clamp to the map here, so effects beyond its edge match too.
    return x >= mRectangle.mFirstColumn && x <= mRectangle.mLastColumn && y >= mRectangle.mBottomRow &&
           y <= mRectangle.mTopRow;
  }

 private:
  KDSEPaintRectangle mRectangle;
};

// Works in two passes, finding first and removing by number afterwards, so no instance pointer is
// read once removals have begun.
void PMRemoveEffects(const KDSEPaintRectangle& inRectangle) {
  if (gFXManager == nullptr) return;
  std::vector<RTSEffectInstance*> theFound;
  gFXManager->FindInstances(PMEffectsInRectangle(inRectangle), theFound);
  std::vector<int32_t> theNumbers;
  for (const RTSEffectInstance* theInstance : theFound) {
    // Instances can share an effect number. Collecting distinct numbers asks the manager to remove
    // each one once.
    if (std::find(theNumbers.begin(), theNumbers.end(), theInstance->mEffectNumber) == theNumbers.end()) {
      theNumbers.push_back(theInstance->mEffectNumber);
    }
  }
  for (int32_t theNumber : theNumbers) gFXManager->RemoveInstance(theNumber);
}
}  // namespace

bool KDSEAPaintMoutains::Prepare(int32_t inFirstColumn, int32_t inTopRow, int32_t inLastColumn, int32_t inBottomRow) {
  // The fields are filled by position, so this order (column, top, column, bottom) must match
  // KDSEPaintRectangle.
  mPending.push_back(KDSEPaintRectangle{inFirstColumn, inTopRow, inLastColumn, inBottomRow});
  return true;
}

void KDSEAPaintMoutains::Perform() {
  KDInvalidateRenderCaches();
  // Null when the world has no map or one of another type; the loop below then empties the queue
  // without touching units.
  const KDMap* theMap = dynamic_cast<const KDMap*>(gWorld.mMap);
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  while (!mPending.empty()) {
    const KDSEPaintRectangle theRectangle = mPending.front();
    mPending.pop_front();
    if (theMap == nullptr) continue;
    std::vector<KDUnit*> theUnits;  // one reference each
    const int32_t theLast = theMap->GetTilesPerSide() - 1;
    // Clamping keeps GetTile inside the grid: columns -3..2 become 0..2, and a rectangle wholly
    // outside gives an empty loop.
    for (int32_t y = std::max(theRectangle.mBottomRow, 0); y <= std::min(theRectangle.mTopRow, theLast); ++y) {
      for (int32_t x = std::max(theRectangle.mFirstColumn, 0); x <= std::min(theRectangle.mLastColumn, theLast); ++x) {
        const RTSTile* theTile = theMap->GetTile(x, y);
        for (RTSTUnitList* theNode = theTile != nullptr ? theTile->GetUnitList() : nullptr; theNode != nullptr;
             theNode = theNode->mNext) {
          auto* theUnit = static_cast<KDUnit*>(theNode->mUnit);
          // This filter looks at the unit listed on the tile, before it is traced to the unit that
          // carries it.
          if (theUnit == nullptr || theUnit->mUnitClass == nullptr ||
              theUnit->mUnitClass->mClassID == kSERemoveKeepsClass) {
            continue;
          }
          KDUnit* theTaken = PMOutermost(theUnit);
          // Two listed units can lead to the same carrier. Without this test it would be
          // referenced twice and go through the kill loop twice.
          if (std::find(theUnits.begin(), theUnits.end(), theTaken) != theUnits.end()) continue;
          // Keeps the unit alive from here until its turn in the kill loop, which gives the
          // reference back.
          theTaken->Reference();
          theUnits.push_back(theTaken);
        }
      }
    }
    PMRemoveEffects(theRectangle);
    if (theForm != nullptr && !theUnits.empty()) {
      // A killed unit must not stay selected: the selection would act on it
      // after it is gone. Its cargo leaves the selection with it.
      const std::vector<KDUnit*> theSelected = theForm->GetSelectedUnits();
      // The loop runs over a copy of the selection, because RemoveFromSelection changes the form's
      // own selection.
      for (KDUnit* theUnit : theSelected) {
        if (std::find(theUnits.begin(), theUnits.end(), PMOutermost(theUnit)) != theUnits.end()) {
          theForm->RemoveFromSelection(theUnit);
        }
      }
    }
    for (KDUnit* theUnit : theUnits) {
      // Done ahead of the validity test, so a resource unit that is already dead or invalid is
      // emptied as well.
      if (theUnit->mUnitClass->mKind == kPMResourceKind && theUnit->mResourceAmount != 0) theUnit->mResourceAmount = 0;
      if (theUnit->mIsValid && theUnit->mHitPoints > 0) {
        // A transport goes as one unit: its cargo with it.
        KDComplexUnit* theComplex = KDComplexOf(theUnit);
        // The cargo goes first, while the transport still lists its passengers.
        if (theComplex != nullptr && !theComplex->mPassengers.empty()) KDSEKillCargo(*theComplex);
        theUnit->Kill(false, false, false, false, nullptr);
        if (KDPlayer* theOwner = theUnit->GetOwner()) theOwner->ScheduleUnitRemoval(theUnit, false);
      }
      // Matches the Reference taken while gathering and runs for units that were not killed too;
      // theUnit must not be used after it.
      theUnit->Dereference();
    }
    // Runs once per rectangle after its last kill, before the next rectangle reads the tile lists.
    if (!theUnits.empty()) KDSERemoveKilledUnits();
    if (gMiniMap != nullptr) {
      // Drawn after the removals so that the minimap shows the emptied tiles.
      gMiniMap->DrawRegion(static_cast<float>(theRectangle.mFirstColumn), static_cast<float>(theRectangle.mLastColumn),
                           static_cast<float>(theRectangle.mTopRow), static_cast<float>(theRectangle.mBottomRow));
    }
  }
}
