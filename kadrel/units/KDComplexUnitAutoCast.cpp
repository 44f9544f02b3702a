// Switching a unit's powers to auto-cast and back, and the turn its
// handlers get in the unit class's target search (KDAutoCastHandler.h).
#include <algorithm>
#include <array>

#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDAutoCastHandler.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"

namespace {

/// Below this id only the special ability 37 may be auto-cast.
constexpr int32_t kAcFirstTechnologyID = 62;
// This ability skips the tech tree checks in AddAutoCastAbility.
constexpr int32_t kAcSpecialAbility = 37;
/// The commands of technologies that are never cast by themselves.
constexpr std::array<int32_t, 16> kAcManualCommands = {0, 3, 8, 9, 33, 43, 65, 68, 69, 70, 75, 80, 82, 83, 106, 110};

}  // namespace

bool KDComplexUnit::HasAutoCast(int32_t inPowerID) const {
  return std::find(mAutoCastAbilities.begin(), mAutoCastAbilities.end(), inPowerID) != mAutoCastAbilities.end();
}

// Keeps two lists in step: the ids that are switched on, and the handlers that act for them. An id
// that fails a check is dropped silently, leaving both lists and the state bit untouched.
void KDComplexUnit::AddAutoCastAbility(int32_t inPowerID) {
  if (inPowerID < kAcFirstTechnologyID && inPowerID != kAcSpecialAbility) return;
  if (inPowerID != kAcSpecialAbility) {
    const KDPlayer* const theOwner = GetOwner();
    const KDTechTreeNode* const theNode =
        theOwner != nullptr && theOwner->mTechTree != nullptr ? theOwner->mTechTree->GetDatabaseRecord(inPowerID) : nullptr;
    // Without an owner, a tech tree, a record or its data, the command cannot be checked, so the
    // power is refused.
    if (theNode == nullptr || theNode->mData == nullptr) return;
    const int32_t theCommand = theNode->mData->mCommandValue;
    if (std::find(kAcManualCommands.begin(), kAcManualCommands.end(), theCommand) != kAcManualCommands.end()) return;
  }
  if (!HasAutoCast(inPowerID)) {
    mAutoCastAbilities.push_back(inPowerID);
    SetStateBit(kStateBitAutoCast, true);
  }
  // Tested apart from the id list, so adding an id again can supply a handler that is still absent
  // without ever creating a second one.
  const bool theHandled = std::any_of(mAutoCastHandlers.begin(), mAutoCastHandlers.end(),
                                      [inPowerID](const auto& inHandler) { return inHandler->mPowerID == inPowerID; });
  if (theHandled) return;
  // The factory may return nothing for an id. The power then stays listed as auto-cast but gets no
  // turn in TryAutoCastHandlers.
  if (auto theHandler = KDCreateAutoCastHandler(inPowerID, this)) mAutoCastHandlers.emplace_back(theHandler.release());
}

void KDComplexUnit::RemoveAutoCastAbility(int32_t inPowerID) {
  const auto theFound = std::find(mAutoCastAbilities.begin(), mAutoCastAbilities.end(), inPowerID);
  if (theFound == mAutoCastAbilities.end()) return;
  mAutoCastAbilities.erase(theFound);
  // The bit stands for the whole list, so it is cleared only when the last power goes.
  if (mAutoCastAbilities.empty()) SetStateBit(kStateBitAutoCast, false);
  const auto theHandler = std::find_if(mAutoCastHandlers.begin(), mAutoCastHandlers.end(),
                                       [inPowerID](const auto& inEntry) { return inEntry->mPowerID == inPowerID; });
  if (theHandler != mAutoCastHandlers.end()) mAutoCastHandlers.erase(theHandler);
}

// Looks through the class's own techs and then those linked to its upgrade. Finding the id in both
// is harmless, since adding it twice changes nothing.
void KDComplexUnit::RefreshSurgeonAutoCast() {
  if (mUnitClass == nullptr) return;
  for (const int32_t theID : mUnitClass->mTechIDs) {
    if (theID == kkdacpBattlefieldSurgeon) AddAutoCastAbility(kkdacpBattlefieldSurgeon);
  }
  if (mClassUpgrade == nullptr) return;
  for (const int32_t theID : mClassUpgrade->mLinkedTechIDs) {
    if (theID == kkdacpBattlefieldSurgeon) AddAutoCastAbility(kkdacpBattlefieldSurgeon);
  }
}

// Ids, handlers and state bit go together; a handler left behind would still be asked to cast.
void KDComplexUnit::ClearAutoCast() {
  mAutoCastAbilities.clear();
  mAutoCastHandlers.clear();
  SetStateBit(kStateBitAutoCast, false);
}

// The id list is the source here and the handlers are derived from it. The ids passed their checks
// when they were added and are not checked again.
void KDComplexUnit::RebuildAutoCastHandlers() {
  mAutoCastHandlers.clear();
  for (const int32_t theID : mAutoCastAbilities) {
    if (auto theHandler = KDCreateAutoCastHandler(theID, this)) mAutoCastHandlers.emplace_back(theHandler.release());
  }
  SetStateBit(kStateBitAutoCast, !mAutoCastAbilities.empty());
}

bool KDComplexUnit::TryAutoCastHandlers(int32_t inTileX, int32_t inTileY) {
  // A handler's cast only queues a state change, so the list stays as it is
  // while the turn passes along it.
  for (auto theIt = mAutoCastHandlers.rbegin(); theIt != mAutoCastHandlers.rend(); ++theIt) {
    if ((*theIt)->IsUnitTargeted() && (*theIt)->TryAutoCast(*this, inTileX, inTileY)) return true;
  }
  return false;
}
