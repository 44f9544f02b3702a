// What a builder does under its build-and-repair order: the actions its
// behaviour script hands to the goal (start of work, waiting for the site,
// cancelling, the shortage report, the next task) and the goal's
// conditions.
#include <algorithm>
#include <cmath>

#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDPlacementTests.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUGBuildRepair.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitDelivery.h"
#include "kadrel/units/KDUnitSearches.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kBsRepairBuilding = 4002;
constexpr int32_t kBsWaitForBuildSiteToClear = 4012;
constexpr int32_t kBsConvertToLocationGoal = 4019;
constexpr int32_t kBsTaskSmartCitizen = 4028;
constexpr int32_t kBsInsufficientResources = 4030;
constexpr int32_t kBsDropoffAfterConstruction = 4032;
constexpr int32_t kBsMoveToRepairSite = 8017;
constexpr int32_t kBsMoveToResource = 8008;
constexpr int32_t kBsRepairTextID = 31810;
constexpr int32_t kBsBuildTextID = 10042;
constexpr uint32_t kBsFarmFlag = 53;
constexpr uint32_t kBsFarmSiteFlag = 55;
constexpr uint32_t kBsStorageFlag = 39;
constexpr int32_t kBsWorkSlot = 1;
constexpr int32_t kBsWaitSlot = 7;
constexpr int32_t kBsStandState = 6;
constexpr int32_t kBsWaitState = 3;
constexpr int32_t kBsHelpRadius = 4;
constexpr int32_t kBsFirstRefund = 2;
constexpr int32_t kBsLastRefund = 6;
constexpr uint32_t kBsAliveStateBit = 4;

constexpr int32_t kBsSiteMarkerClass = 240;
constexpr int32_t kBsMaxChainParts = 64;

/// Whether the unit is a part of the chain that the building heads.
bool BsIsPartOfChain(const KDComplexUnit& inHead, const KDUnit* inUnit) {
  // A chain may end in null or close back on its head, and both stop the walk; the part limit ends
  // any other loop. A building without links matches only itself, and a null unit matches nothing.
  int32_t theCount = 0;
  for (const KDComplexUnit* thePart = &inHead; thePart != nullptr && theCount < kBsMaxChainParts;
       thePart = thePart->mTargetState.mNextChainPart, ++theCount) {
    if (thePart == inUnit) return true;
    if (thePart->mTargetState.mNextChainPart == &inHead) break;
  }
  return false;
}

/// Whether the unit's current work is raising the building. Builders find
/// their places beside a site each on its own, and one walking in may be
/// pushed onto the site by another; a builder waiting there is not among
/// the units asked to make room, so it must not hold the site up.
bool BsIsBuilderOf(const KDUnit* inUnit, const KDComplexUnit& inSite) {
  const KDComplexUnit* const theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  const auto* const theGoal = theUnit != nullptr ? dynamic_cast<const KDUGBuildRepair*>(theUnit->mCurrentGoal) : nullptr;
  return theGoal != nullptr && theGoal->mIsRepair == 0 && theGoal->GetTarget() == &inSite;
}

// The pointer must have been a KDUnitGoal* when it became void*, as the static cast relies on
// that. A null pointer or another kind of goal gives null, which the conditions below check for.
KDUGBuildRepair* BsGoal(void* inGoal) { return dynamic_cast<KDUGBuildRepair*>(static_cast<KDUnitGoal*>(inGoal)); }
KDComplexUnit* BsUnit(KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mComplexUnit : nullptr; }
KDComplexUnit* BsTarget(void* inGoal) { return BsGoal(inGoal) != nullptr ? BsGoal(inGoal)->GetTarget() : nullptr; }

bool BsIsFullyBuilt(const KDComplexUnit& inBuilding) { return inBuilding.mHitPoints >= inBuilding.GetMaxHitPoints(); }

