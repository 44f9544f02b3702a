// The defence commander's shelter alarms: when one of the player's units is
// hit, idle shelter buildings near it may call their citizens in; each is
// looked at every ten seconds and lets them out once the danger has passed,
// the alarm's time is over or the building is too badly hurt.
#include <algorithm>
#include <vector>

#include "kadrel/ai/KDCPDefenseCommander.h"
#include "kadrel/ai/KDCPGatherScreens.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/physics/RTSPhysics.h"

namespace {

constexpr int32_t kDcaReach = 12;           ///< tiles round the hit unit and round an alarm
// Square of kDcaReach, so distances can be compared without a root; the two constants must change
// together.
constexpr int64_t kDcaReachSquared = 144;
constexpr int32_t kDcaShelterDefine = 28;   ///< the civilization's shelter building
constexpr uint32_t kDcaCheckInterval = 10000;
constexpr int32_t kDcaAttackUnitGoal = 2;

// A failed draw counts as 0, which passes the chance test in OnUnitAttacked.
float DcaDraw() {
  float theValue = 0.0f;
  return KDDrawSynchronizedRandom(theValue) ? theValue : 0.0f;
}

/// An idle, finished shelter building of the player, of the class, that
/// shelters nobody yet.
bool DcaIsIdleShelter(const KDComplexUnit& inUnit, const KDPlayer& inPlayer, int32_t inClassID) {
  const KDUnitClass* const c = inUnit.mUnitClass;
  // The mShelterCitizens test leaves out a building that already shelters, so it gets no second
  // alarm while the first one runs. Cargo or a current goal marks the building as busy.
  return inUnit.mHitPoints > 0 && inUnit.GetOwner() == &inPlayer && c != nullptr && c->mClassID == inClassID &&
         inUnit.mIsComplete != 0 && c->mIsTransport != 0 && inUnit.mIsDisabled == 0 && inUnit.mShelterCitizens == 0 &&
         inUnit.mCurrentGoal == nullptr && inUnit.GetCargoCount() == 0;
}

/// A living armed and mobile unit of another player (not nature) hostile
/// to the player.
bool DcaIsHostileArmed(const KDComplexUnit& inUnit, const KDPlayer& inPlayer) {
  const KDPlayer* const theOwner = inUnit.GetOwner();
  const KDUnitClass* const c = inUnit.mUnitClass;
  // Hostility is asked of the other owner, so one who is hostile without being treated so in
  // return still counts. The speed test leaves out armed buildings, which cannot move.
  return inUnit.mHitPoints > 0 && theOwner != nullptr && theOwner != &inPlayer && theOwner->GetNumber() != 0 &&
         theOwner->IsHostileToward(inPlayer.GetNumber()) && c != nullptr && c->mBaseAttack > 0 && c->mMaxVelocity != 0.0f;
}

}  // namespace

void KDCPDefenseCommander::OnUnitAttacked(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || mPlayer == nullptr || mPlayer->mActiveComputerPlayer == 0 || inUnit->mTileX == kRTSOffMap) {
    return;
  }
  // One alarm covers a circle round its building: a hit 9 and 7 tiles away gives 81 + 49 = 130 and
  // is covered, while 9 and 8 gives 145 and is not. This test comes before the draw, so covered
  // hits take nothing from the synchronized generator.
  for (const KDCPShelterAlarm& a : mShelterAlarms) {
    const int64_t dx = a.mTileX - inUnit->mTileX, dy = a.mTileY - inUnit->mTileY;
    if (dx * dx + dy * dy <= kDcaReachSquared) return;
  }
  const float p = mPlayer->ScaleByDifficulty(0.25f, 0.62f, 0.85f);
  // With a draw of 0.5 the call goes on at a chance of 0.62 but stops at 0.25.
  if (DcaDraw() > p) return;
  const int32_t theClassID = mPlayer->GetCivSpecificUnitClassID(kDcaShelterDefine);
  const KDPlayer& thePlayer = *mPlayer;
  std::vector<KDUnit*> theBuildings;
  // The search area is a square, so a building 12 tiles off on both axes is found although it lies
  // outside the circle used for alarms.
  KDGatherUnitsInRectangle(
      std::max(inUnit->mTileX - kDcaReach, 0), std::max(inUnit->mTileY - kDcaReach, 0), inUnit->mTileX + kDcaReach,
      inUnit->mTileY + kDcaReach, theBuildings,
      [&thePlayer, theClassID](const KDComplexUnit& u) { return DcaIsIdleShelter(u, thePlayer, theClassID); }, true);
  const uint32_t theNow = KDGetGameClock();
  for (KDUnit* b : theBuildings) {
    KDComplexUnit* const theBuilding = b->mComplexUnit;
    if (theBuilding == nullptr) continue;
    KDCPShelterAlarm theAlarm;
    theAlarm.mTileX = theBuilding->mTileX;
    theAlarm.mTileY = theBuilding->mTileY;
    theAlarm.mBuildingID = static_cast<int32_t>(theBuilding->mUnitID);
    // Zero makes the alarm due at the next UpdateShelterAlarms instead of ten seconds later.
    theAlarm.mNextCheckTime = 0;
    theAlarm.mStartTime = static_cast<int32_t>(theNow);
    // Each building draws its own duration, so buildings called by the same hit can open again at
    // different times.
    theAlarm.mEndTime = static_cast<int32_t>(theNow) + RTSPhysics::RandomIntFromDraw(DcaDraw(), 120000, 360000);
    mShelterAlarms.push_back(theAlarm);
    theBuilding->SetShelterCitizens(true);
  }
}

