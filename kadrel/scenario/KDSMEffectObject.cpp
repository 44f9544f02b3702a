// Object effects: units made, frozen, killed, commanded, renamed, turned,
// converted and replaced, their attributes and upgrade options set, and
// scenario animations started. Run by the executor on the simulation thread
// under the world write lock; every draw uses the synchronized generator.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "engine/es/ESDebugOut.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMAnimationManager.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGatePlacement.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/units/KDUGExplore.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitConversion.h"
#include "kadrel/units/KDUnitCreation.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/units/KDWallSegments.h"
#include "kadrel/world/KDWorld.h"

namespace {

// These values are matched against mObjectSubtype in RunObjectEffect, so they are data, not just
// labels: renumbering an entry would send existing effects to another method. A value outside 0 to
// 16 falls to the default case and does nothing.
enum ObObjectSubtype : int32_t {
  kObCreate = 0,
  kObFreeze = 1,
  kObUnfreeze = 2,
  kObKill = 3,
  kObRemove = 4,
  kObOrderToObject = 5,
  kObOrderToArea = 6,
  kObCommand = 7,
  kObUnitAttribute = 8,
  kObChangeOwner = 9,
  kObTypeName = 10,
  kObFaceDirection = 11,
  kObTypeAttribute = 12,
  kObUnitName = 13,
  kObReplace = 14,
  kObAnimation = 15,
  kObUpgradeOption = 16,
};

// Read from mCommand by CommandObjectUnits. Codes 5 to 10 are one run of stances, of which only
// the ends are named, so a new command must not take a number between them. The upgrade option
// effect also reads mCommand, but as an option number, and this list does not apply there.
enum ObCommand : int32_t {
  kObExplore = 0,
  kObStop = 1,
  kObOpenGate = 2,
  kObCloseGate = 3,
  kObPatrolTown = 4,
  kObFirstStance = 5,
  kObLastStance = 10,
  kObPack = 11,
  kObUnpack = 12,
};

/// Unit-type ids the class table holds.
constexpr int32_t kObLastClassID = 2048;
/// Attribute codes above this belong to a player's copy of a type.
constexpr int32_t kObLastUnitAttribute = 22;
/// The attribute filter that keeps made buildings unbuilt: attribute 3 in
/// [1, 1].
constexpr int32_t kObBuiltAttribute = 3;
// Compared with mKind, while the wall constant after it is a flag index for TestFlag. The two
// tests are independent, so a gate type may carry the wall flag too; ObMakeUnit therefore tests
// for the gate kind first.
constexpr int32_t kObGateKind = 25;
constexpr uint32_t kObWallFlag = 26;
constexpr int32_t kObFlyingKind = 3;
constexpr int32_t kObIdleAction = 5000;
// The stop command gives this action to units of the flying kind and kObIdleAction to the others.
constexpr int32_t kObFlyingIdleAction = 1008;
constexpr int32_t kObMoveAction = 8000;
constexpr int32_t kObGateOpening = 15002;
constexpr int32_t kObGateClosing = 15003;
/// Type flag bit 21: units of such types change owner after the others.
constexpr uint32_t kObLateConversionFlag = 21;
// A state bit that the stop command clears after it has set the idle action.
constexpr uint32_t kObStopClearedBit = 11;
constexpr uint32_t kObNameShownBit = 19;
constexpr uint32_t kObNameReplacesBit = 24;
// Passed to ChooseOption to undo the present choice before another is made, so it must not
// coincide with a real option number.
constexpr int32_t kObUnsetOption = 100000;
// Serves both as the factor from degrees to radians and as the tolerance below which a turn is
// skipped.
constexpr float kObOneDegree = 0.017453292f;
constexpr int32_t kObReplacementKind = 1;
/// Effect events restarted after a turn.
constexpr int32_t kObTurnEvents[] = {6, 122, 29};

/// Clears the switch that lets unit events start their descriptor effects,
/// and sets it again on every way out.
class ObUnitEventEffectsOff {
 public:
  // The guard takes the switch to be on outside its scope: the destructor sets it to true rather
  // than to an earlier value. Use one guard per effect, declared before the first unit is touched,
  // and do not nest them.
  ObUnitEventEffectsOff() { gUnitEventEffects = false; }
  ~ObUnitEventEffectsOff() { gUnitEventEffects = true; }
  ObUnitEventEffectsOff(const ObUnitEventEffectsOff&) = delete;
  ObUnitEventEffectsOff& operator=(const ObUnitEventEffectsOff&) = delete;
};

// The static cast holds only as long as the units the world returns under these ids are KDUnit
// objects. The result may be null, and a unit with no hit points left is still returned.
KDUnit* ObFindUnit(uint32_t inID) { return static_cast<KDUnit*>(gWorld.FindUnit(inID)); }

// Stricter than ObFindUnit: a unit that is still in the world with 0 hit points counts as gone.
// Effects use this where a dying unit must not be touched again.
KDUnit* ObLiveUnit(uint32_t inID) {
  KDUnit* const theUnit = ObFindUnit(inID);
  return theUnit != nullptr && theUnit->mHitPoints > 0 ? theUnit : nullptr;
}

// Null has three causes here: the id is unknown, the unit has no hit points, or it is a plain unit
// without a complex part. Callers skip the unit in each case.
KDComplexUnit* ObLiveComplexUnit(uint32_t inID) {
  KDUnit* const theUnit = ObLiveUnit(inID);
  return theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
}

/// A player in the world's slots, or null.
KDPlayer* ObPlayerAt(int32_t inNumber) {
  // The sign is tested before the cast to unsigned; without that, -1 would become a huge slot
  // number.
  if (inNumber < 0 || inNumber >= static_cast<int32_t>(KDPlayer::kPlayerSlots)) return nullptr;
  return gWorld.GetKDPlayer(static_cast<uint32_t>(inNumber));
}

// The range test comes before the table lookup because ids may come straight from effect data or
// from PickUnitClass. Callers must still test for null.
KDUnitClass* ObClassOf(int32_t inID) {
  if (inID < 0 || inID > kObLastClassID) return nullptr;
  return KDGetUnitClass(inID);
}

bool ObIsBuildingClass(KDUnitClass* inClass) { return inClass != nullptr && inClass->IsBuilding(); }

/// The units are collected when the list is not explicit and is either
/// recomputed on every use or still empty.
void ObCollectUnlessKept(KDSMObject& ioObject) {
  // An explicit list is kept as it stands. Otherwise a list collected once is reused until it is
  // empty, unless mRecompute asks for a new search. Freeze and kill go through here; the other
  // effects call CollectUnits directly.
  if (ioObject.mExplicit == 0 && (ioObject.mRecompute != 0 || ioObject.mUnitIds.empty())) {
    ioObject.CollectUnits(false, true);
  }
}

// Both steps belong together: SetAction stores the action and the type's DispatchAction then acts
// on it. A unit without a type only gets the stored action.
void ObSetActionAndDispatch(KDComplexUnit& ioUnit, int32_t inAction) {
  ioUnit.SetAction(inAction);
  if (ioUnit.mUnitClass != nullptr) ioUnit.mUnitClass->DispatchAction(&ioUnit);
}

/// Turns a unit to the heading at once, where it stands.
void ObSetHeading(KDUnit& ioUnit, float inHeading) {
  KDComplexUnit* const theComplex = ioUnit.mComplexUnit;
  // A plain unit has no transformation to rebuild, so its yaw is the whole of its heading.
  if (theComplex == nullptr) {
    ioUnit.mYaw = inHeading;
    return;
  }
  const GE3DPoint thePosition = theComplex->GetPosition();
  UMMatrix theTransformation = UMMatrixRotationZ(inHeading);
  // The rotation matrix carries no position of its own. Row 3 holds the translation, and without
  // these three lines the unit would jump to the world's origin.
  theTransformation(3, 0) = thePosition.x;
  theTransformation(3, 1) = thePosition.y;
  theTransformation(3, 2) = thePosition.z;
  theComplex->SetTransformation(theTransformation, true);
  theComplex->SetOrientation({inHeading, 0.0f, 0.0f}, false);
  // The appearance orientation is kept apart from the real one. Copying it makes both agree at
  // once, so no difference is left between them after the turn.
  theComplex->mAppearanceOrientation = theComplex->mOrientation;
}

}  // namespace

