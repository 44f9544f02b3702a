// The build and power actions.
#include "kadrel/ui/KDABuild.h"

#include <cmath>
#include <vector>

#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/tech_tree/KDTechTreeNodeData.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGBuildRepair.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Turns pointer input into queued orders for buildings, gates, walls and powers. An action holds
// one message at a time: the placing and targeting methods do nothing while one is set, otherwise
// they create it and queue the action. Building orders go through CanBuild first. A power is
// chosen with Arm, UpdateTargetValidity keeps the verdict for what the pointer is over,
// TargetPoint creates the order, and Perform runs it and disarms the action.
constexpr int32_t kkdBuildWallRefusedString = 10042;
constexpr int32_t kkdAttackingCasterClass = 1463;
constexpr int32_t kkdTargetOfKindClass = 58;
constexpr uint32_t kkdNoUnit = 0xFFFFFFFFu;
}  // namespace

// Steps back by half the size in whole numbers, so sizes 4 and 5 both shift by 2: point (20, 20)
// with size 5 gives (18, 18). Size 1 stays where it is.
GE2DPoint KDBuildingCorner(const GE2DPoint& inPoint, int32_t inSize) {
  const float theOffset = inSize > 1 ? static_cast<float>(inSize / 2) : 0.0f;
  return {inPoint.x - theOffset, inPoint.y - theOffset};
}

// Without a local player both outputs stay untouched, which is why callers set them to -1 and 0
// beforehand.
bool KDABuild::CanBuild(int32_t& outText, int32_t& outReason) const {
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  if (thePlayer == nullptr) return false;
  return thePlayer->CanResearchTech(mUnitClassID, 32, 1, true, 3, false, true, &outText, &outReason);
}

// mUnitClassID is looked up as a technology id here; the class to build comes from that node's
// data. The answer is 0 when the player, tree, node or data is missing.
int32_t KDABuild::GetBuildingClassID() const {
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  if (thePlayer == nullptr || thePlayer->mTechTree == nullptr) return 0;
  const KDTechTreeNode* theNode = thePlayer->mTechTree->GetDatabaseRecord(mUnitClassID);
  return theNode != nullptr && theNode->mData != nullptr ? theNode->mData->mUnitClass : 0;
}

void KDABuild::PlaceBuilding(const GE3DPoint& inPoint, float inFacing) {
  if (GetMessage() != nullptr) return;
  int32_t theText = -1, theReason = 0;
  if (CanBuild(theText, theReason)) {
    // The footprint is needed because the order carries the corner, not the point aimed at. An
    // unknown class counts as size 1 and is not shifted.
    const KDUnitClass* theClass = KDGetUnitClass(GetBuildingClassID());
    const GE2DPoint theCorner = KDBuildingCorner({inPoint.x, inPoint.y}, theClass != nullptr ? theClass->mFootprintSize : 1);
    SetMessage(new KDMBuildUnit(theCorner.x, theCorner.y, static_cast<uint32_t>(mUnitClassID), mBuildOption != 0, inFacing));
    KDQueueInterfaceAction(this);
    return;
  }
  KDComplexUnit* theBuilder = nullptr;
  KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  // The shortage event names the unit that was to build, so it is raised only when a selected unit
  // offers the technology. theBuilder may be used only after this call succeeds.
  if (thePlayer != nullptr && KDFindSelectedUnitWithTech(mUnitClassID, theBuilder)) {
    thePlayer->mEvents.AddEventByStringID(KDShortageEventKind(theReason), thePlayer, theText,
                                          static_cast<int32_t>(theBuilder->mUnitID), false, 1);
  }
}

// Works on tile numbers and applies no corner shift. Unlike the other two placements, a refusal
// raises no event.
void KDABuild::PlaceGate(int32_t inColumn, int32_t inRow, uint32_t inOrientation) {
  if (GetMessage() != nullptr) return;
  int32_t theText = -1, theReason = 0;
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  if (thePlayer == nullptr || !CanBuild(theText, theReason)) return;
  SetMessage(new KDMBuildGate(static_cast<float>(inColumn), static_cast<float>(inRow), static_cast<uint32_t>(mUnitClassID),
                              inOrientation, thePlayer->GetNumber()));
  KDQueueInterfaceAction(this);
}

