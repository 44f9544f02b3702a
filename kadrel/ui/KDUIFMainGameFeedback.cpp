// The game form's pointer feedback: the shape that says what a right click
// on the thing under the pointer would order, the unit under the pointer
// and the help text that names it.
#include "engine/es/ESDebugOut.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIManager.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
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
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The help text over open ground.
constexpr int32_t kkduiGroundHelpString = 11018;
/// Classes the shape tests name: the ground attacker that fires its
/// passengers' shots, the raider, the two casters of a power at a unit.
constexpr int32_t kkduiGroundAttackerClass = 507, kkduiRaiderClass = 1385;
constexpr int32_t kkduiHunterCasterClass = 779, kkduiAirCasterClass = 1393;
constexpr int32_t kkduiHunterCasterPower = 36, kkduiAirCasterPower = 76;
/// A target the tests look at although its class has ability bit 0.
constexpr int32_t kkduiAlwaysTestedClass = 781;

bool Hostile(const KDUnit& inTarget) {
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  return theLocal != nullptr && inTarget.mPlayer != nullptr && inTarget.mPlayer != theLocal &&
         theLocal->IsHostileToward(inTarget.mPlayer);
}

bool OwnUnit(const KDUnit& inTarget) {
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  return theLocal != nullptr && inTarget.mPlayer == theLocal;
}

/// Nature (player 0) owns resources, animals and the map's neutral objects.
bool OwnedByNature(const KDUnit& inUnit) { return inUnit.mPlayer == nullptr || inUnit.mPlayer->GetNumber() == 0; }

bool Complete(const KDUnit& inUnit) { return inUnit.mComplexUnit != nullptr && inUnit.mComplexUnit->mIsComplete != 0; }

bool Attackable(const KDUnit& inTarget) {
  return inTarget.mUnitClass != nullptr && KDCanAttackUnit(nullptr, inTarget.mUnitClass);
}

/// Movement bit n of a class: 0 air, 1 land, 2 water.
bool MovesBy(const KDUnitClass& inClass, uint32_t inBit) { return (inClass.mMovementDomain >> inBit & 1u) != 0; }

bool IsAnimal(const KDUnitClass& inClass) { return inClass.mAnimalValue != 1000; }

/// Some selected unit is of class inClassID.
bool SelectionHoldsClass(const KDSelectedGroup& inSelection, int32_t inClassID) {
  if (inClassID <= 0) return false;
  for (const KDComplexUnit* theMember : inSelection.GetMembers()) {
    if (theMember->mUnitClass != nullptr && theMember->mUnitClass->mClassID == inClassID) return true;
  }
  return false;
}

/// The local player's class for a civilization-specific define; 0 none.
int32_t CivClass(int32_t inDefine) {
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  return theLocal != nullptr ? theLocal->GetCivSpecificUnitClassID(inDefine) : 0;
}

/// The target takes passengers of the selection.
bool CarrierAccepts(const KDUnit& inTarget) {
  return inTarget.mUnitClass != nullptr && inTarget.mUnitClass->mContainerValues.mPassengerCapacity > 0;
}

/// Enter (11) while the carrier has room, else full (38).
int32_t EnterPointer(const KDUnit& inTarget) {
  const int32_t theCapacity = inTarget.mUnitClass->mContainerValues.mPassengerCapacity;
  return inTarget.mComplexUnit->GetCargoCount() < theCapacity ? 11 : 38;
}

/// What gathering from the target looks like: 32 felling, 33 farming, 34
/// butchering game, 31 mining, 4 any other gathering.
int32_t GatherPointer(const KDUnit& inTarget) {
  const KDUnitClass& theClass = *inTarget.mUnitClass;
  if (theClass.mPlayerValues.mUnitType == 18) return 32;
  if (theClass.TestFlag(53) || theClass.TestFlag(55)) return 33;
  if (inTarget.mResourceType == 2 && MovesBy(theClass, 1)) return 34;
  if (inTarget.mResourceType >= 4 && inTarget.mResourceType <= 6) return 31;
  return 4;
}

/// A caster of a power aimed at units: it can act when its special energy
/// pays for the power (no power class yet: it cannot).
bool CasterCan(const KDComplexUnit& inCaster, int32_t inPower) {
  const KDCalamityClass* thePower = gCalamityManager != nullptr ? gCalamityManager->GetCalamityClass(inPower) : nullptr;
  return thePower != nullptr && inCaster.mSpecialEnergy >= thePower->GetManaCost();
}

