// The attack group: subgroup and controller kinds, continent and task
// groups, merging, splitting, its order queue and its saved record.
#include "kadrel/ai/KDCPAttackGroup.h"

#include <algorithm>
#include <map>
#include <utility>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIFOContinentScreen.h"
#include "kadrel/ai/KDCPASGAir.h"
#include "kadrel/ai/KDCPASGAirTransport.h"
#include "kadrel/ai/KDCPASGHelicopter.h"
#include "kadrel/ai/KDCPASGLand.h"
#include "kadrel/ai/KDCPASGSea.h"
#include "kadrel/ai/KDCPASGSeaTransport.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPCivilizationManager.h"
#include "kadrel/ai/KDCPCombatStrategy.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPDefenseCommander.h"
#include "kadrel/ai/KDCPIntelligence.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDCPUnitSelector.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassImprovement.h"
#include "kadrel/units/KDUnitClassTypes.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Compared with the class id in GetSubGroupKind before its transport test, so a water class with
// this id becomes kSeaSpecial even when it is also a transport. kAGAirSpecialType has the same
// precedence in the air branch.
constexpr int32_t kAGSeaSpecialType = 182;
constexpr int32_t kAGAirSpecialType = 660;
constexpr int32_t kAGHeroRole = 27;
constexpr uint32_t kAGFlagSpecial = 10;   ///< data flag bit 10 (0x400)
constexpr uint32_t kAGFlagCaster = 27;    ///< data flag bit 27
constexpr uint32_t kAGFlagBomber = 32;    ///< bit 0 of the fifth data byte

// The role comes from the per-player class values, not from a field of the class record itself;
// the kind rules below compare it with plain numbers.
int32_t AGRoleOf(const KDUnitClass& inClass) { return KDGetPlayerClassValues(&inClass).mUnitType; }
bool AGInSet(const KDUnitClass& inClass, uint32_t inSet) { return inClass.mUnitSetBits.Test(inSet); }
// The helpers here take const classes while IsFlying is reached through a non-const reference,
// hence the cast. The null argument means the question is put about the class alone, with no
// particular unit.
bool AGHovers(const KDUnitClass& inClass) { return const_cast<KDUnitClass&>(inClass).IsFlying(nullptr); }

/// Task kinds that keep their own place when the group builds subgroups.
bool AGKeepsOwnLocation(int32_t inKind) {
  // Recruit and BuildSubGroups both depend on this list. A listed kind builds its subgroups
  // without looking for an enemy army and passes the group's task on unchanged; a kind left out
  // needs a target location and has its task rewritten to kind 2.
  return inKind == 1 || inKind == 7 || inKind == 10 || inKind == 11 || inKind == 12;
}
}  // namespace

// The id is taken from the combat manager's running counter, which moves on by one per group: with
// the counter at 7 this group gets 7 and the next gets 8. Without a commander, player or combat
// manager the id stays 0. Restore later overwrites it with the saved id.
KDCPAttackGroup::KDCPAttackGroup(KDCPAttackCommander* inCommander) : mCommander(inCommander), mGroupID(0) {
  KDComputerPlayer* const thePlayer = GetPlayer();
  if (thePlayer != nullptr && thePlayer->mCombatManager != nullptr) mGroupID = thePlayer->mCombatManager->mNextGroupID++;
}

// Orders go first because they name subgroups that are about to be released. Each subgroup is shut
// down before the group gives up its one reference, newest first. Unlike RemoveSubGroup, this path
// does not call Disband.
KDCPAttackGroup::~KDCPAttackGroup() {
  mOrders.clear();
  for (auto theSub = mSubGroups.rbegin(); theSub != mSubGroups.rend(); ++theSub) {
    (*theSub)->Shutdown();
    (*theSub)->Dereference();
  }
  mSubGroups.clear();
}

// Null when the group has no commander, so callers test the result before using it.
KDComputerPlayer* KDCPAttackGroup::GetPlayer() const { return mCommander != nullptr ? mCommander->GetPlayer() : nullptr; }

// The tests run from strongest to weakest, and their order decides classes with several domains.
// Land wins over water and air, so a class that both walks and swims joins a land subgroup, and a
// class of the hero role goes there whatever its domain. Within water and air the special class id
// comes before the transport flag. A null class or one with no known domain gives kNone.
int32_t KDCPAttackGroup::GetSubGroupKind(const KDUnitClass* inClass) {
  if (inClass == nullptr) return KDCPAttackSubGroup::kNone;
  const uint8_t theDomain = inClass->mMovementDomain;
  if ((theDomain & kkdmdLand) != 0 || AGRoleOf(*inClass) == kAGHeroRole) return KDCPAttackSubGroup::kLand;
  if ((theDomain & kkdmdWater) != 0) {
    if (inClass->mClassID == kAGSeaSpecialType) return KDCPAttackSubGroup::kSeaSpecial;
    if (inClass->mIsTransport != 0) return KDCPAttackSubGroup::kSeaTransport;
    if (inClass->mKind == 10) return KDCPAttackSubGroup::kSubmarine;
    return KDCPAttackSubGroup::kSea;
  }
  if ((theDomain & kkdmdAir) == 0) return KDCPAttackSubGroup::kNone;
  if (inClass->mClassID == kAGAirSpecialType) return KDCPAttackSubGroup::kAirSpecial;
  if (inClass->mIsTransport != 0) return KDCPAttackSubGroup::kAirTransport;
  // Reached only by air classes that are neither the special id nor transports; hovering alone
  // separates a helicopter subgroup from a plane subgroup.
  if (AGHovers(*inClass)) return KDCPAttackSubGroup::kHelicopter;
  return KDCPAttackSubGroup::kAir;
}