// Gives the heading of a building from the vector between its tile and the map's centre, so that
// it depends on the position alone and needs no random draw. On a map of 100 at tile (80, 90) the
// vector is (-30, -40) with length 50, and the arc tangent gets 0.6 and -0.8.
float KDSMBuildingHeading(int32_t inMapSize, int32_t inX, int32_t inY) {
  const float theX = static_cast<float>(inMapSize / 2 - inX);
  const float theY = static_cast<float>(inMapSize / 2 - inY);
  const float theLength = std::sqrt(theX * theX + theY * theY);
  // On the centre tile there is no direction to face.
  if (!(theLength > 0.0f)) return 0.0f;
  return UMArcTan2(-(theX / theLength), theY / theLength);
}

// Picks the method by subtype. Kill and remove, freeze and unfreeze, and the two naming effects
// share a method and differ in a flag. The two attribute subtypes share one without a flag,
// because SetObjectAttribute decides by the attribute code whether a unit or a type is changed.
void KDSMEffect::RunObjectEffect(KDScenarioManager& ioManager) const {
  switch (mObjectSubtype) {
    case kObCreate: CreateObjectUnits(ioManager); break;
    case kObFreeze: FreezeObjectUnits(ioManager, true); break;
    case kObUnfreeze: FreezeObjectUnits(ioManager, false); break;
    case kObKill: KillObjectUnits(ioManager, true); break;
    case kObRemove: KillObjectUnits(ioManager, false); break;
    case kObOrderToObject: OrderObjectToObject(ioManager); break;
    case kObOrderToArea: OrderObjectToArea(ioManager); break;
    case kObCommand: CommandObjectUnits(ioManager); break;
    case kObUnitAttribute:
    case kObTypeAttribute: SetObjectAttribute(ioManager); break;
    case kObChangeOwner: ChangeObjectOwner(ioManager); break;
    case kObTypeName: SetObjectNames(ioManager, false); break;
    case kObUnitName: SetObjectNames(ioManager, true); break;
    case kObFaceDirection: TurnObjectUnits(ioManager); break;
    case kObReplace: ReplaceObjectUnits(ioManager); break;
    case kObAnimation:
      // Animations need both a known object and a manager; if either is absent the effect does
      // nothing.
      if (KDSMObject* theObject = ioManager.GetObject(mObject); theObject != nullptr && ioManager.mAnimationManager) {
        ioManager.mAnimationManager->Start(*theObject, mMediaName, mAnimationEntries);
      }
      break;
    case kObUpgradeOption: SetObjectUpgradeOption(ioManager); break;
    default: break;
  }
}