void KDABuild::PlaceWall(const GE2DPoint& inStart, const GE2DPoint& inEnd) {
  if (GetMessage() != nullptr) return;
  int32_t theText = -1, theReason = 0;
  KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  if (thePlayer == nullptr) return;
  if (CanBuild(theText, theReason)) {
    SetMessage(new KDMBuildWall(inStart.x, inStart.y, inEnd.x, inEnd.y, static_cast<uint32_t>(mUnitClassID),
                                thePlayer->GetNumber()));
    KDQueueInterfaceAction(this);
    return;
  }
  // Uses a fixed text and unit 0, since no builder is looked up for walls; theText from the check
  // is not shown.
  thePlayer->mEvents.AddEventByStringID(KDShortageEventKind(theReason), thePlayer, kkdBuildWallRefusedString, 0, false, 1);
}

// The class is only borrowed: Perform drops the pointer without deleting it.
void KDACalamity::Arm(KDCalamityClass* inClass, int32_t inPowerID) {
  mCalamityClass = inClass;
  mPowerID = inPowerID;
}

void KDACalamity::TargetScreenPoint(const GE2DPoint& inPoint, bool inFlag) {
  if (GetMessage() != nullptr || mCalamityClass == nullptr) return;
  KDTile* theTile = nullptr;
  GE3DPoint theGround;
  // Only the ground point is used from this pick. Which unit is meant is decided in TargetPoint.
  KDPickUnitOrGroundAtScreenPoint(inPoint, theTile, theGround, true);
  TargetPoint(theGround, inFlag);
}

void KDACalamity::TargetTile(int32_t inColumn, int32_t inRow, bool inFlag) {
  if (GetMessage() != nullptr || mCalamityClass == nullptr) return;
  const auto* theMap = static_cast<const KDMap*>(gWorld.mMap);
  GE3DPoint thePoint;
  // A tile without a location, such as one off the map, creates no order, and the power stays
  // armed.
  if (theMap == nullptr || !theMap->GetTileLocation(inColumn, inRow, thePoint)) return;
  TargetPoint(thePoint, inFlag);
}

void KDACalamity::TargetPoint(const GE3DPoint& inPoint, bool inFlag) {
  (void)inFlag;
  if (GetMessage() != nullptr || mCalamityClass == nullptr) return;
  const auto* theCaster = static_cast<const KDUnit*>(gWorld.FindUnit(mCasterID));
  const int32_t theCurrent = mCalamityClass->PickTargetUnderCursor();
  if (mCalamityClass->GetTargetKind() == kkdctkUnit || (mCalamityClass->mKind == kkdTargetOfKindClass && theCurrent != -1)) {
    // With no unit under the cursor the -1 casts to 0xFFFFFFFF, which equals kkdNoUnit, so the
    // test below treats it as no target.
    mTargetUnitID = static_cast<uint32_t>(theCurrent);
  } else {
    mTargetUnitID = kkdNoUnit;
  }
  GE3DPoint thePoint = inPoint;
  const auto* theTarget = mTargetUnitID != kkdNoUnit ? static_cast<const KDUnit*>(gWorld.FindUnit(mTargetUnitID)) : nullptr;
  // A unit target replaces the aimed point with its own position, so the order's place and target
  // agree.
  if (theTarget != nullptr) thePoint = theTarget->GetPosition();
  // This caster class gets an attack order in place of a cast when it has a unit target. With only
  // a ground point it casts like the others.
  if (theCaster != nullptr && theCaster->mUnitClass != nullptr && theCaster->mUnitClass->mClassID == kkdAttackingCasterClass &&
      mTargetUnitID != kkdNoUnit) {
    SetMessage(new KDMAttackUnit(mTargetUnitID, false, false));
  } else {
    SetMessage(new KDMCastCalamity(mCasterID, mTargetUnitID, {thePoint.x, thePoint.y, thePoint.z},
                                   static_cast<uint32_t>(mPowerID)));
  }
  KDQueueInterfaceAction(this);
}

