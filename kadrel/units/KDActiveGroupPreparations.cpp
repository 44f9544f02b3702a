// How an active group readies an order that only some of its members can
// carry out: the others leave it, and those that can walk are sent together,
// as a second group, to the order's tile.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/um/UMFastMath.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {
constexpr int32_t kWalkerExcludedKind = 31;
/// Object types that keep a place in an attack whatever their damage.
constexpr int32_t kSeesTargetType = 507;
constexpr int32_t kAlwaysConvertsType = 779;
constexpr int32_t kNoWalkTypes[] = {507, 1385, 1463};
constexpr uint8_t kPlayerZero = 0;
constexpr int32_t kPrepLandCitizenKind = 6;
constexpr int32_t kPrepNavalCitizenKind = 22;
constexpr int32_t kPrepGateKind = 25;
/// Class flag of citizens kept from gathering and other citizen work.
constexpr uint32_t kPrepNoCitizenWorkFlag = 61;
/// Class flag of carriers whose passengers fight from aboard.
constexpr uint32_t kPrepFightsFromAboardFlag = 42;
constexpr int32_t kPrepNoAnimal = 1000;

bool IsCitizenKind(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr &&
         (inUnit.mUnitClass->mKind == kPrepLandCitizenKind || inUnit.mUnitClass->mKind == kPrepNavalCitizenKind);
}

/// A citizen that takes orders and lives, and may do citizen work.
bool IsWorkingCitizen(const KDComplexUnit& inUnit) {
  return inUnit.mAcceptsOrders != 0 && inUnit.mHitPoints >= 1 && IsCitizenKind(inUnit) &&
         !inUnit.mUnitClass->TestFlag(kPrepNoCitizenWorkFlag);
}

bool IsGameAnimal(const KDUnit& inUnit) { return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mAnimalValue != kPrepNoAnimal; }

float PrepDistance(const GE3DPoint& inA, const GE3DPoint& inB) {
  const float dx = inA.x - inB.x, dy = inA.y - inB.y;
  return std::sqrt(dx * dx + dy * dy);
}

int32_t PrepTypeOf(const KDComplexUnit& inUnit) { return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mClassID : 0; }

bool IsConverter(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr && (inUnit.mUnitClass->mIsPriest != 0 || inUnit.mUnitClass->mConversionRate != 0.0f);
}

/// Object types that count as attackers whatever their damage: units whose
/// harm comes from a power, a charge or their passengers rather than a blow.
constexpr int32_t kAttackerTypes[] = {182, 507, 615, 660, 781, 957, 1385, 1463, 1502, 1503, 1561};
/// An object type that attacks only in its own special category.
constexpr int32_t kCategoryBoundType = 1393;
constexpr int32_t kCategoryOfBoundType = 7;

/// Whether the member can take part in an attack in a group of the
/// category: it does damage, converts, carries fighters, has an attack mode
/// (an armed building) or is of a type that attacks by other means.
bool CanAttack(const KDComplexUnit& inUnit, int32_t inCategory) {
  const KDUnitClass* const theClass = inUnit.mUnitClass;
  if (theClass == nullptr) return false;
  if (theClass->mClassID == kCategoryBoundType) return inCategory == kCategoryOfBoundType;
  return inUnit.GetAttackDamage() != 0.0f || IsConverter(inUnit) || theClass->TestFlag(kPrepFightsFromAboardFlag) ||
         theClass->mTargetValues.mBuildingState != 0 ||
         std::find(std::begin(kAttackerTypes), std::end(kAttackerTypes), theClass->mClassID) != std::end(kAttackerTypes);
}

/// Whether the unit may hurt the target: an air unit never fires on a
/// water unit of player 0 (the world's own boats and animals).
bool CanHurt(const KDComplexUnit& inUnit, const KDUnit& inTarget) {
  const KDUnitClass* theClass = inUnit.mUnitClass;
  const KDUnitClass* theTargetClass = inTarget.mUnitClass;
  if (theClass != nullptr && theTargetClass != nullptr && (theClass->mMovementDomain & kkdmdAir) != 0 &&
      (theTargetClass->mMovementDomain & kkdmdWater) != 0 && inTarget.GetOwner() != nullptr &&
      inTarget.GetOwner()->GetNumber() == kPlayerZero) {
    return false;
  }
  return inUnit.CanDamageUnit(&inTarget);
}