// Picks the controller number by first match, so moving a test changes the result for classes that
// meet several. Transports are settled first, then pure water classes, then anything with the air
// bit, and the rest fall through to the ground rules. A null class gives 0, the same value as an
// ordinary ground class that matches nothing.
int32_t KDCPAttackGroup::GetControllerKind(const KDUnitClass* inClass) {
  if (inClass == nullptr) return 0;
  if (inClass->mIsTransport != 0) return 4;
  const uint8_t theDomain = inClass->mMovementDomain;
  const bool theArmed = inClass->mBaseAttack > 0;
  const bool theSpecial = inClass->TestFlag(kAGFlagSpecial);
  const bool theCaster = inClass->TestFlag(kAGFlagCaster);
  const int32_t theRole = AGRoleOf(*inClass);
  // Only classes without the land bit are treated as ships; one with both bits goes on to the
  // later rules, in line with GetSubGroupKind, which puts it among the land units.
  if ((theDomain & kkdmdWater) != 0 && (theDomain & kkdmdLand) == 0) {
    if (theRole == 15) return 2;
    return theSpecial && theArmed ? 14 : 5;
  }
  if ((theDomain & kkdmdAir) != 0) {
    // This pair is tested before hovering, so a special caster that hovers gets 10 and not 14 or
    // 8. A special flyer without the caster flag gets 14 when armed and hovering, 8 when unarmed
    // and hovering.
    if (theSpecial && theCaster) return 10;
    const bool theHovers = AGHovers(*inClass);
    if (theSpecial && theHovers) return theArmed ? 14 : 8;
    if (theHovers) return 11;
    if (theRole == 14 || inClass->TestFlag(kAGFlagBomber)) return 1;
    return 3;
  }
  // The class record holds no power value of its own yet, so only the
  // priest byte marks a caster below.
  constexpr float kPowerValue = 0.0f;
  // Heroes are kept out of this block, so a special hero continues to the priest, set and role
  // tests below. For the others set 26 beats set 25, and both beat being armed: an armed special
  // class in set 25 gets 15, not 14.
  if (theSpecial && theRole != kAGHeroRole) {
    if (kPowerValue != 0.0f) return 16;
    if (AGInSet(*inClass, 26)) return 12;
    if (AGInSet(*inClass, 25)) return 15;
    if (theArmed) return 14;
    if (AGInSet(*inClass, 13)) return 8;
    if (theCaster) return 10;
    return 8;
  }
  if (inClass->mIsPriest != 0 || kPowerValue != 0.0f) {
    // Without the caster flag, an unarmed priest gets 6 and an armed one 13, unless set 2 brings
    // the armed one back to 6. With the flag, the next line gives 7 whatever the attack value.
    if (!theCaster) return !theArmed || AGInSet(*inClass, 2) ? 6 : 13;
    return 7;
  }
  if (AGInSet(*inClass, 26)) return 12;
  if (AGInSet(*inClass, 25)) return 15;
  // Tested late on purpose of precedence: a hero that is also a priest or in set 25 or 26 has
  // already been given that kind.
  if (theRole == kAGHeroRole) return 9;
  return 0;
}

// Maps a kind to its subclass; several kinds share one class and are told apart by the kind passed
// to the constructor. A kind outside 0 to kAirSpecial gives null, which callers must handle. The
// caller receives the one reference and must either store the subgroup in mSubGroups or release
// it.
KDCPAttackSubGroup* KDCPAttackGroup::MakeSubGroup(int32_t inKind) {
  if (inKind < 0 || inKind > KDCPAttackSubGroup::kAirSpecial) return nullptr;
  KDCPAttackSubGroup* theSub = nullptr;
  switch (inKind) {
    case KDCPAttackSubGroup::kLand: theSub = new KDCPASGLand(this, inKind); break;
    case KDCPAttackSubGroup::kHelicopter:
    case KDCPAttackSubGroup::kAirSpecial: theSub = new KDCPASGHelicopter(this, inKind); break;
    case KDCPAttackSubGroup::kSea:
    case KDCPAttackSubGroup::kSeaSpecial: theSub = new KDCPASGSea(this, inKind); break;
    case KDCPAttackSubGroup::kSubmarine: theSub = new KDCPASGSubmarine(this, inKind); break;
    case KDCPAttackSubGroup::kAir: theSub = new KDCPASGAir(this, inKind); break;
    case KDCPAttackSubGroup::kSeaTransport: theSub = new KDCPASGSeaTransport(this, inKind); break;
    case KDCPAttackSubGroup::kAirTransport: theSub = new KDCPASGAirTransport(this, inKind); break;
    default: theSub = new KDCPAttackSubGroup(this, inKind); break;
  }
  // A new counter already holds the maker's one reference; a second one
  // would keep every subgroup, its task target and its locations' units
  // alive after the group let it go.
  return theSub;
}

