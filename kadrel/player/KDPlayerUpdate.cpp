// The player's per-tick work: research, notices, improvements, timed
// healing, message expiry and the periodic grants of one-time technologies.
#include <algorithm>

#include "engine/u/URandom.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/physics/KDAirTrafficControl.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/player/KDUnitClassDataPosts.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitSetManager.h"

namespace {
// Row 37 holds two numbers: its first value is the base heal, its second the countdown between two
// heals. Row 51 is the growth factor and row 52 the number of epochs that make one growth step.
constexpr int32_t kHealingRow = 37, kHealingGrowthRow = 51, kHealingEpochRow = 52;


/// The technologies whose grant also orders a batch of units, of the value
/// their record gives.
void OrderGrantedUnits(KDPlayer& ioPlayer, int32_t inTechID) {
  // Any other technology returns here, so UpdateTick can call this after each grant without
  // testing the id first.
  if (inTechID != 6365 && inTechID != 7217 && inTechID != 8156 && inTechID != 9518 && inTechID != 10220) return;
  const KDTechTreeNode* theNode = ioPlayer.mTechTree != nullptr ? ioPlayer.mTechTree->GetDatabaseRecord(inTechID) : nullptr;
  if (theNode != nullptr && theNode->mData != nullptr) KDApplyTechGrant(ioPlayer, theNode->mData->mGrantValue);
}
}  // namespace