/// 1: an able attacker must move to reach; 3: one can attack from where it
/// stands; 2: the selection is armed but none can hurt this target; 0 none.
int32_t AttackPointer(const KDSelectedGroup& inSelection, const KDUnit& inTarget, bool inUnseen) {
  if (KDSelectionHasAbility(inSelection, 4) || (!inUnseen && inTarget.mHitPoints < 1)) return 0;
  const KDUnitClass& theTargetClass = *inTarget.mUnitClass;
  const GE3DPoint theAim = inTarget.GetPosition();
  const bool theNature = OwnedByNature(inTarget);
  bool theCan = false, theArmed = false, theFar = false;
  // An able attacker: armed when it has a weapon, far when its range does
  // not cover the aim point.
  const auto Reach = [&](const KDUnit& inAttacker) {
    theCan = true;
    if (inAttacker.GetAttackDamage() > 0.0f) theArmed = true;
    const float theRange = inAttacker.mUnitClass != nullptr ? inAttacker.mUnitClass->mBaseRange : 0.0f;
    const GE3DPoint thePosition = inAttacker.GetPosition();
    const float theDX = thePosition.x - theAim.x, theDY = thePosition.y - theAim.y;
    if (theRange == 0.0f || theDX * theDX + theDY * theDY >= theRange * theRange) theFar = true;
  };
  for (uint32_t i = 0; i < inSelection.GetMemberCount() && !(theCan && theFar); ++i) {
    const KDComplexUnit* theUnit = inSelection.GetMember(i);
    const KDUnitClass* theClass = theUnit->mUnitClass;
    if (theClass == nullptr) continue;
    const bool theAttacks = theUnit->GetAttackDamage() > 0.0f;
    if (theUnit->GetCargoCount() == 0 || theClass->mClassID == kkduiGroundAttackerClass || theAttacks) {
      if (theClass->mClassID == kkduiHunterCasterClass || theClass->mClassID == kkduiAirCasterClass) {
        const bool theHunter = theClass->mClassID == kkduiHunterCasterClass;
        const bool theGround = theHunter ? !MovesBy(theTargetClass, 0) && !MovesBy(theTargetClass, 2) : !MovesBy(theTargetClass, 0);
        if (theGround && (!theNature || IsAnimal(theTargetClass))) {
          theCan = CasterCan(*theUnit, theHunter ? kkduiHunterCasterPower : kkduiAirCasterPower);
        }
      } else {
        const bool thePossible = (theAttacks && theUnit->CanDamageUnit(&inTarget)) ||
                                 theClass->mClassID == kkduiRaiderClass || theClass->mClassID == kkduiGroundAttackerClass;
        const bool theCounts = !theNature || (inTarget.mResourceType != 3 && theClass->mKind != 22);
        if (!thePossible || !theCounts) {
          theCan = false;
        } else if (theClass->mClassID == kkduiRaiderClass) {
          theCan = !MovesBy(theTargetClass, 0) && !MovesBy(theTargetClass, 2) && !(theNature && !IsAnimal(theTargetClass));
          if (MovesBy(theTargetClass, 0) || MovesBy(theTargetClass, 2)) theArmed = true;
        } else {
          theCan = theClass->mClassID != kkduiGroundAttackerClass || theUnit->GetCargoCount() > 0;
        }
      }
      if (theCan) Reach(*theUnit);
      continue;
    }
    // A carrier without a weapon of its own: its passengers shoot from it.
    const bool theFiringPlatform = KDUnitClassIsBuildingInState1(const_cast<KDUnitClass*>(theClass)) ||
                                   (theClass->mKind == 21 && theClass->mTargetValues.mBuildingState == 2);
    if (!theFiringPlatform && !theClass->TestFlag(42)) continue;
    for (const KDComplexUnit* thePassenger : theUnit->mPassengers) {
      if (thePassenger == nullptr || thePassenger->mUnitClass == nullptr) continue;
      if (!theFiringPlatform && !thePassenger->mUnitClass->TestFlag(23)) continue;
      if (thePassenger->CanDamageUnit(&inTarget)) Reach(*thePassenger);
    }
  }
  if (theCan) return theFar ? 1 : 3;
  return theArmed ? 2 : 0;
}