namespace {
constexpr int32_t kAGHelicopterTransportDefine = 12;
constexpr int32_t kAGAirTransportCategory = 17;
constexpr int32_t kAGSeaTransportCategory = 18;
constexpr int32_t kAGNamedUnitsKind = 3;
// The lowest epoch at which CreateTransportFor considers flying the units over: epoch 8 goes
// straight to the ships, epoch 9 tries the air first.
constexpr int32_t kAGAirTransportEpoch = 9;

/// The transport class's room when it can be had: trained by the player's
/// tech tree and with passenger room; 0 otherwise.
int32_t AGTransportRoom(const KDComputerPlayer& inPlayer, int32_t inClassID, bool inAir) {
  const KDUnitClass* const theClass = KDGetUnitClass(inClassID);
  // Zero stands for every reason the class cannot be used, including a negative capacity, which is
  // clamped below. Callers must check for it before AGCeilDiv, which divides by the room.
  if (theClass == nullptr || KDCPClassNode(inPlayer, inClassID) == nullptr) return 0;
  if (inAir && (theClass->mMovementDomain & kkdmdAir) == 0) return 0;
  return std::max(theClass->mContainerValues.mPassengerCapacity, 0);
}

/// The unit selector's choice for count transports of the class.
void AGSelectTransports(KDComputerPlayer& ioPlayer, const KDCPAttackGroup& inGroup, int32_t inClassID,
                        int32_t inCategory, int32_t inCount, KDCPUnitSelectionGroup& outSelection) {
  // The request is exact: group size, units still wanted, minimum and maximum are all the same
  // count, and filling with favorites is turned off so that the choice stays on the named class.
  KDCPCombatStrategy theStrategy;
  theStrategy.mGroupSize = inCount;
  theStrategy.mUnitsStillWanted = inCount;
  theStrategy.mFillWithFavorites = false;
  KDCPUnitRequirement theRequirement;
  theRequirement.mCategory = inCategory;
  theRequirement.mKind = kAGNamedUnitsKind;
  theRequirement.mObjectType = inClassID;
  theRequirement.mMinimumCount = theRequirement.mMaximumCount = inCount;
  theStrategy.mUnitRequirements.push_back(theRequirement);
  outSelection.mOwner = &ioPlayer;
  outSelection.mLocation = inGroup.mTask.mLocation;
  outSelection.mTargetPlayer = inGroup.mTask.mTargetPlayer;
  outSelection.mTask = inGroup.mTask;
  // The strategy above is a local that ends with this function, while the selection belongs to the
  // caller, so the selection gets its own clone.
  outSelection.mStrategy = theStrategy.Clone();
  if (ioPlayer.mCombatManager != nullptr && ioPlayer.mCombatManager->mUnitSelector) {
    ioPlayer.mCombatManager->mUnitSelector->Fill(outSelection);
  }
  // Only the selector's choices of the transport class count; when it
  // chose none, the free units of the class serve, then orders.
  std::vector<int32_t> theUnits;
  for (int32_t theID : outSelection.mUnitIDs) {
    // An id whose unit has gone, or which belongs to something other than a KDUnit, gives null
    // here and drops out of the choice.
    auto* const theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(theID)));
    if (theUnit != nullptr && theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == inClassID) {
      theUnits.push_back(theID);
    }
  }
  std::vector<int32_t> theTypes;
  for (int32_t theType : outSelection.mObjectTypes) {
    if (theType == inClassID) theTypes.push_back(theType);
  }
  // Runs only when the filter left neither units nor types. With a count of 3 and two free units
  // of the class, the two ids are taken and one type is added to be trained. Since the list is
  // filled up to the count, a positive count cannot end empty once the personnel pool exists.
  if (theUnits.empty() && theTypes.empty() && ioPlayer.mCombatManager != nullptr && ioPlayer.mCombatManager->mPersonnel) {
    const auto [theFirst, theEnd] = ioPlayer.mCombatManager->mPersonnel->GetAvailableUnits().equal_range(inClassID);
    for (auto i = theFirst; i != theEnd && static_cast<int32_t>(theUnits.size()) < inCount; ++i) {
      theUnits.push_back(static_cast<int32_t>(i->second->mUnitID));
    }
    while (static_cast<int32_t>(theUnits.size() + theTypes.size()) < inCount) theTypes.push_back(inClassID);
  }
  outSelection.mUnitIDs = std::move(theUnits);
  outSelection.mObjectTypes = std::move(theTypes);
}

// Rounds up so that a partly filled transport still counts as one: 25 with a room of 10 gives (25
// + 9) / 10 = 3. The room must be above zero.
int32_t AGCeilDiv(int32_t inNeeded, int32_t inRoom) { return (inNeeded + inRoom - 1) / inRoom; }

}  // namespace

uint16_t KDCPAttackGroup::FindCrossingOcean(const KDCPASGLand& inLand) {
  const U2DPoint& theStart = inLand.GetCrossingStart();
  const U2DPoint& theEnd = inLand.GetCrossingEnd();
  // A point at the origin is read as not set. The result 0 means that no ocean was found, and
  // CreateTransportFor hands that value on with the unit request.
  if (theStart == U2DPoint{0, 0} || theEnd == U2DPoint{0, 0}) return 0;
  const uint16_t theA = gContinentManager.GetRegionId(theStart);
  const uint16_t theB = gContinentManager.GetRegionId(theEnd);
  std::vector<uint16_t> theIds;
  gContinentManager.CollectRegionsAdjacentToBoth(
      theA, theB, theIds, KDAIFOContinentScreenContinentsShareAdjacentOceanContinentID(gContinentManager, theA, theB));
  // The screen lets the two shores through as well; ships are wanted on
  // the sea, so the first of its ids that is water is taken.
  for (const uint16_t theId : theIds) {
    // The id is looked up again because the region may not exist any more in the manager's list,
    // and its kind is what separates sea from shore. The first water region wins when the shores
    // share several.
    const KDAIContinent* const theContinent = gContinentManager.GetContinentById(theId);
    if (theContinent != nullptr && theContinent->GetKind() == kkdaickWater) return theId;
  }
  return 0;
}

