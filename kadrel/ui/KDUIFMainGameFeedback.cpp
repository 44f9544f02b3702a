// The game form's pointer feedback: the shape that says what a right click
// on the thing under the pointer would order, the unit under the pointer
// and the help text that names it.
#include "engine/ui/UIControl.h"
#include "engine/ui/UIManager.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/core/KDMousePointerServices.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTileVisibility.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/tech_tree/KDTechTreeNodeData.h"
#include "kadrel/ui/KDUICCommandUnits.h"
#include "kadrel/ui/KDUIFMGMainGroup.h"
#include "kadrel/ui/KDUIFMGStatusBox.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIHelpSource.h"
#include "kadrel/ui/KDUITOPTechGETextParser.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The help text over open ground.
constexpr int32_t kkduiGroundHelpString = 11018;

bool Hostile(const KDUnit& inTarget) {
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  return theLocal != nullptr && inTarget.mPlayer != nullptr && inTarget.mPlayer != theLocal &&
         theLocal->IsHostileToward(inTarget.mPlayer);
}

bool OwnUnit(const KDUnit& inTarget) {
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  return theLocal != nullptr && inTarget.mPlayer == theLocal;
}

bool Complete(const KDUnit& inUnit) { return inUnit.mComplexUnit != nullptr && inUnit.mComplexUnit->mIsComplete != 0; }

/// The target takes passengers of the selection.
bool CarrierAccepts(const KDUnit& inTarget) {
  return inTarget.mUnitClass != nullptr && inTarget.mUnitClass->mContainerValues.mPassengerCapacity > 0;
}

/// Enter (11) while the carrier has room, else full (38).
int32_t EnterPointer(const KDUnit& inTarget) {
  const int32_t theCapacity = inTarget.mUnitClass->mContainerValues.mPassengerCapacity;
  return inTarget.mComplexUnit->GetCargoCount() < theCapacity ? 11 : 38;
}

/// 1: an able attacker must move to reach; 3: one can attack from where it
/// stands; 2: the selection is armed but none can hurt this target; 0 none.
int32_t AttackPointer(const KDSelectedGroup& inSelection, const KDUnit& inTarget, bool inUnseen) {
  if (KDSelectionHasAbility(inSelection, 4) || (!inUnseen && inTarget.mHitPoints < 1)) return 0;
  const GE3DPoint theAim = inTarget.GetPosition();
  bool theCan = false, theArmed = false, theFar = false;
  for (uint32_t i = 0; i < inSelection.GetMemberCount() && !(theCan && theFar); ++i) {
    const KDComplexUnit* theUnit = inSelection.GetMember(i);
    if (theUnit->GetAttackDamage() <= 0.0f) continue;
    theArmed = true;
    if (!theUnit->CanDamageUnit(&inTarget)) continue;
    theCan = true;
    const float theRange = theUnit->mUnitClass != nullptr ? theUnit->mUnitClass->mBaseRange : 0.0f;
    const float theDX = theUnit->mPosition.x - theAim.x, theDY = theUnit->mPosition.y - theAim.y;
    if (theRange == 0.0f || theDX * theDX + theDY * theDY >= theRange * theRange) theFar = true;
  }
  if (theCan) return theFar ? 1 : 3;
  return theArmed ? 2 : 0;
}

/// Pointer for the patrol mode without a target: 20 where the first unit
/// can go, 25 where it cannot.
int32_t PatrolPointer(const UIPoint& inPoint, const KDComplexUnit& inFirst) {
  KDTile* theTile = nullptr;
  int32_t theColumn = 0, theRow = 0;
  KDPickUnitOrTileAtScreenPoint({inPoint.mX, inPoint.mY}, theTile, theColumn, theRow, true);
  const auto* theMap = static_cast<const KDMap*>(gWorld.mMap);
  const RTSTile* theMapTile = theMap != nullptr ? theMap->GetTile(theColumn, theRow) : nullptr;
  if (theMapTile == nullptr) return 25;
  const KDUnitClass* theClass = inFirst.mUnitClass;
  if (theClass == nullptr) return 25;
  if ((theClass->mMovementDomain & kkdmdAir) != 0) return 20;
  const int32_t theTerrain = theMapTile->GetTerrainType();
  if (theTerrain < 0 || theTerrain >= static_cast<int32_t>(theClass->mTerrainPassable.size()) ||
      theClass->mTerrainPassable[static_cast<size_t>(theTerrain)] == 0) {
    return 25;
  }
  return gContinentManager.GetRegionId(theColumn, theRow) == gContinentManager.GetUnitRegionId(&inFirst) ? 20 : 25;
}