namespace {

/// Makes one unit of the class for the owner at the tile.
KDUnit* ObMakeUnit(KDPlayer& ioOwner, KDUnitClass& ioClass, int32_t inX, int32_t inY, bool inUnbuilt) {
  const U2DPoint theTile{inX, inY};
  // A gate aimed at a standing wall is set into that wall. Only the first unit in the tile's list
  // is looked at; if it is no wall, the gate goes on to the ordinary creation at the end.
  if (ioClass.mKind == kObGateKind) {
    const RTSTile* const theMapTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inX, inY) : nullptr;
    const RTSTUnitList* const theList = theMapTile != nullptr ? theMapTile->GetUnitList() : nullptr;
    const RTSUnit* const theFirst = theList != nullptr ? theList->mUnit : nullptr;
    const auto* const theStanding = dynamic_cast<const KDUnit*>(theFirst);
    if (theStanding != nullptr && theStanding->mUnitClass != nullptr && theStanding->mUnitClass->TestFlag(kObWallFlag)) {
      int32_t theOrientation = 0;
      // The gate takes its orientation from the wall under it, so without one found nothing is
      // placed.
      if (!KDFindWallAtTile(theTile, theOrientation)) return nullptr;
      KDResetWallSegments(ioOwner.GetNumber(), theStanding->mUnitClass->mClassID);
      KDPlaceGate(theTile, ioOwner.GetNumber(), ioClass.mTechTreeID, theOrientation);
      // The gate's parts join the world with the queued units.
      return nullptr;
    }
  }
  if (ioClass.TestFlag(kObWallFlag) && ioClass.mKind != kObGateKind) {
    // Wall types are built by the segment builder, with the same point as start and end so that
    // the run covers a single tile. Only the first piece is returned, and it stands for the run in
    // the caller's list.
    std::vector<KDUnit*> thePieces;
    const GE2DPoint thePoint{static_cast<float>(inX), static_cast<float>(inY)};
    KDBuildWallSegments(thePoint, thePoint, &ioClass, &ioOwner, false, 0, false, inUnbuilt, thePieces);
    if (thePieces.empty() || thePieces.front() == nullptr) return nullptr;
    KDUnit* const thePiece = thePieces.front();
    // A finished wall gets full hit points and the completed state here; an unbuilt one is left as
    // the builder made it.
    if (!inUnbuilt && thePiece->mComplexUnit != nullptr) {
      thePiece->SetHitPoints(thePiece->GetMaxHitPoints(), true);
      thePiece->mComplexUnit->SetConstructionComplete(true, false, true);
    }
    return thePiece;
  }
  const bool theBuilding = ObIsBuildingClass(&ioClass);
  // An unbuilt building leaves early, so the steps that complete construction and fill the hit
  // points are not reached.
  if (theBuilding && inUnbuilt) return KDCreateUnitForPlayer(ioOwner, ioClass, inX, inY, 0.0f);
  KDUnit* const theUnit = ioClass.CreateUnitAtTile(&ioOwner, inX, inY, 0.0f);
  if (theUnit == nullptr) return nullptr;
  if (theBuilding && theUnit->mComplexUnit != nullptr) {
    theUnit->mComplexUnit->SetConstructionComplete(true, true, true);
    theUnit->SetHitPoints(theUnit->GetMaxHitPoints(), true);
  }
  // The owner and the world hold the unit now.
  theUnit->Dereference();
  return theUnit;
}

}  // namespace