// Tries to carry the land subgroup by air, then by sea, and returns null when neither yields a
// selection. Passenger sizes are summed separately for the two ways, and the one chosen sets the
// number of transports. The returned pointer is borrowed: the group keeps the reference through
// mSubGroups.
KDCPAttackSubGroup* KDCPAttackGroup::CreateTransportFor(KDCPASGLand& ioLand) {
  KDComputerPlayer* const thePlayer = GetPlayer();
  if (thePlayer == nullptr || thePlayer->mCivilizationManager == nullptr) return nullptr;
  const KDCPCivilizationManager& theCivilization = *thePlayer->mCivilizationManager;
  int32_t theLandSize = 0, theNavalSize = 0, theAirSize = 0;
  ioLand.SumPassengerSizes(theLandSize, theNavalSize, theAirSize);
  KDCPUnitSelectionGroup theSelection;
  int32_t theKind = KDCPAttackSubGroup::kNone;
  int32_t theNeeded = 0;

  const int32_t theEpoch = thePlayer->mTechTree != nullptr ? thePlayer->mTechTree->mCurrentEpoch : 0;
  const int32_t theHelicopterClass = thePlayer->GetCivSpecificUnitClassID(kAGHelicopterTransportDefine);
  // A class id below zero means there is no such class for this civilization, so nothing can be in
  // training and the air route stays open.
  const bool theHelicoptersTraining = theCivilization.mTrainingManager != nullptr && theHelicopterClass >= 0 &&
                                      theCivilization.mTrainingManager->CountUnitsOfClass(theHelicopterClass) > 0;
  // All three conditions must hold: a late enough epoch, units that can fly as passengers, and no
  // transport helicopters of the civilization's class already in training. Otherwise the sea
  // branch gets its turn.
  if (theEpoch >= kAGAirTransportEpoch && theAirSize > 0 && !theHelicoptersTraining) {
    const int32_t theClass = theCivilization.ChooseTransportClass(false, true);
    const int32_t theRoom = AGTransportRoom(*thePlayer, theClass, true);
    if (theRoom > 0) {
      AGSelectTransports(*thePlayer, *this, theClass, kAGAirTransportCategory, AGCeilDiv(theAirSize, theRoom),
                         theSelection);
      if (theSelection.mUnitIDs.empty() && theSelection.mObjectTypes.empty()) {
        // Set when a flying class with room exists but the selection came back empty. theKind is
        // still kNone at this point, so the sea branch below is tried in the same call.
        ioLand.mAirTransportRefused = 1;
      } else {
        theKind = KDCPAttackSubGroup::kAirTransport;
        theNeeded = theAirSize;
      }
    }
  }
  if (theKind == KDCPAttackSubGroup::kNone && theNavalSize >= 1) {
    const std::vector<KDAIContinent*>& theContinents = gContinentManager.GetContinents();
    // Ships are pointless on a map with no water region at all, so this is checked before any
    // transport is selected.
    const bool theWater = std::any_of(theContinents.begin(), theContinents.end(), [](const KDAIContinent* c) {
      return c != nullptr && c->GetKind() == kkdaickWater;
    });
    const KDAIContinent* const theGoal = gContinentManager.GetContinentAtPoint(ioLand.GetTransportDestination().mPoint);
    const int32_t theClass = theCivilization.ChooseTransportClass(true, false);
    const int32_t theRoom = AGTransportRoom(*thePlayer, theClass, false);
    // A destination in a cliff region rules ships out, as there is no shore to land on; a
    // destination in no known region is let through. The room test also keeps AGCeilDiv from
    // dividing by zero.
    if (theWater && (theGoal == nullptr || theGoal->GetKind() != kkdaickCliff) && theRoom > 0) {
      AGSelectTransports(*thePlayer, *this, theClass, kAGSeaTransportCategory, AGCeilDiv(theNavalSize, theRoom),
                         theSelection);
      if (!theSelection.mUnitIDs.empty() || !theSelection.mObjectTypes.empty()) {
        theKind = KDCPAttackSubGroup::kSeaTransport;
        theNeeded = theNavalSize;
      }
    }
  }
  if (theKind == KDCPAttackSubGroup::kNone) return nullptr;

  // Too little room among the chosen classes: one more of the first.
  int32_t theChosenRoom = 0;
  for (int32_t theType : theSelection.mObjectTypes) {
    if (const KDUnitClass* theClass = KDGetUnitClass(theType)) theChosenRoom += theClass->mContainerValues.mPassengerCapacity;
  }
  if (theChosenRoom > 0 && theChosenRoom < theNeeded) theSelection.mObjectTypes.push_back(theSelection.mObjectTypes.front());
  // Chosen ground units ride along rather than carry.
  std::vector<int32_t> theCarriers;
  for (int32_t theID : theSelection.mUnitIDs) {
    auto* const theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(theID)));
    const KDUnitClass* const theClass = theUnit != nullptr ? theUnit->mUnitClass : nullptr;
    // Only a unit known to have the land bit is dropped. An id that finds no unit or class stays
    // in the list and is passed on to RequestUnits.
    if (theClass != nullptr && (theClass->mMovementDomain & kkdmdLand) != 0) continue;
    theCarriers.push_back(theID);
  }
  KDCPAttackSubGroup* const theSub = MakeSubGroup(theKind);
  // SetClient is needed below and belongs to the transport type, so a subgroup of another type is
  // of no use here; its maker's reference is released before leaving, as nothing else holds it.
  auto* const theTransport = dynamic_cast<KDCPASGTransport*>(theSub);
  if (theTransport == nullptr) {
    if (theSub != nullptr) theSub->Dereference();
    return nullptr;
  }
  // An ocean matters to ships alone; air transports are requested with 0.
  const uint16_t theOcean = theKind == KDCPAttackSubGroup::kSeaTransport ? FindCrossingOcean(ioLand) : 0;
  theSub->RequestUnits(theCarriers, theSelection.mObjectTypes, theOcean);
  theTransport->SetClient(&ioLand);
  // The group's reference is the one MakeSubGroup gave.
  mSubGroups.push_back(theSub);
  return theSub;
}

// Works in two phases: first each subgroup thinks, then the queued orders run. Removing, splitting
// and merging through the queue keeps those changes out of a subgroup's own think.
void KDCPAttackGroup::Update(uint32_t inNow) {
  // A think may queue orders or change the vector through them, so walk a
  // counted copy.
  std::vector<KDCPAttackSubGroup*> theSubs(mSubGroups.rbegin(), mSubGroups.rend());
  // The extra references keep a subgroup's memory valid for the whole walk even if an earlier
  // think removes it from the group; they are given back after the loop, before the orders run.
  for (KDCPAttackSubGroup* theSub : theSubs) theSub->Reference();
  for (KDCPAttackSubGroup* theSub : theSubs) {
    // A subgroup removed by an earlier think is still in the copy but no longer belongs to the
    // group, so it must not think again.
    const bool theStillHere = std::find(mSubGroups.begin(), mSubGroups.end(), theSub) != mSubGroups.end();
    if (!theStillHere) continue;
    // Asked at every update, even when the subgroup's next think time has not come.
    theSub->AskAgainForSavedRoute();
    if (inNow >= theSub->GetNextThinkTime()) theSub->Think(inNow);
  }
  for (KDCPAttackSubGroup* theSub : theSubs) theSub->Dereference();
  while (!mOrders.empty()) {
    // Copied and popped before it runs, because executing it may mark or add entries in the same
    // queue. Orders added meanwhile are handled in this same loop, which ends only when the queue
    // is empty.
    KDCPAGOrder theOrder = mOrders.front();
    mOrders.pop_front();
    if (theOrder.mValid != 0) ExecuteOrder(theOrder, inNow);
  }
}

bool KDCPAttackGroup::ExecuteOrder(KDCPAGOrder& ioOrder, uint32_t inNow) {
  KDCPAttackSubGroup* const theSub = ioOrder.GetSubGroup();
  // Compares pointers only, so the test itself does not touch the subgroup. Removing and splitting
  // require membership in this group; setting a state requires just a subgroup.
  const bool theOurs = theSub != nullptr && std::find(mSubGroups.begin(), mSubGroups.end(), theSub) != mSubGroups.end();
  switch (ioOrder.mKind) {
    case KDCPAGOrder::kRemove:
      if (theOurs) RemoveSubGroup(theSub);
      break;
    case KDCPAGOrder::kSplit:
      if (theOurs) SplitSubGroup(theSub);
      break;
    case KDCPAGOrder::kMerge:
      // The order's first subgroup receives the units and the other one is given up. Because the
      // merge is forced, the other is removed even when the kinds differ and no unit can move.
      if (ioOrder.GetOtherSubGroup() != nullptr) MergeSubGroups(theSub, ioOrder.GetOtherSubGroup(), true);
      break;
    case KDCPAGOrder::kSetState:
      if (theSub != nullptr) theSub->SetState(ioOrder.mState, inNow);
      break;
    default: break;
  }
  return true;
}