/// Buildings and siege engines that fight: 1 when one of them reaches the
/// enemy, 41 when they must close in, 2 while unfinished against an armed
/// enemy.
int32_t FortificationPointer(const KDSelectedGroup& inSelection, KDUnit& inTarget) {
  bool theArmed = false, theComplete = false, theEligible = false, theInReach = false;
  for (KDComplexUnit* theUnit : inSelection.GetMembers()) {
    const KDUnitClass* theClass = theUnit->mUnitClass;
    if (theClass == nullptr || !theClass->TestAbility(5) || theUnit->GetAttackDamage() <= 0.0f) continue;
    theArmed = inTarget.GetAttackDamage() > 0.0f;
    if (theUnit->mIsComplete != 0) theComplete = true;
    theEligible = true;
    if (theClass->mTargetValues.mMelee == 0) continue;
    // A close-combat engine strikes only at what it can reach: fliers for
    // the anti-air type, anything not nature's or fastened to another unit
    // for the others.
    if (theClass->mPlayerValues.mUnitType == 60) {
      theEligible = inTarget.mUnitClass != nullptr && MovesBy(*inTarget.mUnitClass, 0) && !OwnedByNature(inTarget);
    } else {
      theEligible = !OwnedByNature(inTarget) || (inTarget.mComplexUnit != nullptr && inTarget.mComplexUnit->mAttachedTo != nullptr);
    }
    if (theEligible) theInReach = &inTarget == theUnit || theUnit->IsInAttackRange(&inTarget, false);
  }
  if (!theEligible || !Hostile(inTarget) || KDSelectionHasAbility(inSelection, 0) || KDSelectionHasAbility(inSelection, 4)) {
    return 0;
  }
  if (theComplete) return theInReach ? 1 : 41;
  return theArmed ? 2 : 0;
}

/// Healers and converters: 18 heal, 11 enter, 10 convert, 16 convert with
/// a report, else the attack shape.
int32_t HealOrConvertPointer(const KDSelectedGroup& inSelection, const KDComplexUnit& inFirst, const KDUnit& inTarget,
                             bool inUnseen) {
  if (!Attackable(inTarget)) return 0;
  if (!Hostile(inTarget)) {
    int32_t theShape = 0;
    if (inTarget.mComplexUnit != nullptr && KDCanHealUnit(&inFirst, inTarget.mComplexUnit)) theShape = 18;
    if (OwnUnit(inTarget) && CarrierAccepts(inTarget) && Complete(inTarget)) theShape = 11;
    return theShape;
  }
  if (inTarget.mComplexUnit == nullptr) return 0;
  for (KDComplexUnit* theUnit : inSelection.GetMembers()) {
    KDUnitClass* theClass = theUnit->mUnitClass;
    if (theClass == nullptr) continue;
    uint8_t theReport = 0;
    const bool theConverts = theClass->CanConvert(theUnit, &inTarget, &theReport);
    if (theConverts && theClass->mConversionRate > 0.0f) return 10;
    if (theReport != 0) return 16;
  }
  return AttackPointer(inSelection, inTarget, inUnseen);
}

/// Naval citizens over what they can gather.
int32_t NavalGatherPointer(const KDSelectedGroup& inSelection, const KDUnit& inTarget) {
  if (!Attackable(inTarget)) return 0;
  const KDComplexUnit* theGatherer = inSelection.FindMemberWithAbility(7);
  if (theGatherer == nullptr || !theGatherer->CanGatherFrom(inTarget, inTarget.mTileX, inTarget.mTileY, false, false)) return 0;
  return GatherPointer(inTarget);
}

/// An own target that citizens would repair: 5 when they can, 0 when they
/// cannot; -1 when the target is no such target.
int32_t RepairPointer(const KDSelectedGroup& inSelection, const KDUnit& inTarget, bool inUnseen) {
  KDUnitClass* theClass = inTarget.mUnitClass;
  const bool theCandidate = theClass->TestAbility(5) || theClass->mClassID == 67 || theClass->mClassID == kkduiGroundAttackerClass ||
                            KDUnitClassIsBuildingInState1(theClass) || theClass->IsBuilding() ||
                            theClass->mTargetValues.mMelee != 0;
  if (!theCandidate) return -1;
  if (!inUnseen && !(inTarget.mHitPoints > 0 && inTarget.mHitPoints < inTarget.GetMaxHitPoints())) return -1;
  // The classes that may raise a building may mend it.
  const KDPlayer* theOwner = static_cast<const KDPlayer*>(inTarget.mPlayer);
  const KDTechTreeNode* theNode =
      theOwner != nullptr && theOwner->mTechTree != nullptr ? theOwner->mTechTree->GetDatabaseRecord(theClass->mTechTreeID) : nullptr;
  if (theNode == nullptr || theNode->mData == nullptr) return 0;
  bool thePossible = theClass->mKind == 25 && KDSelectionHasAbility(inSelection, 1);
  for (uint32_t i = 0; i < theNode->mData->GetListCount() && !thePossible; ++i) {
    thePossible = SelectionHoldsClass(inSelection, theNode->mData->GetListValue(i));
  }
  return thePossible ? 5 : 0;
}

