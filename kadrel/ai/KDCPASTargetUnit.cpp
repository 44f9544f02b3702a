// Target records of the attack subgroups, their pool and the target screens.
#include "kadrel/ai/KDCPAIClassValues.h"
#include "kadrel/ai/KDCPASTargetUnit.h"

#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPGatherScreens.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitVisibility.h"

namespace {
constexpr int32_t kTargetPlainObjectType = 240;  ///< never a target of a subgroup
constexpr int32_t kTargetDifficultyUnseen = 2;   ///< the level on which unseen units count

// One pool serves the records of all subgroups; Make takes from it and Release gives back to it.
UMemoryPool<KDCPASTargetUnit> sTargetUnitPool;

KDPlayer* TargetOwnerOf(const KDComplexUnit& inUnit) { return inUnit.GetOwner(); }

// A unit without a class counts as no building, so the screens may read mUnitClass freely once
// this has answered true.
bool TargetIsBuilding(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->IsBuilding();
}
}  // namespace

// Drops the reference if the record still holds a unit; after Release there is none left and this
// does nothing.
KDCPASTargetUnit::~KDCPASTargetUnit() { Clear(); }

UMemoryPool<KDCPASTargetUnit>& KDCPASTargetUnit::GetPool() { return sTargetUnitPool; }

// The caller hands the record back through Release. The counters and the priority are set here
// because a pooled record may still carry the values of its last use; SetUnit deals with the unit
// and its ID.
KDCPASTargetUnit* KDCPASTargetUnit::Make(KDComplexUnit* inUnit) {
  KDCPASTargetUnit* const theRecord = sTargetUnitPool.Take();
  theRecord->SetUnit(inUnit);
  theRecord->mNeighbourCount = 0;
  theRecord->mEngagerCount = 0;
  theRecord->mPriority = 0;
  return theRecord;
}

void KDCPASTargetUnit::Release(KDCPASTargetUnit* inRecord) {
  if (inRecord == nullptr) return;
  // The unit's reference is dropped before the record goes back, so an idle record in the pool
  // keeps no unit referenced.
  inRecord->Clear();
  // Only a record lying in one of the pool's blocks may be returned to them; one from elsewhere is
  // deleted instead.
  if (sTargetUnitPool.IsInBlock(inRecord)) {
    sTargetUnitPool.Return(inRecord);
  } else {
    sTargetUnitPool.Delete(inRecord);
  }
}

bool KDCPASTargetUnit::ConfigurePool(uint32_t inPerBlock, uint32_t inMaxBlocks) {
  return sTargetUnitPool.Initialize(inPerBlock, inMaxBlocks, 0);
}

bool KDCPASTargetUnit::ShutdownPool() { return sTargetUnitPool.ReleaseIfEmpty(); }

// The record holds one reference for as long as it names the unit. Null is allowed and leaves the
// record empty, with ID 0.
void KDCPASTargetUnit::SetUnit(KDComplexUnit* inUnit) {
  Clear();
  mUnit = inUnit;
  if (mUnit != nullptr) {
    mUnit->Reference();
    mUnitID = static_cast<int32_t>(mUnit->mUnitID);
  }
}

void KDCPASTargetUnit::Clear() {
  // The fields are emptied before the reference is dropped, so the record never points at a unit
  // that this Dereference may have ended. A second call finds null and does nothing.
  KDComplexUnit* const theUnit = mUnit;
  mUnit = nullptr;
  mUnitID = 0;
  if (theUnit != nullptr) theUnit->Dereference();
}

// The building test comes first because it also proves that the class exists before its values are
// read.
bool KDCPASGIsBarrierBuilding(const KDComplexUnit& inUnit) {
  return TargetIsBuilding(inUnit) && KDCPAIValues(*inUnit.mUnitClass).mFortification != 0;
}