// Marks orders as void instead of erasing them, so the queue keeps its length and order while
// someone is working on it. Update discards the marked ones when it pops them. Call it before
// releasing a subgroup that an order may name.
void KDCPAttackGroup::InvalidateOrdersOf(const KDCPAttackSubGroup* inSubGroup) {
  for (KDCPAGOrder& theOrder : mOrders) {
    if (theOrder.GetSubGroup() == inSubGroup || theOrder.GetOtherSubGroup() == inSubGroup) theOrder.mValid = 0;
  }
}

// Fills an existing subgroup of the same kind first, newest first, and opens a new one only when
// all of them are at the limit. Water and air transports are refused, because they are created for
// a land subgroup by CreateTransportFor.
bool KDCPAttackGroup::AddUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr) return false;
  const KDUnitClass* const theClass = inUnit->mUnitClass;
  if (theClass->mIsTransport != 0 && (theClass->mMovementDomain & kkdmdLand) == 0) return false;
  const int32_t theKind = GetSubGroupKind(theClass);
  for (auto theSub = mSubGroups.rbegin(); theSub != mSubGroups.rend(); ++theSub) {
    if ((*theSub)->GetKind() == theKind && (*theSub)->GetUnitCount() < kMaxUnitsPerContinentSubGroup) {
      (*theSub)->AddUnit(inUnit);
      return true;
    }
  }
  KDComputerPlayer* const thePlayer = GetPlayer();
  // A new subgroup needs a target for its task. When no enemy can be picked, the unit's own owner
  // stands in, so that the target is not left empty for that reason.
  KDPlayer* theTarget = thePlayer != nullptr ? KDPickRandomEnemyPlayer(thePlayer) : nullptr;
  if (theTarget == nullptr) theTarget = inUnit->GetOwner();
  mTask.mTargetPlayer = theTarget;
  if (theKind == KDCPAttackSubGroup::kSeaTransport || theKind == KDCPAttackSubGroup::kAirTransport) return false;
  KDCPAttackSubGroup* const theSub = MakeSubGroup(theKind);
  if (theSub == nullptr) return false;
  theSub->AddUnit(inUnit);
  mSubGroups.push_back(theSub);
  bool theResult = true;
  // Needs mTask.mTargetPlayer as set above, since the new subgroup's task copies it. The result
  // starts as true and turns false when the unit stands in no known region.
  AssignContinentTask(*theSub, inUnit, theResult);
  return theResult;
}

void KDCPAttackGroup::AssignContinentTask(KDCPAttackSubGroup& ioSubGroup, KDComplexUnit* inUnit, bool& ioResult) {
  // The region the unit stands in is the place the new subgroup holds; the
  // towns and chokepoints of the region come with the land subgroups.
  KDCPAGTask theTask;
  theTask.mTargetPlayer = mTask.mTargetPlayer;
  const KDAIContinent* const theRegion = gContinentManager.GetContinentOfUnit(inUnit);
  if (theRegion == nullptr) {
    ioResult = false;
    return;
  }
  theTask.mLocation.mAreaType = KDCPILocation::kContinent;
  // The location is described by the region's graph id, not by the unit's own position; the point
  // is then set from that area.
  theTask.mLocation.mAreaID = theRegion->GetGraphId();
  theTask.mLocation.SetPointToAreaTile();
  theTask.mKind = 1;
  theTask.mValid = 1;
  ioSubGroup.AssignTask(theTask);
}

// Offers the unit to the nearest subgroup of its kind, measured from the subgroup's centre. It
// never opens a new subgroup, so the offer fails when none is close enough or when the nearest one
// declines; the second nearest is not asked.
bool KDCPAttackGroup::OfferUnit(int32_t, KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return false;
  const int32_t theKind = GetSubGroupKind(inUnit->mUnitClass);
  KDCPAttackSubGroup* theBest = nullptr;
  // The limit is a squared distance, so no square root is needed: 3 across and 4 down compares as
  // 25. A centre exactly at the limit is too far, because the test below is strict.
  float theBestDistance = kOfferDistanceSquared;
  for (KDCPAttackSubGroup* theSub : mSubGroups) {
    if (theSub->GetKind() != theKind) continue;
    float theX = 0, theY = 0;
    theSub->GetCentre(theX, theY);
    const float dx = inUnit->mPosition.x - theX;
    const float dy = inUnit->mPosition.y - theY;
    const float theDistance = dx * dx + dy * dy;
    if (theDistance < theBestDistance) {  // the first of equal distances wins
      theBest = theSub;
      theBestDistance = theDistance;
    }
  }
  return theBest != nullptr && theBest->AddUnit(inUnit);
}

// Asks each subgroup until one gives the unit up. If that leaves it empty, its removal is queued
// rather than done here, so the subgroup still exists when this returns, even if it was the
// caller; Update carries the order out later.
bool KDCPAttackGroup::RemoveUnit(KDComplexUnit* inUnit) {
  for (auto theSub = mSubGroups.rbegin(); theSub != mSubGroups.rend(); ++theSub) {
    if (!(*theSub)->RemoveUnit(inUnit)) continue;
    if (!(*theSub)->HasUnits()) {
      KDCPAGOrder theOrder;
      theOrder.mKind = KDCPAGOrder::kRemove;
      theOrder.SetSubGroup(*theSub);
      theOrder.mValid = 1;
      mOrders.push_back(theOrder);
    }
    return true;
  }
  return false;
}

// The one place where a single listed subgroup leaves for good. Orders are voided and the list
// entry erased before Disband and Shutdown, so nothing they trigger finds it in the group. The
// reference goes last, as the object may end with it. Losing the last subgroup marks the group as
// disbanded. A subgroup not in the list is left alone.
void KDCPAttackGroup::RemoveSubGroup(KDCPAttackSubGroup* inSubGroup) {
  const auto theFound = std::find(mSubGroups.begin(), mSubGroups.end(), inSubGroup);
  if (theFound == mSubGroups.end()) return;
  InvalidateOrdersOf(inSubGroup);
  mSubGroups.erase(theFound);
  inSubGroup->Disband();
  inSubGroup->Shutdown();
  inSubGroup->Dereference();
  if (mSubGroups.empty()) mDisbanded = 1;
}