void KDPlayer::UpdateTick(float inTickLength, int32_t inElapsedMs, uint32_t inGameTime) {
  DropLostTrackedUnits();
  // The groups: selection, displayed selection, saved groups; then the air
  // traffic controls; between them the herds. The player's own timed work
  // follows in its order.
  UpdateGroups();
  UpdateHerds(inGameTime);
  for (auto& theControl : mAirTrafficControl) theControl->Update();
  AdvanceResearchQueue(inTickLength);
  mEvents.Update(this, inTickLength);
  UpdateTimedUnits(inTickLength);
  AdvanceImprovements(inTickLength);
  // Healing runs on inElapsedMs, while the messages and timed units below run on inTickLength; the
  // two must not be swapped.
  if (mHealingActive == 1) {
    const int32_t theElapsed = std::max(inElapsedMs, 0);
    // The heal falls due on the tick that would bring the countdown to zero or below. The
    // overshoot is not carried over: 100 left and 150 elapsed heals once and then waits a full
    // interval.
    if (mHealingCountdown - static_cast<float>(theElapsed) > 0.0f) {
      mHealingCountdown -= static_cast<float>(theElapsed);
    } else {
      const int32_t v = KDWorldTable::GetIntValue(kHealingRow);
      const float f = KDWorldTable::GetValue(kHealingGrowthRow);
      const int32_t e = KDWorldTable::GetIntValue(kHealingEpochRow);
      // Whole steps only: epoch 7 with 2 epochs a step gives 3. A zero row or a player without a
      // tech tree gives 0 steps, which also keeps the division from a zero divisor.
      const int32_t theEpochs = e != 0 && mTechTree != nullptr ? mTechTree->mCurrentEpoch / e : 0;
      // With v = 10, f = 0.5 and 3 steps, the growth is 15 and the heal 25. The cast drops the
      // fraction of the growth alone.
      const int32_t theHeal = v + static_cast<int32_t>(static_cast<float>(v) * f * static_cast<float>(theEpochs));
      for (RTSUnit* u = GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
        KDUnit* theUnit = static_cast<KDUnit*>(u);
        if (theUnit->mUnitClass == nullptr ||
            !gUnitSetManager.UnitSetContainsClass(theUnit->mUnitClass->mClassID, mHealedUnitSet)) {
          continue;
        }
        const int32_t theMax = theUnit->GetMaxHitPoints();
        // Units at zero hit points or below are passed over, so the heal cannot revive them.
        if (theUnit->mHitPoints > 0 && theUnit->mHitPoints < theMax) {
          theUnit->SetHitPoints(std::min(theUnit->mHitPoints + theHeal, theMax), false);
        }
      }
      mHealingCountdown = static_cast<float>(KDWorldTable::GetSecondIntValue(kHealingRow));
    }
  }
  // Read before anything expires, so the tick that removes the last message still posts a refresh.
  const bool theHadMessages = !mTimedMessages.empty() || !mMessageHistory.empty();
  // Walked from the back, because erasing an entry shifts those behind it, which have already been
  // visited.
  for (size_t i = mTimedMessages.size(); i-- > 0;) {
    mTimedMessages[i].mDuration -= inTickLength;
    if (mTimedMessages[i].mDuration <= 0.0f) mTimedMessages.erase(mTimedMessages.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (size_t i = mMessageHistory.size(); i-- > 0;) {
    mMessageHistory[i].mDuration -= inTickLength;
    if (mMessageHistory[i].mDuration <= 0.0f && i < mMessageHistory.size()) mMessageHistory.pop_front();
  }
  if (theHadMessages && gTechInterfacePosts != nullptr) gTechInterfacePosts->PostRefreshGameStatus();
  if (inGameTime >= static_cast<uint32_t>(mNextGrantTime)) {
    // The deck is a shuffled copy of the pool, so each entry is dealt once before a refill. An
    // empty pool leaves the deck empty, and the timer below still moves on.
    if (mGrantDeck.empty()) {
      mGrantDeck = mGrantPool;
      // Entry k changes places with one of 0 to k, itself included, which is why
      // DrawSynchronizedIndex takes an inclusive bound.
      for (size_t k = 1; k < mGrantDeck.size(); ++k) std::swap(mGrantDeck[k], mGrantDeck[KDPlayer::DrawSynchronizedIndex(k)]);
    }
    // A grant time above zero means a round has already been made, and one entry is dealt.
    // Otherwise this is the first round, which grants the whole pool at once.
    if (mNextGrantTime > 0) {
      if (!mGrantDeck.empty()) {
        GrantOneTimeTech(mGrantDeck.back());
        OrderGrantedUnits(*this, mGrantDeck.back());
        mGrantDeck.pop_back();
      }
    } else {
      for (int32_t theID : mGrantPool) {
        GrantOneTimeTech(theID);
        OrderGrantedUnits(*this, theID);
      }
    }
    const KDComplexUnit* theGranter = GetFirstAbilityUnit();
    const int32_t theInterval = theGranter != nullptr && theGranter->mUnitClass != nullptr
                                    ? KDGetPlayerClassValues(theGranter->mUnitClass).mGrantInterval
                                    : 0;
    // At least 1 is added, even without a granter, so the time becomes positive and the
    // first-round branch is not taken again.
    mNextGrantTime = static_cast<int32_t>(inGameTime) + std::max(theInterval, 1);
  }
}

void KDPlayer::UpdateTimedUnits(float inTickLength) {
  // A unit's step may schedule its removal from the player, never from
  // this list: the list is walked by index over the units it held.
  const uint32_t theElapsed = inTickLength > 0.0f ? static_cast<uint32_t>(inTickLength) : 0u;
  // One mark for each unit held at the start. Removal waits for the second loop, so indexes stay
  // matched while the units decay.
  std::vector<bool> theDone(mUniqueUnits.size(), false);
  for (size_t i = 0; i < mUniqueUnits.size(); ++i) theDone[i] = !mUniqueUnits[i]->UpdateDecay(theElapsed);
  for (size_t i = mUniqueUnits.size(); i-- > 0;) {
    if (!theDone[i]) continue;
    // The list's reference to the unit is given up together with its entry.
    mUniqueUnits[i]->Dereference();
    mUniqueUnits.erase(mUniqueUnits.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

size_t KDPlayer::DrawSynchronizedIndex(size_t inBound) {
  URandom* theRandom = gSimulationSeam.mSynchronizedRandom;
  if (theRandom == nullptr) return 0;
  // With a bound of 3, a draw of 0.6 gives 2.4 and so index 2. A draw of 1.0 would give 4, which
  // the minimum holds to 3.
  return std::min(static_cast<size_t>(theRandom->Generate() * static_cast<float>(inBound + 1)), inBound);
}