/// The shape over a target that is not disabled.
int32_t TargetPointer(const KDSelectedGroup& inSelection, const KDComplexUnit& inFirst, const KDUnit& inTarget,
                      bool inUnseen) {
  if (inTarget.mUnitClass == nullptr || !KDCanAttackUnit(nullptr, inTarget.mUnitClass)) return 0;
  int32_t theShape = 0;
  // Heal or convert.
  if (KDSelectionHasAbility(inSelection, 3)) {
    if (!Hostile(inTarget)) {
      if (inTarget.mComplexUnit != nullptr && KDCanHealUnit(&inFirst, inTarget.mComplexUnit)) theShape = 18;
    } else if (inTarget.mComplexUnit != nullptr) {
      int32_t theResult = 0;
      for (uint32_t i = 0; i < inSelection.GetMemberCount() && theResult == 0; ++i) {
        KDComplexUnit* theUnit = inSelection.GetMember(i);
        if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mConversionRate > 0.0f &&
            theUnit->mUnitClass->CanConvert(theUnit, &inTarget)) {
          theResult = 10;
        }
      }
      theShape = theResult != 0 ? theResult : AttackPointer(inSelection, inTarget, inUnseen);
    }
  }
  // Enter an own container, or attack a hostile target.
  if (KDSelectionHasAbility(inSelection, 1)) {
    int32_t theResult = 0;
    if (OwnUnit(inTarget)) {
      if (CarrierAccepts(inTarget) && Complete(inTarget)) theResult = EnterPointer(inTarget);
    } else if (Hostile(inTarget) && inTarget.mHitPoints > 0) {
      const KDComplexUnit* theAttacker = nullptr;
      for (uint32_t i = 0; i < inSelection.GetMemberCount() && theAttacker == nullptr; ++i) {
        const KDComplexUnit* theUnit = inSelection.GetMember(i);
        if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->TestAbility(1)) theAttacker = theUnit;
      }
      if (theAttacker != nullptr && theAttacker->CanDamageUnit(&inTarget)) theResult = 1;
    }
    if (theResult != 0) theShape = theResult;
  }
  if (KDSelectionHasAbility(inSelection, 2)) {
    int32_t theResult = 0;
    if (OwnUnit(inTarget)) {
      if (CarrierAccepts(inTarget) && Complete(inTarget)) {
        theResult = EnterPointer(inTarget);
      } else if (inTarget.mUnitClass->TestAbility(6)) {
        theResult = 20;
      }
    } else if (Hostile(inTarget)) {
      theResult = AttackPointer(inSelection, inTarget, inUnseen);
      if (theResult == 1 && inUnseen) theResult = 7;
    }
    if (theResult != 0) theShape = theResult;
  }
  return theShape;
}
}  // namespace

void KDUIFMainGame::UpdateContextPointer() {
  mContextPointer = 0;
  const UIControl* theUnder = FindControlAt(mLastMouse);
  const bool theOverView = theUnder == nullptr || theUnder == mCommand || theUnder == mSelect;
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  KDComplexUnit* theFirst = theSelection != nullptr && theSelection->GetMemberCount() > 0 ? theSelection->GetMember(0) : nullptr;
  if (!theOverView || theFirst == nullptr || theFirst->mHitPoints <= 0 ||
      (theFirst->mUnitClass != nullptr && theFirst->mUnitClass->TestFlag(30)) || !IsPointInGameView(mLastMouse)) {
    KDSetMousePointer(0, 1.0f, -1);
    return;
  }
  const bool theForced = KDSelectionHasAbility(*theSelection, 1) || KDSelectionHasAbility(*theSelection, 7);
  KDUnit* theTarget =
      gUnitPicker != nullptr ? gUnitPicker->GetPickedUnit({mLastMouse.mX, mLastMouse.mY}, false, kkdUPCPSTarget, theForced) : nullptr;
  if (mPointerMode == kkdpmPatrol || theTarget == nullptr) {
    if (mPointerMode == kkdpmPatrol) {
      mContextPointer = theTarget != nullptr && theTarget->mComplexUnit != nullptr && !theTarget->mComplexUnit->IsPassableFor(false, theFirst) ? 25 : PatrolPointer(mLastMouse, *theFirst);
    } else if (mPointerMode == kkdpmGuardEscort) {
      mContextPointer = 26;
    }
  } else {
    const KDPlayer* theLocal = gWorld.GetLocalPlayer();
    const bool theUnseen = theLocal == nullptr || !KDIsUnitVisibleToPlayer(*theTarget, *theLocal, 1);
    if (theTarget->mComplexUnit != nullptr && theTarget->mComplexUnit->mIsDisabled != 0) {
      mContextPointer = 2;
    } else if (theTarget->mUnitClass != nullptr && (!theTarget->mUnitClass->TestAbility(0) || theTarget->mUnitClass->mClassID == 781)) {
      mContextPointer = TargetPointer(*theSelection, *theFirst, *theTarget, theUnseen);
    }
  }
  if (theTarget != nullptr) theTarget->Dereference();
  KDSetMousePointer(mContextPointer, 1.0f, -1);
}