// True only when the units really moved. Different kinds cannot share a subgroup, so nothing moves
// then, though a forced merge still removes the source while returning false.
bool KDCPAttackGroup::MergeSubGroups(KDCPAttackSubGroup* inTarget, KDCPAttackSubGroup* inSource, bool inForce) {
  if (inTarget == nullptr || inSource == nullptr || inTarget == inSource) return false;
  if (inTarget->GetKind() == inSource->GetKind()) {
    // A copy, because the same list is needed again for RemoveUnits after the units have been
    // added to the target, and must not change in between.
    const std::vector<KDComplexUnit*> theUnits = inSource->GetUnits();
    for (KDComplexUnit* theUnit : theUnits) inTarget->AddUnit(theUnit);
    // The units changed subgroup: the source lets go without handing them
    // back to the personnel pool.
    inSource->RemoveUnits(theUnits);
    // The source is empty by now, so disbanding it no longer affects the units that moved.
    RemoveSubGroup(inSource);
    return true;
  }
  if (inForce) RemoveSubGroup(inSource);
  return false;
}

void KDCPAttackGroup::SplitSubGroup(KDCPAttackSubGroup* inSubGroup) {
  if (inSubGroup == nullptr) return;
  // One unit cannot be divided; the subgroup's task is marked invalid instead and no new subgroup
  // is made.
  if (inSubGroup->GetUnitCount() < 2) {
    inSubGroup->ClearTaskValid();
    return;
  }
  std::vector<KDComplexUnit*> theUnits;
  inSubGroup->ChooseUnitsToSplit(theUnits);
  if (theUnits.empty()) return;
  // The kind follows the first chosen unit, so the chosen units are expected to belong together.
  // The new subgroup is listed only after SplitInto has given it units; otherwise its only
  // reference is released here.
  KDCPAttackSubGroup* const theNew = MakeSubGroup(GetSubGroupKind(theUnits.front()->mUnitClass));
  if (theNew == nullptr) return;
  inSubGroup->SplitInto(theUnits, *theNew);
  if (theNew->HasUnits()) {
    mSubGroups.push_back(theNew);
  } else {
    InvalidateOrdersOf(theNew);
    theNew->Shutdown();
    theNew->Dereference();
  }
}

// Acts only if the player is this group's target. Without disbanding, the subgroups stay and just
// have their unit updates suspended; with it, every subgroup is sent home and released, and the
// group is marked as disbanded.
void KDCPAttackGroup::DropTargetPlayer(const KDPlayer* inPlayer, bool inDisband) {
  if (inPlayer == nullptr || inPlayer != mTask.mTargetPlayer) return;
  if (!inDisband) {
    for (KDCPAttackSubGroup* theSub : mSubGroups) theSub->SetUnitUpdatesSuspended(true);
    return;
  }
  for (KDCPAttackSubGroup* theSub : mSubGroups) {
    // ReturnHome has to come while the subgroup still has its units, before Disband and Shutdown.
    // The list is cleared after the loop, not during it, so the walk stays valid.
    theSub->ReturnHome();
    InvalidateOrdersOf(theSub);
    theSub->Disband();
    theSub->Shutdown();
    theSub->Dereference();
  }
  mSubGroups.clear();
  mDisbanded = 1;
}

// Turns a strategy and a list of unit ids into subgroups: the unit selector completes the
// selection, improvements may be bought for the chosen classes, and BuildSubGroups divides the
// result by kind.
void KDCPAttackGroup::Recruit(const KDCPCombatStrategy& inStrategy, const std::vector<int32_t>& inUnitIDs) {
  KDComputerPlayer* const thePlayer = GetPlayer();
  KDCPUnitSelectionGroup theSelection;
  theSelection.mLocation = mTask.mLocation;
  theSelection.mOwner = thePlayer;
  theSelection.mTargetPlayer = mTask.mTargetPlayer;
  theSelection.mUnitIDs = inUnitIDs;
  theSelection.mStrategy = inStrategy.Clone();
  theSelection.mTask = mTask;
  if (thePlayer != nullptr && thePlayer->mCombatManager != nullptr && thePlayer->mCombatManager->mUnitSelector) {
    thePlayer->mCombatManager->mUnitSelector->Fill(theSelection);
    // Improvements need the world option, the combat manager's flag and a difficulty level other
    // than 0. They come after Fill, because the classes to improve are read from the finished
    // selection.
    if (gWorld.mUnitImprovementOption != 0 && thePlayer->mCombatManager->mBuyImprovements != 0 &&
        thePlayer->mDifficultyLevel != 0) {
      BuyImprovements(theSelection);
    }
  }
  if (AGKeepsOwnLocation(mTask.mKind)) {
    BuildSubGroups(theSelection);
  } else {
    // An attack needs a known army of the target to aim at.
    KDCPIntelligence* const theIntelligence = mCommander != nullptr ? mCommander->GetIntelligence() : nullptr;
    KDCPIntelligencePlayerFile* const theFile =
        theIntelligence != nullptr && thePlayer != nullptr && mTask.mTargetPlayer != nullptr
            ? theIntelligence->GetPlayerFile(thePlayer, mTask.mTargetPlayer)
            : nullptr;
    std::vector<KDCPILocation> theArmies;
    if (theFile != nullptr) theFile->GetTargetLocations(theArmies);
    if (!theArmies.empty()) {
      // A location already given with the task is kept; the first known army is used only to fill
      // a gap. With no known army no subgroup is built, even if the task has a location.
      if (!mTask.HasLocation()) mTask.mLocation = theArmies.front();
      BuildSubGroups(theSelection);
    }
  }
  // A group that ends up without subgroups counts as disbanded from the start; one with subgroups
  // clears the mark.
  mDisbanded = mSubGroups.empty() ? 1 : 0;
}