void KDSMEffect::CreateObjectUnits(KDScenarioManager& ioManager) const {
  KDSMObject* const theObject = ioManager.GetObject(mObject);
  if (theObject == nullptr) return;
  const ObUnitEventEffectsOff theSwitch;
  // In template mode the object's list serves as a pattern: one copy is made for each listed unit.
  // An object that is not explicit and not recomputed enters this mode on its second run, since
  // the first run stored the ids it made. Otherwise count, owner and type are drawn from the
  // object's settings.
  const bool theTemplateMode =
      theObject->mExplicit != 0 || (!theObject->mUnitIds.empty() && theObject->mRecompute == 0);
  // A copy of the ids, so the pattern stays the same while units join the world.
  const std::vector<uint32_t> theTemplates = theObject->mUnitIds;
  int32_t theCount = static_cast<int32_t>(theTemplates.size());
  if (!theTemplateMode) {
    const int32_t theMinimum = theObject->GetMinimumCount();
    const int32_t theMaximum = theObject->GetMaximumCount();
    // The bounds are put in order first, so a minimum of 5 with a maximum of 2 draws between 2 and
    // 5. The draw is made only outside template mode, and changing when it happens would shift
    // later draws of the synchronized generator.
    theCount = KDSynchronizedRandomInt(std::min(theMinimum, theMaximum), std::max(theMinimum, theMaximum));
  }
  const bool theUnbuilt = theObject->mExplicit == 0 && theObject->mAttributeMode != KDSMObject::kOff &&
                          theObject->mAttribute == kObBuiltAttribute && theObject->mAttributeMinimum == 1 &&
                          theObject->mAttributeMaximum == 1;
  const int32_t theMapSize = gWorld.mMap != nullptr ? gWorld.mMap->GetWidth() : 0;
  std::vector<uint32_t> theMade;
  // The count is per owner, since each round makes a unit for every resolved owner: a count of 3
  // with two owners gives up to 6 units. A failed placement is not tried again, so fewer may
  // appear.
  for (int32_t k = 0; k < theCount; ++k) {
    std::vector<int32_t> theOwners;
    if (theTemplateMode) {
      // The owner comes from the first template that still exists, whichever template is being
      // copied. The search ends there even if that unit has no owner, and the round is then
      // skipped.
      for (const uint32_t theID : theTemplates) {
        KDUnit* const theUnit = ObFindUnit(theID);
        if (theUnit == nullptr) continue;
        if (KDPlayer* const theOwner = theUnit->GetOwner()) theOwners.push_back(static_cast<int32_t>(theOwner->GetNumber()));
        break;
      }
      if (theOwners.empty()) continue;
    } else {
      // Resolved again in every round, so a selector with a variable result may name other owners
      // for the next unit.
      ioManager.ResolvePlayerSelector(theObject->mOwnerSelector, theOwners, true);
    }
    // Turns the owners into their complement among the world's players. With four players and
    // owners 1 and 3, the units go to 0 and 2. This applies in template mode as well.
    if (theObject->mInvertOwners != 0) {
      std::vector<int32_t> theOthers;
      for (int32_t p = 0; p < static_cast<int32_t>(gWorld.mNumberOfPlayers); ++p) {
        if (std::find(theOwners.begin(), theOwners.end(), p) == theOwners.end()) theOthers.push_back(p);
      }
      theOwners = std::move(theOthers);
    }
    for (const int32_t theOwnerNumber : theOwners) {
      KDPlayer* const theOwner = ObPlayerAt(theOwnerNumber);
      if (theOwner == nullptr) continue;
      KDUnitClass* theClass = nullptr;
      if (theTemplateMode) {
        // Unlike the owner search, the type needs a living template: copy k is left out once unit
        // k has no hit points.
        KDUnit* const theTemplate = ObLiveUnit(theTemplates[static_cast<size_t>(k)]);
        theClass = theTemplate != nullptr ? theTemplate->mUnitClass : nullptr;
      } else {
        // The type is picked for each unit separately, so one run can mix types when the object
        // allows several.
        theClass = ObClassOf(theObject->PickUnitClass());
      }
      if (theClass == nullptr) continue;
      float thePoint[2] = {0.0f, 0.0f};
      // The search depends on the type, so the type must be known first. Without a free place this
      // unit is dropped and the loop goes on.
      if (!theObject->FindPlacementTile(theClass->mClassID, thePoint, true)) continue;
      // The cast cuts the fraction off: 12.7 becomes tile 12.
      const auto theX = static_cast<int32_t>(thePoint[0]);
      const auto theY = static_cast<int32_t>(thePoint[1]);
      KDUnit* const theUnit = ObMakeUnit(*theOwner, *theClass, theX, theY, theUnbuilt);
      // A null result also covers a gate set into a wall. Such a gate gets no heading or attribute
      // here, and its id is not added to the object's list.
      if (theUnit == nullptr) continue;
      if (ObIsBuildingClass(theClass) && theMapSize > 0) {
        ObSetHeading(*theUnit, KDSMBuildingHeading(theMapSize, theX, theY));
      }
      // The owner takes the unit in now (it gets its id), and the world
      // inserts it.
      theOwner->Update(false, true);
      gWorld.FlushQueuedUnits();
      // The object's attribute setting is applied to the new unit so that it fits the object's own
      // filter. It runs after the unit has joined its owner and the world.
      if (theObject->mAttributeMode != KDSMObject::kOff) {
        KDSMObject::ApplyUnitAttribute(theObject->mAttribute, theObject->mAttributeAsPercent != 0, theUnit,
                                       theObject->mAttributeMinimum, theObject->mAttributeMaximum,
                                       theObject->mAttributeMode == KDSMObject::kMustNotHold, 2);
      }
      // The id is read only now because the unit receives it in the owner's update above.
      if (!theTemplateMode) theMade.push_back(theUnit->mUnitID);
    }
  }
  // Stores the new units so that later effects on this object can reach them. When nothing was
  // made the old list stays, and in template mode the pattern is never overwritten.
  if (!theTemplateMode && !theMade.empty()) theObject->SetUnitIds(theMade);
}

// Affects living units other than buildings. A unit held by a running animation is not frozen or
// unfrozen directly, since the animation restores a remembered state when it ends.
void KDSMEffect::FreezeObjectUnits(KDScenarioManager& ioManager, bool inFreeze) const {
  KDSMObject* const theObject = ioManager.GetObject(mObject);
  if (theObject == nullptr) return;
  ObCollectUnlessKept(*theObject);
  KDSMAnimationManager* const theAnimations = ioManager.mAnimationManager.get();
  for (const uint32_t theID : std::vector<uint32_t>(theObject->mUnitIds)) {
    KDComplexUnit* const theUnit = ObLiveComplexUnit(theID);
    if (theUnit == nullptr || ObIsBuildingClass(theUnit->mUnitClass)) continue;
    if (theAnimations != nullptr && theAnimations->IsAnimating(theID)) {
      // The animation holds the unit; the state it leaves the unit in when
      // it lets go is what the freeze changes.
      theAnimations->mUnits[theID].mDisabledBefore = inFreeze ? 1 : 0;
      continue;
    }
    if (inFreeze) {
      theUnit->Freeze();
    } else {
      theUnit->Unfreeze();
    }
  }
}