/// Whether the unit covers several tiles and keeps the walker out of them.
bool BlocksWalker(const KDUnit* inStanding, const KDComplexUnit& inWalker) {
  if (inStanding == nullptr || inStanding->mUnitClass == nullptr || inStanding->mUnitClass->mFootprintSize <= 1) return false;
  return inStanding->mComplexUnit == nullptr || !inStanding->mComplexUnit->IsPassableFor(false, &inWalker);
}

/// The first unit on the tile that covers several tiles and keeps the
/// walker out, in the tile's own order.
const KDUnit* BlockerOnTile(int32_t inX, int32_t inY, const KDComplexUnit& inWalker) {
  const RTSTile* theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inX, inY) : nullptr;
  if (theTile == nullptr) return nullptr;
  for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
    const auto* theUnit = dynamic_cast<const KDUnit*>(theNode->mUnit);
    if (theUnit != nullptr && theUnit->mComplexUnit != &inWalker && BlocksWalker(theUnit, inWalker)) return theUnit;
  }
  return nullptr;
}

/// The tile a walker heads for: the order's tile, or the nearest tile of the
/// footprint of a unit that covers several tiles, stands there and does not
/// let the walker through (the given unit, else one found on the tile).
void WalkTile(const KDComplexUnit& inWalker, const KDUnit* inStanding, int32_t& ioX, int32_t& ioY) {
  if (inStanding == nullptr) inStanding = BlockerOnTile(ioX, ioY, inWalker);
  if (!BlocksWalker(inStanding, inWalker)) return;
  int32_t theX = ioX, theY = ioY;
  inWalker.GetNearestFootprintTile(*inStanding, theX, theY);
  if (gWorld.mMap != nullptr && gWorld.mMap->GetTile(theX, theY) != nullptr) {
    ioX = theX;
    ioY = theY;
  }
}
}  // namespace

KDActiveGroup* KDActiveGroup::SendWalkers(const std::vector<KDComplexUnit*>& inWalkers, int32_t inColumn, int32_t inRow,
                                          const KDUnit* inStanding) {
  if (inWalkers.empty()) return nullptr;
  KDActiveGroup* theSent = nullptr;
  auto* theGroup = new KDActiveGroup(mOwner);
  for (KDComplexUnit* theUnit : inWalkers) theGroup->TakeUnit(theUnit, true);
  if (theGroup->RemoveInvalidMembers(true) > 0) {
    theGroup->SetFormation(GetFormation());
    const KDComplexUnit* theFirst = theGroup->mMembers.front();
    int32_t theColumn = inColumn, theRow = inRow;
    WalkTile(*theFirst, inStanding, theColumn, theRow);
    const float theX = static_cast<float>(theColumn), theY = static_cast<float>(theRow);
    const GE3DPoint theFrom = theFirst->GetPosition();
    const float theYaw = UMArcTan2(-(theX - theFrom.x), theY - theFrom.y);
    theGroup->SetGoal(std::make_unique<KDUGLocation>(GE3DPoint{theX, theY, 0.0f}, uint8_t{1}, uint8_t{1}, uint8_t{1}, theYaw,
                                                     uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}),
                      mQueueOrders != 0);
    theGroup->SetOrderAction(kkdgoaPrepareToMove);
    if (mOwner != nullptr) {
      mOwner->AddNewGroup(theGroup);
      theSent = theGroup;
    }
    theGroup->AssignOrder();
  }
  theGroup->Dereference();
  return theSent;
}

void KDActiveGroup::AcknowledgeWithMember(bool inAcknowledge) {
  if (!inAcknowledge || mOwner == nullptr || mMembers.empty()) return;
  const auto theLast = static_cast<int32_t>(mMembers.size()) - 1;
  mOwner->AcknowledgeOrder(mMembers[static_cast<size_t>(KDSynchronizedRandomInt(0, theLast))]);
}

bool KDActiveGroup::IsWalker(const KDComplexUnit& inUnit) {
  return inUnit.mHitPoints > 0 && inUnit.GetMoveSpeed() > 0.0f &&
         (inUnit.mUnitClass == nullptr || inUnit.mUnitClass->mKind != kWalkerExcludedKind);
}