void BsSetAndDispatch(KDComplexUnit& ioUnit, int32_t inAction) {
  ioUnit.SetAction(inAction);
  if (ioUnit.mUnitClass != nullptr) ioUnit.mUnitClass->DispatchAction(&ioUnit);
}

/// The next repair step's amount, as a preview.
int32_t BsNextAmount(KDUGBuildRepair& ioGoal, KDComplexUnit& inUnit) { return ioGoal.ComputeBuildAmount(inUnit, true); }

bool BsBuildingDestroyed(KDUnit*, void* g) {
  const KDComplexUnit* t = BsTarget(g);
  return t == nullptr || (t->mHitPoints <= 0 && !t->TestStateBit(kBsAliveStateBit));
}
// More than a test: FinishIfComplete completes a building that has reached full hit points. A
// missing goal or target counts as repaired, while a missing unit does not.
bool BsBuildingRepaired(KDUnit* u, void* g) {
  KDComplexUnit* c = BsUnit(u);
  KDUGBuildRepair* theGoal = BsGoal(g);
  if (theGoal == nullptr || theGoal->GetTarget() == nullptr) return true;
  return c != nullptr && theGoal->FinishIfComplete(*c);
}
bool BsRepairSiteInRange(KDUnit* u, void* g) {
  const KDComplexUnit* c = BsUnit(u);
  const KDComplexUnit* t = BsTarget(g);
  if (c == nullptr || t == nullptr || t->mHitPoints <= 0) return false;
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  KDGetUnitTileBounds(*t, x0, x1, y0, y1);
  // The bounds grow by one tile on each side, corners included. For a building on tiles 10 to 12
  // in both directions, a builder on 9 to 13 is in range and one on 8 is not.
  return c->mTileX >= x0 - 1 && c->mTileX <= x1 + 1 && c->mTileY >= y0 - 1 && c->mTileY <= y1 + 1;
}
// Not the plain opposite of the test above: a unit that is still away but has two or more
// waypoints left gets false from both.
bool BsRepairSiteNotInRange(KDUnit* u, void* g) {
  const KDComplexUnit* c = BsUnit(u);
  return c != nullptr && c->mWaypoints.size() <= 1 && !BsRepairSiteInRange(u, g);
}
// Asking has effects: TestSiteClear shows a hidden building on a clear site, or asks units to
// leave a blocked one.
bool BsBuildSiteClear(KDUnit* u, void* g) {
  KDComplexUnit* c = BsUnit(u);
  return c != nullptr && BsGoal(g) != nullptr && BsGoal(g)->TestSiteClear(*c);
}
bool BsBuildSiteVisible(KDUnit* u, void* g) {
  const KDComplexUnit* c = BsUnit(u);
  const KDUGBuildRepair* theGoal = BsGoal(g);
  if (c == nullptr || theGoal == nullptr) return false;
  const GE3DPoint theAt = c->GetPosition();
  const float dx = theAt.x - theGoal->mTargetCentre.x, dy = theAt.y - theGoal->mTargetCentre.y;
  const float theSight = c->GetLineOfSight();
  // Compares squared distances. With a sight of 6 and a scale of 3 the limit is 36 + 3 = 39, so a
  // builder 6.2 away (38.44) passes and one 6.3 away (39.69) does not.
  return dx * dx + dy * dy <= theSight * theSight + static_cast<float>(theGoal->mTargetScale);
}
bool BsBuildSiteValid(KDUnit*, void* g) {
  const KDUGBuildRepair* theGoal = BsGoal(g);
  const KDComplexUnit* t = BsTarget(g);
  if (theGoal == nullptr || t == nullptr) return false;
  if (theGoal->mIsRepair != 0) return true;
  // No hidden unit with hit points may stand on the site.
  std::vector<U2DPoint> theTiles;
  KDGetUnitTiles(*t, theTiles, true, false);
  std::vector<KDUnit*> theUnits;
  for (const U2DPoint& theTile : theTiles) {
    KDCollectUnitsOnTile(theTile.mX, theTile.mY, theUnits, true);
    for (const KDUnit* theUnit : theUnits) {
      // The limit is above 1, so a hidden unit with exactly 1 hit point does not make the site
      // invalid.
      if (theUnit != nullptr && theUnit != t && theUnit->IsHidden() && theUnit->mHitPoints > 1) return false;
    }
  }
  return true;
}
// True for a building with no paid cost that the player cannot afford now. An unpaid but
// affordable one gives false, as does one with anything in mPaidCost.
bool BsBuildingNotPaidFor(KDUnit*, void* g) {
  const KDUGBuildRepair* theGoal = BsGoal(g);
  const KDComplexUnit* t = BsTarget(g);
  if (theGoal == nullptr || t == nullptr || theGoal->GetPlayer() == nullptr || !t->mPaidCost.empty()) return false;
  return !theGoal->GetPlayer()->CanAfford(theGoal->GetTechnologyNode(), theGoal->mTargetType, 1.0f, 1, nullptr);
}
bool BsGoalIsBuild(KDUnit*, void* g) {
  const KDUGBuildRepair* theGoal = BsGoal(g);
  const KDComplexUnit* t = BsTarget(g);
  return theGoal != nullptr && (theGoal->mIsRepair == 0 ||
                                (t != nullptr && t->mUnitClass != nullptr && t->mUnitClass->TestFlag(kBsFarmSiteFlag)));
}
bool BsCannotAffordRepair(KDUnit* u, void* g) {
  KDComplexUnit* c = BsUnit(u);
  KDUGBuildRepair* theGoal = BsGoal(g);
  if (c == nullptr || theGoal == nullptr || theGoal->mIsRepair == 0 || theGoal->GetPlayer() == nullptr) return false;
  // The amount is a preview, so asking neither counts the worker nor uses up the first-tick
  // adjustment.
  return !theGoal->GetPlayer()->CanAffordRepair(c, theGoal->GetTarget(), BsNextAmount(*theGoal, *c), nullptr);
}
bool BsRepairIsSpecialUnit(KDUnit*, void* g) {
  const KDComplexUnit* t = BsTarget(g);
  return t != nullptr && t->mUnitClass != nullptr && t->mUnitClass->mKind == kkdKindChainGate && t->mActionID != 15001;
}
bool BsBetterSiteFound(KDUnit* u, void* g) {
  KDComplexUnit* c = BsUnit(u);
  return c != nullptr && BsGoal(g) != nullptr && BsGoal(g)->ReportBetterSite(*c);
}
bool BsDropoffForMyResource(KDUnit* u, void* g) {
  const KDComplexUnit* c = BsUnit(u);
  const KDComplexUnit* t = BsTarget(g);
  return c != nullptr && t != nullptr && c->mCarriedAmount > 0 && KDStorageTakesResource(*t, c->mCarriedResourceType);
}

}  // namespace