void KDCPAttackGroup::BuyImprovements(const KDCPUnitSelectionGroup& inSelection) {
  KDComputerPlayer* const thePlayer = GetPlayer();
  if (thePlayer == nullptr) return;
  std::vector<int32_t> theClasses = inSelection.mObjectTypes;
  for (const int32_t theID : inSelection.mUnitIDs) {
    const auto* const theUnit = dynamic_cast<const KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(theID)));
    if (theUnit != nullptr && theUnit->mUnitClass != nullptr) theClasses.push_back(theUnit->mUnitClass->mClassID);
  }
  // Sorting lets unique remove repeats and fixes which classes are served when the limit is small:
  // ids 7, 3, 7 become 3, 7, and a limit of one improves class 3 only.
  std::sort(theClasses.begin(), theClasses.end());
  theClasses.erase(std::unique(theClasses.begin(), theClasses.end()), theClasses.end());
  // A negative limit is raised to 0 before the conversion; as an unsigned size it would turn into
  // a huge number and lift the limit altogether.
  const size_t theClassCount =
      std::min(theClasses.size(), static_cast<size_t>(std::max(thePlayer->mImprovementClassesPerAttack, 0)));
  for (size_t c = 0; c < theClassCount; ++c) {
    const int32_t theClassID = theClasses[c];
    std::vector<int32_t> theAttributes;
    for (int32_t a = 0; a < KDUnitClassImprovement::kKinds; ++a) {
      if (thePlayer->CanImproveAttribute(theClassID, a, 0)) theAttributes.push_back(a);
    }
    const size_t theAttributeCount =
        std::min(theAttributes.size(), static_cast<size_t>(std::max(thePlayer->mImprovementAttributesPerClass, 0)));
    for (size_t i = 0; i < theAttributeCount; ++i) {
      // Later attributes of the list get more levels; each level is bought
      // only while the player is allowed and can pay.
      for (size_t theLevel = 0; theLevel <= i; ++theLevel) {
        if (!thePlayer->ImproveUnitAttribute(theClassID, theAttributes[i], nullptr)) break;
        thePlayer->QueueImprovement(theClassID, theAttributes[i], false, false);
      }
    }
  }
}

// Sorts unit ids and types to be trained by subgroup kind and makes one subgroup per kind. A task
// that does not keep its own place becomes a valid task of kind 2 when it has a location;
// otherwise the group's own valid mark decides whether a task is assigned.
void KDCPAttackGroup::BuildSubGroups(const KDCPUnitSelectionGroup& inSelection) {
  KDCPAGTask theTask = mTask;
  if (!AGKeepsOwnLocation(mTask.mKind) && mTask.HasLocation()) {
    theTask.mLocation = mTask.mLocation;
    theTask.mKind = 2;
    theTask.mValid = 1;
  }
  // Each kind maps to the ids of existing units and the types still to be trained. The map is
  // ordered, so subgroups are made in ascending order of kind whatever the order of the selection.
  std::map<int32_t, std::pair<std::vector<int32_t>, std::vector<int32_t>>> theBuckets;
  for (auto theID = inSelection.mUnitIDs.rbegin(); theID != inSelection.mUnitIDs.rend(); ++theID) {
    auto* const theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(*theID)));
    if (theUnit == nullptr) continue;
    theBuckets[GetSubGroupKind(theUnit->mUnitClass)].first.push_back(*theID);
  }
  for (auto theType = inSelection.mObjectTypes.rbegin(); theType != inSelection.mObjectTypes.rend(); ++theType) {
    theBuckets[GetSubGroupKind(KDGetUnitClass(*theType))].second.push_back(*theType);
  }
  // Without a strategy the purpose counts as 0, which gives mode value 2. Purposes other than 0,
  // 1, 4 and 5 leave the subgroup's own default in place.
  const int32_t theMode = inSelection.mStrategy != nullptr ? inSelection.mStrategy->mPurpose : 0;
  for (const auto& [theKind, theLists] : theBuckets) {
    KDCPAttackSubGroup* const theSub = MakeSubGroup(theKind);
    if (theSub == nullptr) continue;
    switch (theMode) {
      case 0: theSub->mModeValue = 2; break;
      case 1: theSub->mModeValue = 1; break;
      case 4:
        theSub->mNeverReturnHome = 1;
        // Mode value 2 also has an effect in this class: CollectUnits leaves out the units of such
        // a subgroup.
        theSub->mModeValue = 2;
        break;
      case 5: theSub->mModeValue = 1; break;
      default: break;
    }
    theSub->RequestUnits(theLists.first, theLists.second);
    mSubGroups.push_back(theSub);
    // The units are requested and the subgroup listed before the task arrives, so the task is
    // assigned to a subgroup that is already part of the group.
    if (theTask.mValid != 0) theSub->AssignTask(theTask);
  }
}

KDCPAttackSubGroup* KDCPAttackGroup::FindSubGroupOfUnit(const KDComplexUnit* inUnit) const {
  for (auto theSub = mSubGroups.rbegin(); theSub != mSubGroups.rend(); ++theSub) {
    if ((*theSub)->ContainsUnit(inUnit)) return *theSub;
  }
  return nullptr;
}

KDCPAttackSubGroup* KDCPAttackGroup::FindSubGroupByID(int32_t inID) const {
  for (auto theSub = mSubGroups.rbegin(); theSub != mSubGroups.rend(); ++theSub) {
    if ((*theSub)->GetID() == inID) return *theSub;
  }
  return nullptr;
}

// Appends to the caller's list without clearing it, so several groups can be gathered into one
// list.
void KDCPAttackGroup::CollectUnits(std::vector<KDComplexUnit*>& outUnits) const {
  for (const KDCPAttackSubGroup* theSub : mSubGroups) {
    if (theSub->mModeValue == 2) continue;
    outUnits.insert(outUnits.end(), theSub->GetUnits().begin(), theSub->GetUnits().end());
  }
}

// Stops at the first subgroup that accepts the exchange; false means that none did.
bool KDCPAttackGroup::ReplaceUnit(KDComplexUnit* inOld, KDComplexUnit* inNew) {
  for (auto theSub = mSubGroups.rbegin(); theSub != mSubGroups.rend(); ++theSub) {
    if ((*theSub)->ReplaceUnit(inOld, inNew)) return true;
  }
  return false;
}

// Continent id 0 means that the group belongs to no continent, so the answer is then false even
// for a unit it holds.
bool KDCPAttackGroup::IsContinentGroupHolding(const KDComplexUnit* inUnit) const {
  return mContinentID != 0 && FindSubGroupOfUnit(inUnit) != nullptr;
}