void KDSMEffect::KillObjectUnits(KDScenarioManager& ioManager, bool inKill) const {
  KDSMObject* const theObject = ioManager.GetObject(mObject);
  if (theObject == nullptr) return;
  ObCollectUnlessKept(*theObject);
  // The loop runs over a copy of the ids, so a change to the object's list during a kill cannot
  // disturb it. Each id is looked up afresh, which leaves out units that lost their hit points
  // earlier in the same loop.
  for (const uint32_t theID : std::vector<uint32_t>(theObject->mUnitIds)) {
    KDUnit* const theUnit = ObLiveUnit(theID);
    if (theUnit == nullptr) continue;
    // The script's log: which units the effect took, to follow a scenario.
    ESDebugOut("KDScenarioManager: unit %u of object \"%s\" %s\n", theID, theObject->mName.ToUTF8().c_str(),
               inKill ? "dies" : "is removed");
    // The first two arguments are opposites: one selects a death, the other a plain removal. No
    // killer is named in either case.
    theUnit->Kill(inKill, !inKill, false, false, nullptr);
    // A unit the map does not list is not taken off by the map's upkeep.
    if (!theUnit->HasWorldLink()) {
      if (KDPlayer* const theOwner = theUnit->GetOwner()) theOwner->ScheduleUnitRemoval(theUnit, false);
    }
  }
}

void KDSMEffect::CommandObjectUnits(KDScenarioManager& ioManager) const {
  KDSMObject* const theObject = ioManager.GetObject(mObject);
  if (theObject == nullptr) return;
  theObject->CollectUnits(false, true);
  // Packing is ordered for the whole group in one call, so it is handled before the loop over
  // single units. Only living units whose type has a packed counterpart take part.
  if (mCommand == kObPack || mCommand == kObUnpack) {
    std::vector<KDComplexUnit*> thePackers;
    for (const uint32_t theID : theObject->mUnitIds) {
      KDComplexUnit* const theUnit = ObLiveComplexUnit(theID);
      if (theUnit != nullptr && theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mPackedClass.Get() != nullptr) {
        thePackers.push_back(theUnit);
      }
    }
    // Without a unit that can pack there is no type to hand over.
    if (!thePackers.empty()) {
      // The type handed over is that of the first packer, even when the group holds several types.
      KDPackUnpackUnits(thePackers, thePackers.front()->mUnitClass->mClassID, mCommand == kObPack);
    }
    return;
  }
  for (const uint32_t theID : std::vector<uint32_t>(theObject->mUnitIds)) {
    KDComplexUnit* const theUnit = ObLiveComplexUnit(theID);
    if (theUnit == nullptr) continue;
    KDPlayer* const theOwner = theUnit->GetOwner();
    switch (mCommand) {
      case kObExplore: {
        if (theOwner == nullptr) break;
        // Each unit gets a group of its own, so units explore independently. The owner takes the
        // group before the local reference is dropped; the other order could destroy the group
        // while it is still needed below.
        auto* const theGroup = new KDActiveGroup(theOwner);
        theOwner->AddNewGroup(theGroup);
        theGroup->Dereference();
        theGroup->AddMember(theUnit);
        theGroup->SetGoal(std::make_unique<KDUGExplore>(uint8_t{1}), false);
        theGroup->SetOrderAction(kkdgoaFindUnexploredArea);
        theGroup->AssignOrder();
        break;
      }
      case kObStop:
        // The followed unit and the goals are cleared before the idle action is set, so that
        // nothing is left to set the unit moving again.
        theUnit->SetFollowedUnit(nullptr);
        theUnit->ClearGoals(0);
        ObSetActionAndDispatch(*theUnit, theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mKind == kObFlyingKind
                                           ? kObFlyingIdleAction
                                           : kObIdleAction);
        theUnit->SetStateBit(kObStopClearedBit, false);
        break;
      case kObOpenGate:
      case kObCloseGate: {
        // The command may reach a mixed group; units whose type is not a gate are skipped.
        if (dynamic_cast<KDUCGate*>(theUnit->mUnitClass) == nullptr) break;
        const int32_t theAction = mCommand == kObOpenGate ? kObGateOpening : kObGateClosing;
        ObSetActionAndDispatch(*theUnit, theAction);
        // The side parts are units of their own and get the same action as the centre, or the gate
        // would be open in one part and closed in another. A part that is not there is passed
        // over.
        for (const int32_t thePart : {1, 3}) {
          if (KDComplexUnit* const theSide = KDUCGate::GetPart(theUnit, thePart)) ObSetActionAndDispatch(*theSide, theAction);
        }
        break;
      }
      case kObPatrolTown: {
        // The route is the outline of the unit's own town. A unit without a town keeps what it was
        // doing.
        const KDTown* const theTown = theUnit->FindOwnTown();
        if (theTown == nullptr) break;
        std::vector<U2DPoint> theRoute;
        theTown->GetOutlineTiles(theRoute);
        theUnit->SetPatrolRoute(theRoute, 0);
        break;
      }
      default:
        // Stances: the six first entries of the unit-behaviour table, taken
        // as a player's behaviour order takes them, by a unit whose type
        // allows behaviours. Unknown codes do nothing.
        if (mCommand >= kObFirstStance && mCommand <= kObLastStance && theUnit->mUnitClass != nullptr &&
            theUnit->mUnitClass->mUnitBehavior != nullptr) {
          // The code is shifted to a table index: 7 gives entry 2, and 10 gives entry 5, the last
          // one a scenario can ask for.
          if (KDUnitBehavior* const theStance = KDUnitBehavior::Get(mCommand - kObFirstStance)) {
            theUnit->mBehavior = theStance;
          }
        }
        break;
    }
  }
}