/// Land citizens: gather, repair, enter, or strike an enemy they can hurt.
int32_t CitizenPointer(const KDSelectedGroup& inSelection, const KDUnit& inTarget, bool inUnseen) {
  if (!Attackable(inTarget)) return 0;
  const KDComplexUnit* theGatherer = inSelection.FindMemberWithAbility(1);
  if (!KDFindMiningBuildingOnUnitTile(inTarget) && theGatherer != nullptr &&
      theGatherer->CanGatherFrom(inTarget, inTarget.mTileX, inTarget.mTileY, false, false)) {
    return GatherPointer(inTarget);
  }
  if (OwnUnit(inTarget)) {
    if (const int32_t theRepair = RepairPointer(inSelection, inTarget, inUnseen); theRepair >= 0) return theRepair;
    if (!CarrierAccepts(inTarget) || !Complete(inTarget)) return 0;
    const int32_t theKind = inTarget.mUnitClass->mKind;
    const bool theHoldsCitizen = SelectionHoldsClass(inSelection, CivClass(0));
    // A fortress or siege tower being mended takes its repairers in.
    if ((theKind == 29 || theKind == 30) && inTarget.mHitPoints != inTarget.GetMaxHitPoints()) return theHoldsCitizen ? 5 : 0;
    if (inTarget.mUnitClass->mClassID == CivClass(28) && !theHoldsCitizen) return 0;
    return EnterPointer(inTarget);
  }
  if (Hostile(inTarget) && inTarget.mHitPoints > 0) {
    const KDComplexUnit* theStriker = inSelection.FindMemberWithAbility(1);
    return theStriker != nullptr && theStriker->CanDamageUnit(&inTarget) ? 1 : 0;
  }
  return 0;
}

/// Soldiers: enter an own carrier, follow an own patrol point, or the
/// attack shape (7 for a target out of sight).
int32_t SoldierPointer(const KDSelectedGroup& inSelection, const KDComplexUnit& inFirst, const KDUnit& inTarget,
                       bool inUnseen) {
  if (!Attackable(inTarget)) return 0;
  if (OwnUnit(inTarget)) {
    if (CarrierAccepts(inTarget) && Complete(inTarget) && inTarget.mUnitClass->mClassID != CivClass(28) &&
        !inFirst.IsUnderWaterSurface()) {
      return EnterPointer(inTarget);
    }
    return inTarget.mUnitClass->TestAbility(6) ? 20 : 0;
  }
  if (!Hostile(inTarget)) return 0;
  const int32_t theShape = AttackPointer(inSelection, inTarget, inUnseen);
  if (theShape == 1 && inUnseen && (KDSelectionHasAbility(inSelection, 16) || IsAnimal(*inTarget.mUnitClass))) return 7;
  return theShape;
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
int32_t TargetPointer(const KDSelectedGroup& inSelection, KDComplexUnit& inFirst, KDUnit& inTarget, bool inUnseen) {
  int32_t theShape = 0;
  const auto Take = [&theShape](int32_t inShape) {
    if (inShape != 0) theShape = inShape;
  };
  if (KDSelectionHasAbility(inSelection, 5)) Take(FortificationPointer(inSelection, inTarget));
  const KDUnitClass* theFirstClass = inFirst.mUnitClass;
  if (KDSelectionHasAbility(inSelection, 3) ||
      (theFirstClass != nullptr && (theFirstClass->TestFlag(28) || theFirstClass->mConversionRate != 0.0f))) {
    Take(HealOrConvertPointer(inSelection, inFirst, inTarget, inUnseen));
  }
  if (KDSelectionHasAbility(inSelection, 7)) Take(NavalGatherPointer(inSelection, inTarget));
  if (KDSelectionHasAbility(inSelection, 1)) Take(CitizenPointer(inSelection, inTarget, inUnseen));
  if (KDSelectionHasAbility(inSelection, 2) && theShape != 41) {
    const int32_t theSoldier = SoldierPointer(inSelection, inFirst, inTarget, inUnseen);
    Take(theSoldier);
    // Nature's casters over a grown plant of their own side.
    if (theSoldier == 0 && theFirstClass != nullptr && theFirstClass->TestFlag(35) && inTarget.mPlayer == inFirst.mPlayer &&
        inSelection.CountMembersInUnitSet(193) == inSelection.GetMemberCount() && &inTarget != &inFirst &&
        inTarget.mHitPoints > 0 && gUnitSetManager.UnitSetContainsClass(inTarget.mUnitClass->mClassID, 209)) {
      theShape = 1;
    }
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
  if (mContextPointer != mLoggedContextPointer) {
    ESDebugOut("KDUIFMainGame: pointer shape %d (was %d)\n", mContextPointer, mLoggedContextPointer);
    mLoggedContextPointer = mContextPointer;
  }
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