// Brings area ids up to date after the regions have changed. First each subgroup's task has its
// area refreshed, then a continent group picks the region in which most of its units stand.
void KDCPAttackGroup::RecomputeContinent() {
  for (auto theSub = mSubGroups.rbegin(); theSub != mSubGroups.rend(); ++theSub) {
    KDCPAGTask theTask = (*theSub)->GetTask();
    if (theTask.mLocation.mAreaID != 0) {
      theTask.mLocation.RefreshArea();
      (*theSub)->AssignTask(theTask);
    }
  }
  // A task group is not tied to a region, so its continent id is left as it is.
  if (IsTaskGroup()) return;
  std::map<uint16_t, int32_t> theCounts;
  for (const KDCPAttackSubGroup* theSub : mSubGroups) {
    const uint16_t theID = theSub->GetDominantContinent();
    // Counts units, not subgroups: one subgroup of 5 in region 8 loses to two subgroups of 3 in
    // region 2, which add up to 6. Subgroups without a dominant region have no vote.
    if (theID != 0) theCounts[theID] += theSub->GetUnitCount();
  }
  uint16_t theBest = 0;
  int32_t theBestCount = -1;
  for (const auto& [theID, theCount] : theCounts) {
    // The map runs through the ids in ascending order and the test is strict, so the lowest id
    // wins a tie. The count starts at -1, which lets a region whose subgroups are empty still be
    // chosen; with no region at all the result is 0.
    if (theCount > theBestCount) {
      theBest = theID;
      theBestCount = theCount;
    }
  }
  mContinentID = theBest;
}

// Restore reads in exactly this order, so a change here needs the same change there. The kind
// stands before each subgroup's record because the reader must create the right type before it can
// read the rest. The first failure stops all further writing and is returned.
ESResult KDCPAttackGroup::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult r = mTask.Persist(inMajor, inMinor, outFile);
  if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(mSubGroups.size()));
  for (size_t i = 0; r == keseOK && i < mSubGroups.size(); ++i) {
    r = outFile.Write(mSubGroups[i]->GetKind());
    if (r == keseOK) r = mSubGroups[i]->Persist(inMajor, inMinor, outFile);
  }
  if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(mOrders.size()));
  for (size_t i = 0; r == keseOK && i < mOrders.size(); ++i) r = mOrders[i].Persist(inMajor, inMinor, outFile);
  if (r == keseOK) r = outFile.Write(mGroupID);
  if (r == keseOK) r = outFile.Write(mContinentID);
  if (r == keseOK) r = outFile.Write(mDisbanded);
  return r;
}

// Adds to the lists instead of replacing the subgroups, so it expects a newly made group. Pointers
// are not usable until RepairPointers has run.
ESResult KDCPAttackGroup::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult r = mTask.Restore(inMajor, inMinor, inFile);
  uint32_t theCount = 0;
  if (r == keseOK) r = inFile.Read(theCount);
  // Every subgroup record holds at least its kind and id.
  if (r == keseOK && theCount > inFile.GetRemaining() / 8) r = keseCorruptData;
  for (uint32_t i = 0; r == keseOK && i < theCount; ++i) {
    int32_t theKind = 0;
    r = inFile.Read(theKind);
    // A kind no subgroup is made of would leave its record unread and every
    // record after it misread.
    KDCPAttackSubGroup* const theSub = r == keseOK ? MakeSubGroup(theKind) : nullptr;
    if (r == keseOK && theSub == nullptr) r = keseCorruptData;
    if (theSub != nullptr) {
      // Listed before its record is read, so that the group's destructor releases it if reading
      // fails halfway.
      mSubGroups.push_back(theSub);
      r = theSub->Restore(inMajor, inMinor, inFile);
    }
  }
  if (r == keseOK) r = inFile.Read(theCount);
  // Checks the count against the bytes left before resizing, so a damaged count cannot ask for a
  // huge allocation. If the remaining bytes hold 10 records, a count of 11 is rejected.
  if (r == keseOK && theCount > inFile.GetRemaining() / KDCPAGOrder::kRecordSize) r = keseCorruptData;
  if (r == keseOK) mOrders.resize(theCount);
  for (uint32_t i = 0; r == keseOK && i < theCount; ++i) r = mOrders[i].Restore(inMajor, inMinor, inFile);
  if (r == keseOK) r = inFile.Read(mGroupID);
  if (r == keseOK) r = inFile.Read(mContinentID);
  if (r == keseOK) r = inFile.Read(mDisbanded);
  return r;
}

// Runs after loading. Subgroups are repaired before the orders, which look theirs up through the
// commander. Then subgroups that have nothing left to do are removed.
ESResult KDCPAttackGroup::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  ESResult r = mTask.RepairPointers(inMajor, inMinor);
  for (size_t i = 0; r == keseOK && i < mSubGroups.size(); ++i) r = mSubGroups[i]->RepairPointers(inMajor, inMinor);
  for (size_t i = 0; r == keseOK && mCommander != nullptr && i < mOrders.size(); ++i) {
    r = mOrders[i].RepairPointers(inMajor, inMinor, *mCommander);
  }
  bool theRemoved = true;
  while (theRemoved) {
    theRemoved = false;
    for (KDCPAttackSubGroup* theSub : mSubGroups) {
      // Without a target player all subgroups go. With one, a subgroup goes only if it has no
      // units and none on the way, so one still waiting for its units is kept.
      if (mTask.mTargetPlayer == nullptr || (!theSub->HasUnits() && !theSub->HasUnitsOnTheWay())) {
        RemoveSubGroup(theSub);
        theRemoved = true;
        // RemoveSubGroup erases from the vector being walked, which ends the validity of this
        // loop, so the search starts over. Each round removes one subgroup, and the outer loop
        // stops after a round that removes none.
        break;
      }
    }
  }
  if (mTask.mTargetPlayer == nullptr) mContinentID = 0;
  return r;
}

// Multiplying at each step makes the order of the subgroups count. Group 2 on continent 5, not
// disbanded, starts at 31; one subgroup with checksum 4 makes 31 * 7 + 4 = 221, and two queued
// orders make 223. Orders enter by number only, voided ones included.
uint32_t KDCPAttackGroup::GetChecksum() const {
  uint32_t theSum = static_cast<uint32_t>(mGroupID) * 13u + mContinentID + mDisbanded;
  for (const KDCPAttackSubGroup* theSub : mSubGroups) theSum = theSum * 7u + theSub->GetChecksum();
  return theSum + static_cast<uint32_t>(mOrders.size());
}