bool KDCPASGTargetScreenBase::PassesCommonTest(const KDComplexUnit& inUnit) const {
  if (inUnit.mQueuedForDelete != 0 || inUnit.mUnitID == kRTSNoUnitID) return false;
  KDPlayer* const theOwner = TargetOwnerOf(inUnit);
  // A unit without an owner gets -1, so it passes the owner test only while mAcceptedPlayer is -1
  // too.
  const int32_t theIndex = theOwner != nullptr ? static_cast<int32_t>(theOwner->GetNumber()) : -1;
  // Units of the accepted player skip the hostility tests: with mAcceptedPlayer at 2, player 2's
  // units go straight to the attack test. Anyone else's need mAcceptEnemies and an owner that
  // mOwner is hostile toward.
  if (theIndex != mAcceptedPlayer) {
    if (mAcceptEnemies == 0 || mOwner == nullptr || theOwner == nullptr) return false;
    if (theOwner == static_cast<KDPlayer*>(mOwner)) return false;
    if (!mOwner->IsHostileToward(theOwner)) return false;
  }
  return KDCanAttackUnit(nullptr, inUnit.mUnitClass) && !KDIsNaturesDeposit(inUnit);
}

bool KDCPASGTargetScreenBase::PassesAttachmentRule(const KDComplexUnit&) {
  // No class carries the needs-attachment byte yet: every unit passes.
  return true;
}

bool KDCPASGTargetScreenBase::PassesVisibilityRule(const KDComplexUnit& inUnit) const {
  // No class carries the always-checked byte yet, so the level decides.
  if (mOwner == nullptr) return false;
  // On this level the visibility query is skipped, so units the player cannot see still pass.
  if (mOwner->mDifficultyLevel == kTargetDifficultyUnseen) return true;
  return KDIsUnitVisibleToPlayer(inUnit, *mOwner, 0);
}

bool KDCPASGTargetScreenAir::operator()(const KDComplexUnit& inUnit) const {
  if (!PassesCommonTest(inUnit)) return false;
  // Barriers, the plain object type and hidden buildings are refused; being hidden is tested here
  // for buildings only.
  if (TargetIsBuilding(inUnit) && (KDCPASGIsBarrierBuilding(inUnit) ||
                                   inUnit.mUnitClass->mClassID == kTargetPlainObjectType || inUnit.IsHidden())) {
    return false;
  }
  return PassesAttachmentRule(inUnit) && PassesVisibilityRule(inUnit);
}

namespace {
/// The priority-3 rule the helicopter and land screens share after their own
/// answer: near the task's target only what fights for its owner counts.
bool TargetPriorityThreeRule(const KDCPAttackSubGroup* inSubGroup, const KDComplexUnit& inUnit, bool inAnswer) {
  // Without a subgroup, or at another priority, the screen's own answer stands. At priority 3 this
  // rule can only narrow it: a refusal is never turned round.
  if (inSubGroup == nullptr || inSubGroup->GetTask().mPriority != 3) return inAnswer;
  if (!inAnswer) return false;
  const KDComplexUnit* const theTarget = inSubGroup->GetTask().GetTargetUnit();
  // The task's target itself passes even if it is a building; the next test refuses every other
  // building.
  if (theTarget == nullptr || theTarget == &inUnit) return true;
  if (TargetIsBuilding(inUnit)) return false;
  KDPlayer* const theOwner = TargetOwnerOf(inUnit);
  KDPlayer* const theTargetOwner = theTarget->GetOwner();
  // Drops units whose owner is hostile toward the target's owner. If the target is player 2's, a
  // unit of player 3 fails when 3 is hostile toward 2, though it may be our enemy as well. Units
  // without an owner stay.
  return !(theOwner != nullptr && theOwner != theTargetOwner && theOwner->IsHostileToward(theTargetOwner));
}
}  // namespace

bool KDCPASGTargetScreenHelicopter::operator()(const KDComplexUnit& inUnit) const {
  KDCPASGTargetScreenAir theAir;
  // Copies just the shared base fields, so the air test runs with this screen's owner and accepted
  // player.
  static_cast<KDCPASGTargetScreenBase&>(theAir) = *this;
  return TargetPriorityThreeRule(mSubGroup, inUnit, theAir(inUnit));
}