void KDUIFMainGame::UpdateHoverUnit() {
  if (GetManager() == nullptr || !GetManager()->IsFormVisible(this)) {
    KDReleaseUnit(mHoverUnit);
    mHelpShown = false;
    return;
  }
  KDUnit* thePicked = nullptr;
  const UIControl* theUnder = FindControlAt(mLastMouse);
  if (theUnder == nullptr || theUnder == mCommand || theUnder == mSelect) {
    const KDSelectedGroup* theSelection = KDGetLocalSelection();
    const bool theForced = theSelection != nullptr && KDSelectionHasAbility(*theSelection, 1);
    if (gUnitPicker != nullptr) thePicked = gUnitPicker->GetPickedUnit({mLastMouse.mX, mLastMouse.mY}, false, kkdUPCPSTarget, theForced);
  }
  // A camouflaged unit names itself only to players of mutual stance 0.
  if (thePicked != nullptr && thePicked->mComplexUnit != nullptr && thePicked->mComplexUnit->mIsCamouflaged != 0 &&
      !KDPlayersHaveMutualStanceZero(gWorld.GetLocalPlayer(), static_cast<const KDPlayer*>(thePicked->mPlayer))) {
    thePicked->Dereference();
    thePicked = nullptr;
  }
  if (thePicked != mHoverUnit || mHelpPopupMoved) {
    KDReleaseUnit(mHoverUnit);
    mHoverUnit = thePicked;
    if (mHoverUnit != nullptr) mHoverUnit->Reference();
    mHelpTextDirty = true;
  }
  if (thePicked != nullptr) thePicked->Dereference();
}

void KDUIFMainGame::RebuildHelpText() {
  const UIControl* theUnder = FindControlAt(mLastMouse);
  if (std::string theText; KDReadControlHelp(theUnder, theText)) {
    mHelpShown = !theText.empty();
    mHelpText = std::move(theText);
    return;
  }
  if (const int32_t theHelp = mMainGroup->GetStatusBox().GetHelpIDOf(theUnder); theHelp > 0) {
    mHelpText = KDGetDBText(theHelp);
    mHelpShown = !mHelpText.empty();
    return;
  }
  if ((theUnder != nullptr && theUnder != mCommand && theUnder != mSelect) || mMouseHolder != 0) return;
  const KDUnit* theUnit = mHoverUnit;
  if (theUnit != nullptr && theUnit->mHitPoints > 0 && theUnit->mUnitClass != nullptr) {
    // The unit's help is its class's technology record's help string; the
    // advanced one when the preference asks for it.
    int32_t theString = 0;
    const KDPlayer* theOwner = static_cast<const KDPlayer*>(theUnit->mPlayer);
    const KDTechTreeNode* theNode = theOwner != nullptr && theOwner->mTechTree != nullptr
                                        ? theOwner->mTechTree->GetDatabaseRecord(theUnit->mUnitClass->mTechTreeID)
                                        : nullptr;
    if (theNode != nullptr && theNode->mData != nullptr) {
      const bool theAdvanced = gPreferences.GetData().mUseAdvancedHelp == 1 && theNode->mData->mAdvancedHelpStringID > 0;
      theString = theAdvanced ? theNode->mData->mAdvancedHelpStringID : theNode->mData->mHelpStringID;
    }
    if (theString >= 1) {
      // The help strings' tags name the unit, its costs and the action.
      KDUITOPTechGETextParser theParser(theUnit->mComplexUnit);
      theParser.mObjectType = theUnit->mUnitClass->mClassID;
      theParser.mPointerMode = mPointerMode;
      mHelpText = theParser.Parse(KDGetDBText(theString));
      mHelpShown = true;
    } else {
      mHelpShown = false;
    }
    return;
  }
  mHelpText = KDGetDBText(kkduiGroundHelpString);
  mHelpShown = !mHelpText.empty();
}