// Needs no goal object: the functions listed here get the goal as their second argument and accept
// a null one. Other ids go to the base goal.
KDUnitConditionFunction KDUGBuildRepair::FindConditionTest(int32_t inConditionID) {
  switch (inConditionID) {
    case 2001: return &BsBuildingDestroyed;
    case 4001: return &BsBuildingRepaired;
    case 4014: return &BsRepairSiteInRange;
    case 4021: return &BsBuildSiteClear;
    case 4022: return &BsBuildSiteVisible;
    case 4023: return &BsBuildSiteValid;
    case 4030: return &BsBuildingNotPaidFor;
    case 4031: return &BsGoalIsBuild;
    case 4036: return &BsCannotAffordRepair;
    case 4037: return &BsRepairIsSpecialUnit;
    case 4040: return &BsRepairSiteNotInRange;
    case 4041: return &BsBetterSiteFound;
    case 4043: return &BsDropoffForMyResource;
    default: return KDUnitGoal::FindConditionTest(inConditionID);
  }
}

KDUnitConditionFunction KDUGBuildRepair::GetConditionTest(int32_t inConditionID) const {
  return FindConditionTest(inConditionID);
}

bool KDUGBuildRepair::FinishIfComplete(KDComplexUnit& inUnit) {
  if (mTarget == nullptr || !BsIsFullyBuilt(*mTarget)) return false;
  // The flag test keeps a second builder, or a finished repair, from completing the building
  // again.
  if (mTarget->mIsComplete == 0) KDFinishConstruction(&inUnit, *mTarget, mPlayer);
  // Compared after the completion, so a unit that has another goal by then gets false. No member
  // is touched on that path, and the worker count is left to a later call or the destructor.
  if (inUnit.mCurrentGoal != this) return false;
  UncountWorker();
  return true;
}

