// The move order: the sender's selection split into one active group per
// unit category, each sent to the point in its formation.
#include <cmath>

#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr int32_t kFirstCategory = 1;
constexpr int32_t kLastCategory = 14;
}  // namespace

void KDMPathTo::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (theSender == nullptr || theSender->mSelection == nullptr) return;
  KDSelectedGroup& theSelection = *theSender->mSelection;
  if (KDGroupGetFirstUnit(&theSelection) == nullptr) return;
  // A point off the map moves to the nearest tile on it.
  float theX = mX, theY = mY;
  if (gWorld.mMap != nullptr) {
    const auto theColumn = static_cast<int32_t>(std::floor(theX + 0.5f));
    const auto theRow = static_cast<int32_t>(std::floor(theY + 0.5f));
    if (gWorld.mMap->GetTile(theColumn, theRow) == nullptr) {
      int32_t theNearColumn = theColumn, theNearRow = theRow;
      if (gWorld.mMap->GetClosestTile(GE3DPoint(static_cast<float>(theColumn), static_cast<float>(theRow), 0.0f),
                                      theNearColumn, theNearRow) != nullptr) {
        theX = static_cast<float>(theNearColumn);
        theY = static_cast<float>(theNearRow);
      }
    }
  }
  GE3DPoint theTarget = gWorld.GetGroundPoint(GE3DPoint(theX, theY, 0.0f));
  if (theTarget.z < 0.0f) theTarget.z = 0.0f;
  for (int32_t theCategory = kFirstCategory; theCategory <= kLastCategory; ++theCategory) {
    auto* theGroup = new KDActiveGroup(theSender);
    theGroup->FillFromSelection(theSelection, 0, theCategory, kkdugtLocation);
    if (theGroup->GetMemberCount() == 0) {
      theGroup->Dereference();
      continue;
    }
    theSender->AddNewGroup(theGroup);
    theGroup->Dereference();
    theGroup->RemoveInvalidMembers(mKeepMobileBuildings);
    theGroup->ClearMembersPendingTargets();
    theGroup->DeleteCurrentGoal();
    auto theGoal = std::make_unique<KDUGLocation>(theTarget, uint8_t{1}, static_cast<uint8_t>(mForcedMove ? 1 : 0),
                                                  static_cast<uint8_t>(mShouldFace ? 1 : 0), mYaw, uint8_t{0}, uint8_t{0},
                                                  static_cast<uint8_t>(mPatrol ? 1 : 0), uint8_t{0}, uint8_t{0});
    theGoal->mUseGroupMovement = mGroupMovement ? 1 : 0;
    theGroup->SetGoal(std::move(theGoal), mQueue);
    theGroup->SetOrderAction(kkdgoaPrepareToMove);
    theGroup->AssignOrder();
    // The acknowledging member is drawn on every machine alike, so the
    // synchronized sequence stays the same everywhere.
    if (theGroup->GetMemberCount() > 0) {
      KDSynchronizedRandomInt(0, static_cast<int32_t>(theGroup->GetMemberCount()) - 1);
    }
  }
}