void KDActiveGroup::RemoveNonAttackers() {
  for (uint32_t i = GetMemberCount(); i-- > 0;) {
    KDComplexUnit* theUnit = mMembers[i];
    const bool theStays =
        theUnit->mAcceptsOrders != 0 && theUnit->mHitPoints > 0 && theUnit->mIsComplete != 0 && CanAttack(*theUnit, mCategory);
    if (!theStays) RemoveMember(theUnit);
  }
}

void KDActiveGroup::SplitOffNonAttackers(KDUnit* inTarget, bool inConvert, bool inAcknowledge) {
  RemoveNonAttackers();
  if (inTarget == nullptr) return;
  std::vector<KDComplexUnit*> theWalkers;
  for (KDComplexUnit* theUnit : std::vector<KDComplexUnit*>(mMembers)) {
    const bool theConverts =
        PrepTypeOf(*theUnit) == kAlwaysConvertsType ||
        ((IsConverter(*theUnit) || (inConvert && theUnit->GetAttackDamage() > 0.0f)) && KDCanConvertUnit(*theUnit, inTarget));
    const bool theHurts = CanHurt(*theUnit, *inTarget);
    bool theStays = theConverts || theHurts;
    if (theStays && PrepTypeOf(*theUnit) == kSeesTargetType && mOwner != nullptr) {
      theStays = KDIsUnitVisibleToPlayer(*inTarget, *mOwner, 0);
    }
    if (theStays) continue;
    const bool theKeepsPlace = std::find(std::begin(kNoWalkTypes), std::end(kNoWalkTypes), PrepTypeOf(*theUnit)) != std::end(kNoWalkTypes);
    const bool theArmedBuilding = theUnit->IsBuildingClass() && theUnit->GetAttackDamage() > 0.0f;
    // Units of the weapon-queue role and those that fight from aboard stay
    // where they are.
    const KDUnitClass* theClass = theUnit->mUnitClass;
    const bool theStaysPut = theClass != nullptr && (theClass->GetRoleCode() == kkdRoleWeaponQueue ||
                                                     theClass->TestFlag(kPrepFightsFromAboardFlag));
    if (!theHurts && !theKeepsPlace && !theArmedBuilding && !theStaysPut && theUnit->mContainer == nullptr &&
        IsWalker(*theUnit)) {
      theWalkers.push_back(theUnit);
    }
    RemoveMember(theUnit);
  }
  if (KDActiveGroup* theSent = SendWalkers(theWalkers, inTarget->mTileX, inTarget->mTileY, inTarget)) {
    theSent->AcknowledgeWithMember(inAcknowledge);
  }
}

void KDActiveGroup::PrepareUnloadOrder(int32_t inColumn, int32_t inRow, bool inAcknowledge) {
  std::vector<KDComplexUnit*> theWalkers;
  for (KDComplexUnit* theUnit : std::vector<KDComplexUnit*>(mMembers)) {
    const bool theCarrier = theUnit->mAcceptsOrders != 0 && theUnit->mHitPoints > 0 && theUnit->mUnitClass != nullptr &&
                            theUnit->mUnitClass->mIsTransport != 0;
    if (theCarrier) continue;
    // Mobile buildings walk to an unload tile too.
    if (theUnit->mHitPoints > 0 && theUnit->GetMoveSpeed() > 0.0f) theWalkers.push_back(theUnit);
    RemoveMember(theUnit);
  }
  const KDUnit* theStanding = nullptr;
  SendWalkers(theWalkers, inColumn, inRow, theStanding);
  AcknowledgeWithMember(inAcknowledge);
}

void KDActiveGroup::SendWalkersAndAcknowledge(const std::vector<KDComplexUnit*>& inWalkers, int32_t inColumn, int32_t inRow,
                                              const KDUnit* inStanding, bool inAcknowledge) {
  if (KDActiveGroup* theSent = SendWalkers(inWalkers, inColumn, inRow, inStanding)) {
    theSent->AcknowledgeWithMember(inAcknowledge);
  }
}