// Works in two ways. With an object and neither a single unit nor a type named, it changes the
// object's units or their types with the effect's operation. Otherwise it changes the one named
// unit or one player's type, always with operation 0. In both, attribute codes up to 22 belong to
// units and higher ones to a player's type. mImmediate serves as the percent switch.
void KDSMEffect::SetObjectAttribute(KDScenarioManager& ioManager) const {
  KDSMObject* const theObject = ioManager.GetObject(mObject);
  const bool thePercent = mImmediate != 0;
  if (theObject != nullptr && mUnit == -1 && mUnitClass == 0) {
    if (mAttribute > kObLastUnitAttribute) {
      // Type attributes are changed once for each pair of player and type, not once per unit.
      // Three units of player 2 with type 83 give the single pair (2, 83); without this an added
      // value would be applied three times.
      std::vector<std::pair<int32_t, int32_t>> thePairs;
      auto theAdd = [&thePairs](int32_t inOwner, int32_t inClass) {
        const std::pair<int32_t, int32_t> thePair{inOwner, inClass};
        if (std::find(thePairs.begin(), thePairs.end(), thePair) == thePairs.end()) thePairs.push_back(thePair);
      };
      const bool theFiltered = theObject->mAreaMode != KDSMObject::kOff || theObject->mAttributeMode != KDSMObject::kOff ||
                               theObject->mProximityMode != KDSMObject::kOff ||
                               theObject->mSelectionMode != KDSMObject::kOff || theObject->mActionMode != KDSMObject::kOff ||
                               theObject->mVisibilityMode != KDSMObject::kOff || theObject->mSourceObject != 0;
      // An object with no filter beyond owner and type names the type itself, so the change must
      // reach players who own no such unit yet. Their pairs are added from the selector before the
      // units are searched.
      if (!theFiltered && theObject->mExplicit == 0) {
        std::vector<int32_t> thePlayers;
        ioManager.ResolvePlayerSelector(theObject->mOwnerSelector, thePlayers, false);
        const int32_t theClass = theObject->PickUnitClass();
        for (const int32_t p : thePlayers) theAdd(p, theClass);
      }
      theObject->CollectUnits(false, true);
      for (const uint32_t theID : theObject->mUnitIds) {
        KDUnit* const theUnit = ObLiveUnit(theID);
        if (theUnit == nullptr || theUnit->mUnitClass == nullptr || theUnit->GetOwner() == nullptr) continue;
        // Collected units may add further pairs, such as another type that the object also covers.
        // Duplicates are dropped by the helper.
        theAdd(static_cast<int32_t>(theUnit->GetOwner()->GetNumber()), theUnit->mUnitClass->mClassID);
      }
      for (const auto& [theOwner, theClass] : thePairs) {
        KDPlayer* const thePlayer = ObPlayerAt(theOwner);
        if (thePlayer == nullptr || ObClassOf(theClass) == nullptr) continue;
        KDSMObject::ApplyClassAttribute(mAttribute, thePercent, thePlayer, thePlayer->GetClassUpgrade(theClass),
                                        mAttributeValue, mAttributeOperation);
      }
      return;
    }
    // Unit attributes go to the units the object finds now. The loop uses ObFindUnit, so a unit
    // without hit points is not left out here.
    theObject->CollectUnits(false, true);
    for (const uint32_t theID : std::vector<uint32_t>(theObject->mUnitIds)) {
      KDUnit* const theUnit = ObFindUnit(theID);
      if (theUnit == nullptr) continue;
      KDSMObject::ApplyUnitAttribute(mAttribute, thePercent, theUnit, mAttributeValue, 0, false, mAttributeOperation);
    }
    return;
  }
  if (mAttribute <= kObLastUnitAttribute) {
    // A unit number of -1 means none was named; it is tested before the cast, which would turn it
    // into a large id.
    KDUnit* const theUnit = mUnit == -1 ? nullptr : ObFindUnit(static_cast<uint32_t>(mUnit));
    if (theUnit != nullptr) {
      KDSMObject::ApplyUnitAttribute(mAttribute, thePercent, theUnit, mAttributeValue, 0, false, 0);
    }
    return;
  }
  // The owner and type come from the file: outside the slots or the class
  // table nothing is changed.
  KDPlayer* const thePlayer = ObPlayerAt(mClassOwner);
  if (thePlayer == nullptr || ObClassOf(mUnitClass) == nullptr) return;
  KDSMObject::ApplyClassAttribute(mAttribute, thePercent, thePlayer, thePlayer->GetClassUpgrade(mUnitClass),
                                  mAttributeValue, 0);
}