// Settles on a tile and a candidate unit, checks them for the casters and stores the verdict in
// mLastResult and mTargetValid. While unarmed it repeats the last result and changes nothing.
int32_t KDACalamity::UpdateTargetValidity(const GE2DPoint& inPoint) {
  if (mCalamityClass == nullptr) return mLastResult;
  int32_t theResult = kkdctcValid;
  const auto* theMap = static_cast<const KDMap*>(gWorld.mMap);
  KDTile* theTile = nullptr;
  int32_t theColumn = 0, theRow = 0;
  const bool theHit = KDPickUnitOrTileAtScreenPoint(inPoint, theTile, theColumn, theRow, true);
  // Off the map the pointer keeps aiming at the last tile it was over.
  if (theHit || theMap == nullptr || theMap->GetTile(mTileX, mTileY) == nullptr) {
    mTileX = theColumn;
    mTileY = theRow;
  }
  int32_t theX = mTileX, theY = mTileY;
  KDUnit* theCandidate = nullptr;
  const int32_t theCurrent = mCalamityClass->PickTargetUnderCursor();
  if (theCurrent != -1) {
    theCandidate = dynamic_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(theCurrent)));
    // The Dereference near the end serves both ways of finding the candidate, so this one takes
    // its reference by hand, and the picker's unit must arrive with one already taken.
    if (theCandidate != nullptr) theCandidate->Reference();
  } else if (gUnitPicker != nullptr) {
    theCandidate = gUnitPicker->GetPickedUnit(inPoint, false, kkdUPCPSTarget, false);
  }
  // A unit counts at its own tile, which can differ from the tile under the pointer. Off the map
  // it has no usable tile, so the pointed one stays.
  if (theCandidate != nullptr && theCandidate->mTileX != kRTSOffMap) {
    theX = theCandidate->mTileX;
    theY = theCandidate->mTileY;
  }
  KDPlayer* const theLocal = gWorld.GetLocalPlayer();
  auto* const theCaster = dynamic_cast<KDComplexUnit*>(gWorld.FindUnit(mCasterID));
  if (theCaster != nullptr) {
    // Every selected unit that offers the power must be able to cast it.
    std::vector<KDComplexUnit*> theCasters;
    if (const KDSelectedGroup* theSelection = KDGetLocalSelection()) theSelection->CollectMembersWithTech(mPowerID, theCasters);
    for (KDComplexUnit* theUnit : theCasters) {
      // The first refusal ends the loop, and its code becomes the verdict for the whole group.
      if (theResult != kkdctcValid) break;
      theResult = mCalamityClass->CheckTarget(theUnit, theX, theY, true, true, true, theCandidate, theLocal);
    }
  } else if (mIgnorePlayerCheck == 0) {
    // With mIgnorePlayerCheck set and no caster, no check runs and the verdict stays kkdctcValid.
    theResult = mCalamityClass->CheckTargetWithoutCaster(theCandidate, theX, theY, true, theLocal);
  }
  if (theCandidate != nullptr) theCandidate->Dereference();
  mLastResult = theResult;
  mTargetValid = theResult == kkdctcValid ? 1 : 0;
  return theResult;
}

float KDACalamity::GetAreaRadius() const { return mCalamityClass != nullptr ? mCalamityClass->GetAreaRadius() : 0.0f; }

// Kinds 0 and 1 take their shape from the armed class and fall back to 13 and 14 while unarmed. An
// unlisted kind gives 0.
int32_t KDACalamity::GetPointerID(int32_t inKind) const {
  constexpr int32_t kValidShape = 13, kRefusedShape = 14;
  switch (inKind) {
    case 0: return mCalamityClass != nullptr ? mCalamityClass->GetParameter3() : kValidShape;
    case 1: return mCalamityClass != nullptr ? mCalamityClass->GetParameter4() : kRefusedShape;
    case 2: return 17;
    case 3: return 3;
    case 4: return 45;
    default: return 0;
  }
}

// The power is forgotten only after the base class has run, and not at all when no message is
// waiting. Each use therefore needs a new Arm.
void KDACalamity::Perform() {
  if (GetMessage() == nullptr) return;
  KDMessageAction::Perform();
  mCalamityClass = nullptr;
  mPowerID = kkdNoDatabaseID;
}