bool KDCPASGTargetScreenSea::operator()(const KDComplexUnit& inUnit) const {
  if (!PassesCommonTest(inUnit)) return false;
  if (TargetIsBuilding(inUnit)) {
    if (mUseStrictTest != 0) {
      if (inUnit.mUnitClass->mClassID == kTargetPlainObjectType || inUnit.IsHidden()) return false;
      // For a strict building test, 0 refuses and 1 goes on to the attachment and visibility
      // rules; any other value accepts at once without them.
      if (mStrictAnswer != 1) return mStrictAnswer != 0;
    } else {
      if (inUnit.IsHidden()) return false;
      // Barriers are judged before the plain object type, so an allowed barrier is not tested for
      // that type. The strict branch has no barrier test.
      if (KDCPASGIsBarrierBuilding(inUnit)) {
        if (mAllowBarriers == 0) return false;
      } else if (inUnit.mUnitClass->mClassID == kTargetPlainObjectType) {
        return false;
      }
    }
  }
  return PassesAttachmentRule(inUnit) && PassesVisibilityRule(inUnit);
}

bool KDCPASGTargetScreenLand::operator()(const KDComplexUnit& inUnit) const {
  bool theAnswer = PassesCommonTest(inUnit);
  if (theAnswer && TargetIsBuilding(inUnit)) {
    if (inUnit.mUnitClass->mClassID == kTargetPlainObjectType || inUnit.IsHidden()) return false;
    if (KDCPASGIsBarrierBuilding(inUnit)) {
      theAnswer = mAcceptOtherBarriers != 0;
      if (theAnswer && mCheckBarrierDistance != 0) {
        const int32_t dx = inUnit.mTileX - mPoint.mX, dy = inUnit.mTileY - mPoint.mY;
        // Squared tiles avoid a root: a barrier must lie less than 3 tiles from mPoint. An offset
        // of (2, 2) gives 8 and passes, (3, 0) gives 9 and fails.
        if (dx * dx + dy * dy >= 9) theAnswer = false;
      }
    }
  }
  theAnswer = theAnswer && PassesAttachmentRule(inUnit) && PassesVisibilityRule(inUnit);
  return TargetPriorityThreeRule(mSubGroup, inUnit, theAnswer);
}

template <typename Screen>
uint32_t KDCPASGCollectUnitsInRect(int32_t inLeft, int32_t inBottom, int32_t inRight, int32_t inTop,
                                   std::vector<KDUnit*>& outUnits, const Screen& inScreen, bool inRemoveDuplicates) {
  const KDPlayer* const theOwner = inScreen.mOwner;
  return KDGatherUnitsInRectangle(
      inLeft, inBottom, inRight, inTop, outUnits,
      [&](const KDComplexUnit& inUnit) {
        // The screen owner's own units are dropped here even if mAcceptedPlayer names that owner.
        // The cheap owner and hit point tests run before the full screen.
        return inUnit.GetOwner() != theOwner && inUnit.mHitPoints > 0 && inScreen(inUnit);
      },
      inRemoveDuplicates);
}

// The template's body is in this source file, so other files can link only against the screens
// instantiated here; a new screen type needs its own line.
template uint32_t KDCPASGCollectUnitsInRect<KDCPASGTargetScreenAir>(int32_t, int32_t, int32_t, int32_t,
                                                                    std::vector<KDUnit*>&,
                                                                    const KDCPASGTargetScreenAir&, bool);
template uint32_t KDCPASGCollectUnitsInRect<KDCPASGTargetScreenHelicopter>(int32_t, int32_t, int32_t, int32_t,
                                                                           std::vector<KDUnit*>&,
                                                                           const KDCPASGTargetScreenHelicopter&, bool);
template uint32_t KDCPASGCollectUnitsInRect<KDCPASGTargetScreenSea>(int32_t, int32_t, int32_t, int32_t,
                                                                    std::vector<KDUnit*>&,
                                                                    const KDCPASGTargetScreenSea&, bool);
template uint32_t KDCPASGCollectUnitsInRect<KDCPASGTargetScreenLand>(int32_t, int32_t, int32_t, int32_t,
                                                                     std::vector<KDUnit*>&,
                                                                     const KDCPASGTargetScreenLand&, bool);