void KDCPDefenseCommander::UpdateShelterAlarms(uint32_t inNow) {
  // Walking from the last alarm keeps the remaining indices valid when one is erased.
  for (size_t i = mShelterAlarms.size(); i > 0; --i) {
    KDCPShelterAlarm& a = mShelterAlarms[i - 1];
    // Widened to 64 bits so that the signed time is not converted to unsigned in the comparison.
    if (static_cast<int64_t>(inNow) < a.mNextCheckTime) continue;
    a.mNextCheckTime = static_cast<int32_t>(inNow + kDcaCheckInterval);
    // The alarm holds an id and no pointer, because the building may be gone by now; a failed
    // lookup ends the alarm.
    auto* const theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(a.mBuildingID)));
    KDComplexUnit* const theBuilding = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
    // These tests need no search, so the area is scanned for enemies only when they all hold. A
    // building that neither holds cargo nor has a goal has nobody to shelter.
    bool theKeep = theBuilding != nullptr && theBuilding->mHitPoints > 0 && theBuilding->mShelterCitizens != 0 &&
                   (theBuilding->GetCargoCount() > 0 || theBuilding->mCurrentGoal != nullptr) &&
                   static_cast<int64_t>(inNow) < a.mEndTime;
    if (theKeep) {
      const KDPlayer& thePlayer = *mPlayer;
      std::vector<KDUnit*> theFoes;
      KDGatherUnitsInRectangle(
          std::max(a.mTileX - kDcaReach, 0), std::max(a.mTileY - kDcaReach, 0), a.mTileX + kDcaReach,
          a.mTileY + kDcaReach, theFoes, [&thePlayer](const KDComplexUnit& u) { return DcaIsHostileArmed(u, thePlayer); },
          true);
      int32_t theAttacking = 0;
      for (KDUnit* f : theFoes) {
        const KDComplexUnit* const c = f->mComplexUnit;
        const KDUnitGoal* const g = c != nullptr ? c->mCurrentGoal : nullptr;
        if (KDGoalAimsAt(g, kDcaAttackUnitGoal, theBuilding)) ++theAttacking;
      }
      // A maximum of zero gives health 0, which avoids the division and ends the alarm.
      const float theHealth = theBuilding->GetMaxHitPoints() > 0
                                  ? static_cast<float>(theBuilding->mHitPoints) /
                                        static_cast<float>(theBuilding->GetMaxHitPoints())
                                  : 0.0f;
      // Above 55% health the number of attackers does not matter. At 40% three attackers keep the
      // shelter closed and a fourth opens it; at 25% or less it opens regardless.
      theKeep = !theFoes.empty() && (theHealth > 0.55f || (theHealth > 0.25f && theAttacking < 4));
    }
    if (theKeep) continue;
    // The building may have stopped sheltering by itself, in which case just the alarm is dropped.
    if (theBuilding != nullptr && theBuilding->mShelterCitizens != 0) theBuilding->SetShelterCitizens(false);
    mShelterAlarms.erase(mShelterAlarms.begin() + static_cast<std::ptrdiff_t>(i - 1));
  }
}