// A true result also means that mTarget and its class are set; IsSiteClear and AskUnitsToLeaveSite
// dereference both on the strength of it.
bool KDUGBuildRepair::ClearsItsSite() const {
  const KDUnitClass* theClass = mTarget != nullptr ? mTarget->mUnitClass : nullptr;
  return mIsRepair == 0 && theClass != nullptr && theClass->mClearsBuildSite != 0 && !theClass->TestFlag(kBsFarmFlag);
}

// Checks tile by tile in two stages. A tile that is empty, or held by the building alone or by a
// lone marker, goes on to a second list of units that must give way. A tile with other occupants
// passes only if each of them is a part of the building's chain. The first blocked tile ends the
// search.
bool KDUGBuildRepair::IsSiteClear(const KDComplexUnit& inUnit) const {
  if (!ClearsItsSite()) return true;
  const KDUnitClass& theClass = *mTarget->mUnitClass;
  std::vector<U2DPoint> theTiles;
  KDGetUnitTiles(*mTarget, theTiles, true, false);
  std::vector<KDUnit*> theListed, theGivingWay;
  for (const U2DPoint& theTile : theTiles) {
    KDGetUnitsOnTile(mPlayer, theClass.mClassID, theTile, false, theListed, false);
    // A marker is excused only when alone: with a second unit on the tile it is judged like any
    // other occupant.
    const KDUnit* const theOnly = theListed.size() == 1 ? theListed.front() : nullptr;
    const bool theOnlyMarker = theOnly != nullptr && theOnly->mUnitClass != nullptr &&
                               theOnly->mUnitClass->mClassID == kBsSiteMarkerClass && mTarget->IsBuildingClass();
    if (theListed.empty() || theOnly == mTarget || theOnlyMarker) {
      KDIsBuildTileFree(mPlayer, theClass.mClassID, theTile, false, theGivingWay);
      // The building never gives way to itself, nor its parts to each other,
      // nor its own builders (the asking worker among them) to the site.
      std::erase_if(theGivingWay, [this, &inUnit](const KDUnit* inOther) {
        // The asking worker is named by itself, so it is excused even when this goal is not its
        // current one.
        return inOther == &inUnit || BsIsPartOfChain(*mTarget, inOther) || BsIsBuilderOf(inOther, *mTarget);
      });
      if (!theGivingWay.empty()) return false;
      continue;
    }
    // Parts of the same gate never hold each other up.
    for (const KDUnit* theUnit : theListed) {
      if (!BsIsPartOfChain(*mTarget, theUnit)) return false;
    }
  }
  return true;
}

void KDUGBuildRepair::AskUnitsToLeaveSite() {
  if (!ClearsItsSite()) return;
  KDNotifyUnitsOnFootprint(mTarget, *mTarget->mUnitClass, mPlayer, U2DPoint{mTarget->mTileX, mTarget->mTileY}, false);
}

// Brings the building onto the map once nothing blocks its tiles. When the site is clear and the
// building already visible, a call changes nothing, so it can be repeated.
bool KDUGBuildRepair::TestSiteClear(KDComplexUnit& inUnit) {
  if (mTarget == nullptr) return false;
  if (!IsSiteClear(inUnit)) {
    AskUnitsToLeaveSite();
    return false;
  }
  if (mTarget->IsHidden()) {
    mTarget->SetHiddenFlag(false);
    // PerformWork ignores a building below 1 hit point, so without this floor the site would
    // appear but gain nothing from work.
    if (mTarget->mHitPoints < 1) mTarget->mHitPoints = 1;
  }
  return true;
}