void KDActiveGroup::PrepareBuildOrder(int32_t inTechID, int32_t inColumn, int32_t inRow, bool inAcknowledge) {
  // Every machine reads the owner's own table, never the local player's.
  const KDTechTreeNode* theNode =
      mOwner != nullptr && mOwner->mTechTree != nullptr ? mOwner->mTechTree->GetDatabaseRecord(inTechID) : nullptr;
  const KDUnitClass* theBuilt = theNode != nullptr && theNode->mData != nullptr ? KDGetUnitClass(theNode->mData->mUnitClass) : nullptr;
  const bool theGate = theBuilt != nullptr && theBuilt->mKind == kPrepGateKind;
  std::vector<KDComplexUnit*> theWalkers;
  for (KDComplexUnit* theUnit : std::vector<KDComplexUnit*>(mMembers)) {
    bool theBuilds = theUnit->mAcceptsOrders != 0 && theUnit->mHitPoints > 0 && IsCitizenKind(*theUnit) && theNode != nullptr;
    if (theBuilds && !(theGate && theUnit->mUnitClass->mKind == kPrepLandCitizenKind)) {
      theBuilds = theNode->HasListedID(theUnit->mUnitClass->mClassID);
    }
    if (theBuilds) continue;
    if (IsWalker(*theUnit)) theWalkers.push_back(theUnit);
    RemoveMember(theUnit);
  }
  SendWalkersAndAcknowledge(theWalkers, inColumn, inRow, nullptr, inAcknowledge);
}

void KDActiveGroup::KeepCitizens() {
  for (uint32_t i = GetMemberCount(); i-- > 0;) {
    KDComplexUnit* theUnit = mMembers[i];
    if (theUnit->mAcceptsOrders == 0 || theUnit->mHitPoints < 1 || !IsCitizenKind(*theUnit)) RemoveMember(theUnit);
  }
}

void KDActiveGroup::PrepareCitizenOrderAt(int32_t inColumn, int32_t inRow, bool inAcknowledge) {
  std::vector<KDComplexUnit*> theWalkers;
  for (KDComplexUnit* theUnit : std::vector<KDComplexUnit*>(mMembers)) {
    if (IsWorkingCitizen(*theUnit)) continue;
    if (IsWalker(*theUnit)) theWalkers.push_back(theUnit);
    RemoveMember(theUnit);
  }
  SendWalkersAndAcknowledge(theWalkers, inColumn, inRow, nullptr, inAcknowledge);
}

void KDActiveGroup::PrepareGatherOrder(KDComplexUnit* inResource, bool inAcknowledge) {
  if (inResource == nullptr) return;
  const bool theAnimal = IsGameAnimal(*inResource);
  const GE3DPoint theAt = inResource->GetPosition();
  std::vector<KDComplexUnit*> theHunters, theWalkers;
  for (KDComplexUnit* theUnit : std::vector<KDComplexUnit*>(mMembers)) {
    if (IsWorkingCitizen(*theUnit)) continue;
    const bool theMobile = theUnit->GetMoveSpeed() > 0.0f;
    const bool theInRange = theAnimal && theUnit->GetAttackRange() >= PrepDistance(theUnit->GetPosition(), theAt);
    const bool theGoes = theUnit->mHitPoints > 0 && (theUnit->mUnitClass == nullptr || theUnit->mUnitClass->mKind != kWalkerExcludedKind) &&
                         (theMobile || theInRange);
    if (theGoes) {
      const bool theCarriesFighters = theUnit->GetCargoCount() > 0 && theUnit->mUnitClass != nullptr &&
                                      theUnit->mUnitClass->TestFlag(kPrepFightsFromAboardFlag);
      if (theAnimal && (CanHurt(*theUnit, *inResource) || theCarriesFighters)) {
        theHunters.push_back(theUnit);
      } else if (theMobile) {
        theWalkers.push_back(theUnit);
      }
    }
    RemoveMember(theUnit);
  }
  if (!theHunters.empty()) {
    auto* theHunt = new KDActiveGroup(mOwner);
    for (KDComplexUnit* theUnit : theHunters) theHunt->TakeUnit(theUnit, true);
    if (theHunt->GetMemberCount() > 0 && mOwner != nullptr) {
      theHunt->SetFormation(GetFormation());
      theHunt->SetGoal(std::make_unique<KDUGAttackUnit>(theHunt->mMembers.front(), inResource, uint8_t{1}), mQueueOrders != 0);
      theHunt->SetOrderAction(kkdgoaAttackEnemyUnit);
      mOwner->AddNewGroup(theHunt);
      theHunt->AssignOrder();
      theHunt->AcknowledgeWithMember(inAcknowledge);
    }
    theHunt->Dereference();
  }
  SendWalkersAndAcknowledge(theWalkers, inResource->mTileX, inResource->mTileY, inResource, inAcknowledge);
}
