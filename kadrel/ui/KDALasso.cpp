// The lasso action's messages and the units inside a dragged box.
#include "kadrel/ui/KDALasso.h"

#include <algorithm>
#include <cmath>

#include "kadrel/communications/KDMLassoMessages.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"

namespace {
// The number is narrowed to one byte for the messages; without a local player it is 0.
uint8_t LassoOwner() {
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  return thePlayer != nullptr ? static_cast<uint8_t>(thePlayer->GetNumber()) : 0;
}
}  // namespace

// Walks the unit list of every tile on the map and tests each unit's projected position, so the
// cost grows with the map and not with the box. The ids come out in tile order, row by row;
// without a map or local player the list is empty.
std::vector<uint32_t> KDALasso::CollectUnitsInBox(const GERectangle& inBox, bool inHostileOnly) {
  std::vector<uint32_t> theIDs;
  const auto* theMap = static_cast<const KDMap*>(gWorld.mMap);
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  if (theMap == nullptr || theLocal == nullptr) return theIDs;
  const GEViewport& theViewport = KDRenderObject::GetGameViewport();
  for (int32_t theRow = 0; theRow < theMap->GetHeight(); ++theRow) {
    for (int32_t theColumn = 0; theColumn < theMap->GetWidth(); ++theColumn) {
      const RTSTile* theTile = theMap->GetTile(theColumn, theRow);
      if (theTile == nullptr) continue;
      for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
        const auto* theUnit = static_cast<const KDUnit*>(theNode->mUnit);
        if (theUnit == nullptr || theUnit->mComplexUnit == nullptr || theUnit->mHitPoints < 1) continue;
        const KDPlayer* theOwner = theUnit->GetOwner();
        if (theOwner == nullptr) continue;
        // Hostile means another player towards whom the local player's stance is not 0; otherwise
        // only the local player's own units count.
        const bool theWanted = inHostileOnly ? theOwner != theLocal && theLocal->GetStance(theOwner->GetNumber()) != 0
                                             : theOwner == theLocal;
        if (!theWanted) continue;
        GE2DPoint thePixel;
        if (!theViewport.ConvertWorldToPixel(theUnit->GetPosition(), thePixel)) continue;
        // Pixels are rounded to the nearest whole one before the test: 99.5 counts as 100.
        if (!inBox.Contains(static_cast<int32_t>(std::floor(thePixel.x + 0.5f)),
                            static_cast<int32_t>(std::floor(thePixel.y + 0.5f)))) {
          continue;
        }
        // A unit met again in another tile's list is added only once.
        if (std::find(theIDs.begin(), theIDs.end(), theUnit->mUnitID) == theIDs.end()) theIDs.push_back(theUnit->mUnitID);
      }
    }
  }
  return theIDs;
}

void KDALasso::BuildSelectionMessage(const GERectangle& inBox, const GE2DPoint& inCorner, uint32_t inModifiers,
                                     uint32_t inCount, const std::vector<uint32_t>& inUnits, bool inAttack,
                                     uint8_t inLast) {
  (void)inCorner;
  // While a message is still held, a new box is dropped and the held one stays unchanged.
  if (GetMessage() != nullptr) return;
  const bool theQueue = (inModifiers & kkdModifierQueue) != 0;
  const bool theForce = (inModifiers & kkdModifierForce) != 0;
  KDMessage* theMessage = nullptr;
  if (inAttack && theForce) {
    // Above the limit inUnits is not used and the box is searched again for hostile units; a count
    // equal to the limit still takes the given list.
    theMessage = new KDMAttackUnits(inCount > kkdLassoListLimit ? CollectUnitsInBox(inBox, true) : inUnits, theQueue);
  } else if (inCount > kkdLassoListLimit) {
    const std::vector<uint32_t> theIDs = CollectUnitsInBox(inBox, false);
    const auto theToggle = static_cast<uint8_t>(theForce ? 1 : 0);
    // In a large box the queue modifier picks the message and force only sets its toggle. In a
    // small one force is tested first: with both held, a large box sends an add with toggle 1, a
    // small one an add-and-remove.
    if (theQueue) {
      theMessage = new KDMAddUnitsToSelectedGroup(LassoOwner(), theIDs, 0, theToggle);
    } else {
      theMessage = new KDMSelectUnits(LassoOwner(), theIDs, 0, theToggle);
    }
  } else if (theForce) {
    theMessage = new KDMAddAndRemoveUnitsFromSelectedGroup(LassoOwner(), inUnits, 0, 0);
  } else if (theQueue) {
    theMessage = new KDMAddUnitsToSelectedGroup(LassoOwner(), inUnits, 0, 0);
  } else {
    // Only this plain selection passes inLast on; the other messages get 0 in its place.
    theMessage = new KDMSelectUnits(LassoOwner(), inUnits, inLast, 0);
  }
  SetMessage(theMessage);
  KDQueueInterfaceAction(this);
}