void KDUGBuildRepair::StartWork(KDComplexUnit& inUnit) {
  inUnit.SetResearchItem(mTechnologyID);
  inUnit.SetWorkTarget(mTarget);
  inUnit.PlayAnimation(kBsWorkSlot, -1, 0, false);
  if (mTarget != nullptr && inUnit.mCarriedAmount > 0 && mTarget->mHitPoints > 0 &&
      KDStorageTakesResource(*mTarget, inUnit.mCarriedResourceType)) {
    KDDeliverCarriedResource(inUnit, *mTarget);
  }
  inUnit.ClearWaypoints();
  inUnit.mPhysicsAction = kBsStandState;
  inUnit.mCurrentSpeed = 0.0f;
}

void KDUGBuildRepair::WaitForSite(KDComplexUnit& inUnit) {
  inUnit.mPhysicsAction = kBsWaitState;
  inUnit.mCurrentSpeed = 0.0f;
  inUnit.ClearWaypoints();
  inUnit.PlayAnimation(kBsWaitSlot, -1, 0, false);
  AskUnitsToLeaveSite();
}

void KDUGBuildRepair::Cancel(KDComplexUnit& inUnit) {
  // The location is copied before the building is killed, so the citizen still has somewhere to go
  // when the target is lost.
  GE3DPoint thePoint = mTargetLocation;
  if (mTarget != nullptr) {
    if (thePoint.x == 0.0f) thePoint = mTarget->GetPosition();
    if (mTarget->IsHidden() && mTarget->mHitPoints > 0) {
      // The site never rose: its cost goes back to the player.
      if (mPlayer != nullptr && mNode != nullptr) {
        for (int32_t theKind = kBsFirstRefund; theKind <= kBsLastRefund; ++theKind) {
          // The refund is figured from the technology's cost and the player's own adjustment; a
          // kind with no cost adds nothing.
          const int32_t theCost = mPlayer->AdjustCost(mNode->GetCost(theKind, 0, 1.0f));
          if (theCost > 0) mPlayer->AddResourceAmount(theKind, theCost);
        }
      }
      UncountWorker();
      mTarget->Kill(false, true, true, true, nullptr);
    }
  }
  // Turns the order into a walk: the new goal goes in front, so the citizen heads for the stored
  // place instead of working.
  inUnit.PushGoalFront(std::make_unique<KDUGLocation>(thePoint, uint8_t{0}, uint8_t{1}, uint8_t{0}, 0.0f, uint8_t{0},
                                                      uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}),
                       false, 0);
}

void KDUGBuildRepair::ReportShortage(KDComplexUnit& inUnit) {
  if (mPlayer == nullptr) return;
  int32_t theCode = 0;
  int32_t theText = kBsBuildTextID;
  if (mIsRepair != 0) {
    theText = kBsRepairTextID;
    mPlayer->CanAffordRepair(&inUnit, mTarget, BsNextAmount(*this, inUnit), &theCode);
  } else {
    int32_t theStringID = 0;
    mPlayer->CanResearchTech(mTechnologyID, inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mClassID : 0, 1, true, 0, false,
                             false, &theStringID, &theCode);
  }
  // A code of 3 becomes event kind 13, for example, and a code left at 0 becomes kind 8.
  mPlayer->mEvents.AddEventByStringID(KDShortageEventKind(theCode), mPlayer, theText, -1, false, 0);
}