// Gives the object's living units to the new owner. Units inside a container are left out, and the
// order of conversion is fixed before the first one starts.
void KDSMEffect::ChangeObjectOwner(KDScenarioManager& ioManager) const {
  KDSMObject* const theObject = ioManager.GetObject(mObject);
  if (theObject == nullptr) return;
  theObject->CollectUnits(false, true);
  std::vector<KDComplexUnit*> theUnits;
  for (const uint32_t theID : theObject->mUnitIds) {
    KDComplexUnit* const theUnit = ObLiveComplexUnit(theID);
    if (theUnit != nullptr && theUnit->mContainer == nullptr) theUnits.push_back(theUnit);
  }
  auto theLate = [](const KDComplexUnit* inUnit) {
    return inUnit->mUnitClass != nullptr && inUnit->mUnitClass->TestFlag(kObLateConversionFlag);
  };
  // Types with the late flag go last, and within both groups higher ids go first. Units 12, 25 and
  // 40, with 40 late, are converted as 25, 12, 40. The order depends only on flags and ids, not on
  // how the units were collected.
  std::stable_sort(theUnits.begin(), theUnits.end(), [&theLate](const KDComplexUnit* a, const KDComplexUnit* b) {
    if (theLate(a) != theLate(b)) return !theLate(a);
    return a->mUnitID > b->mUnitID;
  });
  const ObUnitEventEffectsOff theSwitch;
  for (KDComplexUnit* const theUnit : theUnits) {
    std::vector<int32_t> thePlayers;
    // The selector is resolved for each unit, so units of one object may go to different players.
    // When several players match, the first is taken.
    ioManager.ResolvePlayerSelector(mNewOwner, thePlayers, true);
    if (thePlayers.empty()) continue;
    const int32_t theNewOwner = thePlayers.front();
    // Nature (0) never takes a unit over.
    if (theNewOwner <= 0 || ObPlayerAt(theNewOwner) == nullptr) continue;
    KDConvertUnitToPlayer(theUnit, static_cast<uint32_t>(theNewOwner), false, false, false);
  }
}

void KDSMEffect::SetObjectNames(KDScenarioManager& ioManager, bool inUnits) const {
  KDSMObject* const theObject = ioManager.GetObject(mObject);
  if (theObject == nullptr) return;
  const bool theFiltered = theObject->mExplicit != 0 || theObject->mAreaMode != KDSMObject::kOff ||
                           theObject->mAttributeMode != KDSMObject::kOff || theObject->mProximityMode != KDSMObject::kOff ||
                           theObject->mSelectionMode != KDSMObject::kOff || theObject->mActionMode != KDSMObject::kOff ||
                           theObject->mVisibilityMode != KDSMObject::kOff || theObject->mSourceObject != 0;
  // A unit name always needs the units. A type name needs them only when a filter or an explicit
  // list narrows the object; otherwise owner and type are enough and the search is spared.
  if (inUnits || theFiltered) theObject->CollectUnits(false, true);
  UWideString theText;
  KDSMExpandTextCodes(ioManager, mNewName, theText);
  // Type names take the compacted text, while unit names below keep the expanded text unchanged.
  UWideString theCompacted = theText;
  theCompacted.Compact();
  if (!theObject->mUnitIds.empty()) {
    for (const uint32_t theID : theObject->mUnitIds) {
      KDUnit* const theUnit = ObLiveUnit(theID);
      if (theUnit == nullptr) continue;
      if (!inUnits) {
        // Written to the player's copy of the type, so the name changes for other units that share
        // this copy too.
        if (theUnit->mClassUpgrade != nullptr) theUnit->mClassUpgrade->mName = theCompacted;
        continue;
      }
      KDComplexUnit* const theComplex = theUnit->mComplexUnit;
      if (theComplex == nullptr) continue;
      // Each unit owns a separate string, and assigning it frees the unit's earlier name.
      theComplex->mOwnName = std::make_unique<UWideString>(theText);
      theComplex->SetStateBit(kObNameShownBit, mImmediate != 0);
      theComplex->SetStateBit(kObNameReplacesBit, mReplaceText == 1);
    }
  } else if (!inUnits) {
    std::vector<int32_t> thePlayers;
    ioManager.ResolvePlayerSelector(theObject->mOwnerSelector, thePlayers, false);
    const int32_t theClass = theObject->PickUnitClass();
    for (const int32_t p : thePlayers) {
      KDPlayer* const thePlayer = ObPlayerAt(p);
      KDUnitClassUpgrade* const theCopy =
          thePlayer != nullptr && ObClassOf(theClass) != nullptr ? thePlayer->GetClassUpgrade(theClass) : nullptr;
      if (theCopy != nullptr) theCopy->mName = theCompacted;
    }
  }
  KDPostRefreshGameStatus();
}

void KDSMEffect::TurnObjectUnits(KDScenarioManager& ioManager) const {
  KDSMObject* const theObject = ioManager.GetObject(mObject);
  if (theObject == nullptr) return;
  theObject->CollectUnits(false, true);
  const KDUnit* theTarget = nullptr;
  if (KDSMObject* const theDestination = ioManager.GetObject(mDestinationObject)) {
    theDestination->CollectUnits(false, true);
    // Only the first unit of the destination object is faced. Without one, the given angle is the
    // heading itself; with one, it is added to the direction of that unit.
    if (!theDestination->mUnitIds.empty()) theTarget = ObFindUnit(theDestination->mUnitIds.front());
  }
  // The attribute value is read as degrees here: 90 becomes about 1.5708.
  const float theOffset = static_cast<float>(mAttributeValue) * kObOneDegree;
  const ObUnitEventEffectsOff theSwitch;
  for (const uint32_t theID : std::vector<uint32_t>(theObject->mUnitIds)) {
    KDUnit* const theUnit = ObFindUnit(theID);
    if (theUnit == nullptr) continue;
    KDComplexUnit* const theComplex = theUnit->mComplexUnit;
    float theHeading = theOffset;
    if (theComplex != nullptr) {
      if (theComplex->mHitPoints < 1) continue;
      // Only a unit without an action or in the idle action is turned, so a scenario turn does not
      // interrupt a unit at work.
      if (theComplex->mAction != nullptr && theComplex->GetActionID() != kObIdleAction) continue;
      // A base speed of 0 marks a unit that cannot move, and its heading is left alone.
      if (!(theComplex->GetBaseSpeed() > 0.0f)) continue;
      if (theTarget != nullptr) theHeading += KDGetHeadingToUnit(*theUnit, *theTarget);
      if (std::fabs(theComplex->mOrientation.mYaw - theHeading) < kObOneDegree) continue;
      // A unit that can move turns by an order: a location goal at its own position that carries
      // the wanted heading. Immediate turns, plain units and units with no present speed are set
      // directly below.
      if (mImmediate == 0 && theComplex->GetMoveSpeed() != 0.0f) {
        // Old orders are cancelled before the new goal is pushed; the other way round the goal
        // would be cancelled too.
        theComplex->CancelAllOrders();
        const GE3DPoint theHere = theComplex->GetPosition();
        theComplex->PushGoalFront(std::make_unique<KDUGLocation>(theHere.x, theHere.y, theHere.z, uint8_t{1}, uint8_t{0},
                                                                 uint8_t{1}, theHeading, uint8_t{0}, uint8_t{0},
                                                                 uint8_t{0}, uint8_t{0}, uint8_t{0}),
                                  false, 0);
        ObSetActionAndDispatch(*theComplex, kObMoveAction);
        continue;
      }
    }
    ObSetHeading(*theUnit, theHeading);
    if (theUnit->mUnitClass == nullptr) continue;
    for (const int32_t theEvent : kObTurnEvents) {
      // Event 29 is restarted only with a map present and event 122 only for a complex unit; the
      // remaining event needs neither.
      if (theEvent == 29 && gWorld.mMap == nullptr) continue;
      if (theEvent == 122 && theComplex == nullptr) continue;
      // Stopped first and then started, so the effects begin again with the new heading and are
      // not doubled.
      theUnit->mUnitClass->StopUnitEffects(theEvent, theUnit);
      theUnit->mUnitClass->StartUnitEffects(theEvent, 0, theUnit, nullptr, true);
    }
  }
}

void KDSMEffect::ReplaceObjectUnits(KDScenarioManager& ioManager) const {
  KDSMObject* const theObject = ioManager.GetObject(mObject);
  KDUnitClass* const theClass = ObClassOf(mUnitClass);
  // The replacing type must be of one particular kind. This is tested before the units are
  // collected, so an unsuitable type leaves everything as it was.
  if (theObject == nullptr || theClass == nullptr || theClass->mKind != kObReplacementKind) return;
  theObject->CollectUnits(false, true);
  const ObUnitEventEffectsOff theSwitch;
  for (const uint32_t theID : std::vector<uint32_t>(theObject->mUnitIds)) {
    KDComplexUnit* const theUnit = ObLiveComplexUnit(theID);
    // The owner is read from the unit being replaced and handed on, so the new unit stays with the
    // same player.
    KDPlayer* const theOwner = theUnit != nullptr ? theUnit->GetOwner() : nullptr;
    if (theOwner == nullptr) continue;
    KDReplaceUnit(theUnit, theOwner->GetNumber(), theClass, true);
  }
}

void KDSMEffect::SetObjectUpgradeOption(KDScenarioManager& ioManager) const {
  KDSMObject* const theObject = ioManager.GetObject(mObject);
  if (theObject == nullptr) return;
  theObject->CollectUnits(false, true);
  if (!theObject->mUnitIds.empty()) {
    for (const uint32_t theID : theObject->mUnitIds) {
      KDUnit* const theUnit = ObFindUnit(theID);
      if (theUnit == nullptr || theUnit->mClassUpgrade == nullptr) continue;
      // The present choice is undone before mCommand is chosen as the new option. With mEnable at
      // 0 the effect ends here and thus only clears the choice.
      theUnit->mClassUpgrade->ChooseOption(theUnit, 0, kObUnsetOption);
      if (mEnable != 0) theUnit->mClassUpgrade->ChooseOption(theUnit, 0, mCommand);
    }
  } else {
    std::vector<int32_t> thePlayers;
    ioManager.ResolvePlayerSelector(theObject->mOwnerSelector, thePlayers, false);
    // Without units the option is set on the players' copies of the type. The type is picked once,
    // so all the selected players get the option for the same one.
    const int32_t theClass = theObject->PickUnitClass();
    for (const int32_t p : thePlayers) {
      KDPlayer* const thePlayer = ObPlayerAt(p);
      KDUnitClassUpgrade* const theCopy =
          thePlayer != nullptr && ObClassOf(theClass) != nullptr ? thePlayer->GetClassUpgrade(theClass) : nullptr;
      if (theCopy == nullptr) continue;
      theCopy->ChooseOption(thePlayer, 0, kObUnsetOption, nullptr);
      if (mEnable != 0) theCopy->ChooseOption(thePlayer, 0, mCommand, nullptr);
    }
  }
  KDPostRefreshGameStatus();
}