// Picks the next task by what was built. Farms come first, then storages, and other buildings lead
// to a search for a site to help on. Each branch ends the method, so a citizen gets at most one
// task, and none if nothing is found. Citizens of players that are not human are left alone.
void KDUGBuildRepair::TaskSmartCitizen(KDComplexUnit& inUnit) {
  const KDPlayer* theOwner = inUnit.GetOwner();
  if (theOwner == nullptr || !theOwner->IsHuman() || mTarget == nullptr || mTargetClass == nullptr) return;
  if (mTargetClass->TestFlag(kBsFarmFlag) || mTargetClass->TestFlag(kBsFarmSiteFlag)) {
    // A finished farm is worked by its builder.
    KDWorkFarm(*mTarget, inUnit, false);
    return;
  }
  if (mTargetClass->TestFlag(kBsStorageFlag)) {
    // A new storage: its builder drops its load and gathers beside it.
    if (inUnit.mCarriedAmount > 0 && KDStorageTakesResource(*mTarget, inUnit.mCarriedResourceType)) {
      KDDeliverCarriedResource(inUnit, *mTarget);
    }
    // The load is handed over either way, but gathering follows only when the finished order was
    // player-initiated.
    if (mPlayerInitiated == 0) return;
    auto* theCitizen = dynamic_cast<KDUCBasicCitizen*>(inUnit.mUnitClass);
    KDUnit* theResource = theCitizen != nullptr ? theCitizen->FindNewResource(inUnit, *mTarget, mTarget->mResourceType, {})
                                                : nullptr;
    if (theResource == nullptr || theResource->mComplexUnit == nullptr) return;
    inUnit.AddGoal(std::make_unique<KDUGGather>(theResource->mComplexUnit, mTarget, mPlayerInitiated, uint8_t{0}), 0);
    return;
  }
  // Help with the next unfinished building of the owner nearby.
  std::vector<U2DPoint> theTiles;
  KDGetTilesInSquare(inUnit.mTileX, inUnit.mTileY, kBsHelpRadius, true, theTiles);
  std::vector<KDUnit*> theUnits;
  for (const U2DPoint& theTile : theTiles) {
    KDCollectUnitsOnTile(theTile.mX, theTile.mY, theUnits, true);
    for (KDUnit* theUnit : theUnits) {
      KDComplexUnit* theSite = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
      // The first match in tile order is taken, which need not be the nearest.
      if (theSite == nullptr || theSite == mTarget || theSite->mPlayer != inUnit.mPlayer || theSite->mIsComplete != 0) continue;
      if (!theSite->IsBuildingClass() || theSite->mHitPoints <= 0) continue;
      if (theSite->mUnitClass != nullptr && theSite->mUnitClass->TestFlag(kBsFarmFlag)) continue;
      // The site is incomplete, so the constructor makes this a construction and not a repair. The
      // player-initiated mark is handed on, so it carries over from site to site.
      inUnit.PushGoalFront(std::make_unique<KDUGBuildRepair>(inUnit.GetOwner(), theSite, mPlayerInitiated), false, 0);
      BsSetAndDispatch(inUnit, kBsMoveToRepairSite);
      return;
    }
  }
}

// Runs the step that belongs to the unit's current action, so the action must be set before this
// is called. The points of each working tick are not added here but in PerformWork.
void KDUGBuildRepair::Update(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  switch (inUnit->GetActionID()) {
    case kBsRepairBuilding: StartWork(*inUnit); break;
    case kBsWaitForBuildSiteToClear: WaitForSite(*inUnit); break;
    case kBsConvertToLocationGoal: Cancel(*inUnit); break;
    case kBsTaskSmartCitizen: TaskSmartCitizen(*inUnit); break;
    case kBsInsufficientResources: ReportShortage(*inUnit); break;
    case kBsDropoffAfterConstruction:
      // Whether the building takes this resource is not checked here; condition 4043 answers that.
      if (mTarget != nullptr && inUnit->mCarriedAmount > 0) KDDeliverCarriedResource(*inUnit, *mTarget);
      break;
    // Replaces the stand or wait state that StartWork or WaitForSite may have left on the unit.
    case kBsMoveToRepairSite: inUnit->mPhysicsAction = 0; break;
    default: break;
  }
}
