// Relations between players, tile vision and its sharing, who sees this
// player's buildings and units, messages, selection, alerts and tallies.
#include <algorithm>

#include "engine/ne/NEMessage.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/player/KDPlayerPresentation.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDTeam.h"
#include "kadrel/database/KDTerrainTables.h"

namespace {
// World table entry holding the shortest time, in ms, between two selection sounds;
// PlaySelectSound reads it.
constexpr int32_t kSelectPauseEntry = 93;
constexpr int32_t kAcknowledgePauseEntry = 83;  ///< ms between two acknowledgements
constexpr int32_t kAcknowledgeEffectEvent = 2;
constexpr float kHistoryDuration = 10000.0f;
// SelectUnitByID refuses this class even when its class values call it selectable.
constexpr int32_t kUnselectableClass = 366;

// Appends the item unless it is null or already listed, and tells whether it did. This keeps one
// RemoveAlly or sharer erase enough to take a player out again.
template <class T>
bool AppendOnce(std::vector<T*>& ioList, T* inItem) {
  if (inItem == nullptr || std::find(ioList.begin(), ioList.end(), inItem) != ioList.end()) return false;
  ioList.push_back(inItem);
  return true;
}

// Null when no map is loaded. The tile vision methods ignore a null tile, so callers pass the
// result on unchecked.
KDTile* TileAt(int32_t inX, int32_t inY) {
  auto* theMap = static_cast<KDMap*>(gWorld.mMap);
  return theMap != nullptr ? theMap->GetKDTile(inX, inY) : nullptr;
}

uint32_t PresentationNow() { return gPlayerPresentationClock != nullptr ? gPlayerPresentationClock() : 0; }
}  // namespace

// ------------------------------------------------------------ relations
bool KDPlayer::HasRelation(const KDPlayer* inOther, int32_t inCode) const {
  // The code picks the relation: 1 the player itself, 2 both stances zero, 3 a player this one is
  // hostile toward, 4 anyone, 5 anyone else. Codes 3 and 5 leave out player number 0. Hostility is
  // asked from this player's side only, so the answer can differ when the two players swap roles.
  if (inOther == nullptr) return false;
  switch (inCode) {
    case 1: return inOther == this;
    case 2: return KDPlayersHaveMutualStanceZero(this, inOther);
    case 3: return inOther->mNumber != 0 && inOther != this && IsHostileToward(inOther->mNumber);
    case 4: return true;
    case 5: return inOther != this && inOther->mNumber != 0;
    default: return false;
  }
}

// These codes are numbered differently from those of HasRelation: 1 means anyone else here but the
// player itself there, and 4 matches nobody here but everybody there. Player 0 is not left out, so
// code 1 accepts it. A code must not be passed from one method to the other.
bool KDPlayer::MatchesTargetRelation(const KDPlayer* inOther, int32_t inCode) const {
  if (inOther == nullptr) return false;
  switch (inCode) {
    case 1: return inOther != this;
    case 2: return inOther != this && IsHostileToward(inOther->mNumber);
    case 3: return inOther == this || !IsHostileToward(inOther->mNumber);
    case 5: return inOther == this;
    default: return false;
  }
}

void KDPlayer::AddAlly(KDPlayer* inPlayer) {
  if (inPlayer == nullptr) return;
  AppendOnce(mAllies, inPlayer);
  // Sharing needs the flag on both sides; with one side at 0 the player becomes an ally only. This
  // changes the list and leaves the tile counts as they are.
  if (inPlayer->mSharesAlliedVision == 1 && mSharesAlliedVision == 1) AppendOnce(mVisionSharers, inPlayer);
}

void KDPlayer::AddVisionSharer(KDPlayer* inPlayer) {
  if (inPlayer == nullptr || std::find(mVisionSharers.begin(), mVisionSharers.end(), inPlayer) != mVisionSharers.end()) {
    return;
  }
  // Tile counts rise and fall for whoever is in mVisionSharers at that moment. So all vision is
  // withdrawn under the old list and added again under the new one; changing the list in between
  // keeps each sharer's additions and removals paired.
  RemoveAllVision();
  mVisionSharers.push_back(inPlayer);
  AddAllVision();
}

void KDPlayer::RemoveVisionSharer(KDPlayer* inPlayer) {
  const auto theFound = std::find(mVisionSharers.begin(), mVisionSharers.end(), inPlayer);
  if (theFound == mVisionSharers.end()) return;
  RemoveAllVision();
  // The position is looked up again, so nothing depends on an iterator taken before
  // RemoveAllVision ran.
  mVisionSharers.erase(std::find(mVisionSharers.begin(), mVisionSharers.end(), inPlayer));
  AddAllVision();
}

// Changes the list alone, without the recount that AddVisionSharer and RemoveVisionSharer do. The
// caller answers for the tile counts matching the new list. Listing twice or removing an absent
// player does nothing.
void KDPlayer::SetVisionSharerListed(KDPlayer* inOther, bool inListed) {
  if (inOther == nullptr) return;
  const auto theFound = std::find(mVisionSharers.begin(), mVisionSharers.end(), inOther);
  if (inListed && theFound == mVisionSharers.end()) mVisionSharers.push_back(inOther);
  if (!inListed && theFound != mVisionSharers.end()) mVisionSharers.erase(theFound);
}

// Withdraws the three sources of vision: units, calamity areas and event markers. AddAllVision
// restores the same three, so a source added to one method must be added to the other, or the
// counts drift with every change of sharers.
void KDPlayer::RemoveAllVision() {
  for (RTSUnit* theUnit = mFirstUnit; theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
    theUnit->RemoveVisibilityHere();
  }
  if (gCalamityManager != nullptr) gCalamityManager->HidePlayerCalamityAreas(this);
  mEvents.RemoveAllMarkers(this);
}

void KDPlayer::AddAllVision() {
  for (RTSUnit* theUnit = mFirstUnit; theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
    theUnit->AddVisibilityHere();
  }
  if (gCalamityManager != nullptr) gCalamityManager->ShowPlayerCalamityAreas(this);
  mEvents.PlaceAllMarkers(this);
}

// Withdraws or adds the vision of the player's buildings, its moving units, or both. Units without
// a complex unit are skipped. A withdrawal and the addition that follows it must use the same two
// flags, so that the same units are touched.
void KDPlayer::ChangeVisionOfUnits(bool inAdd, bool inBuildings, bool inMoving) {
  for (RTSUnit* theUnit = mFirstUnit; theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
    auto* theGameUnit = static_cast<KDUnit*>(theUnit);
    if (theGameUnit->mComplexUnit == nullptr) continue;
    const bool theBuilding = KDGetPlayerClassValues(theGameUnit->mUnitClass).mIsBuilding;
    // A building whose class upgrade has a speed above 0 is both a building and moving. It answers
    // to either flag, but is adjusted once even when both are set.
    const bool theMoving = !theBuilding || (theGameUnit->mClassUpgrade != nullptr && theGameUnit->mClassUpgrade->mSpeed > 0);
    if ((inBuildings && theBuilding) || (inMoving && theMoving)) {
      inAdd ? theUnit->AddVisibilityHere() : theUnit->RemoveVisibilityHere();
    }
  }
}

void KDPlayer::AddBuildingsSeenBy(KDPlayer* inPlayer) {
  // Listed once: a second listing would make one removal leave a stale entry.
  if (inPlayer == nullptr || std::find(mBuildingsSeenBy.begin(), mBuildingsSeenBy.end(), inPlayer) != mBuildingsSeenBy.end()) {
    return;
  }
  // Buildings lose their vision under the old list and get it back under the new one, so the new
  // viewer is not charged for a removal it never had an addition for.
  ChangeVisionOfUnits(false, true, false);
  mBuildingsSeenBy.push_back(inPlayer);
  ChangeVisionOfUnits(true, true, false);
}

void KDPlayer::RemoveBuildingsSeenBy(KDPlayer* inPlayer) {
  const auto theFound = std::find(mBuildingsSeenBy.begin(), mBuildingsSeenBy.end(), inPlayer);
  if (theFound == mBuildingsSeenBy.end()) return;
  ChangeVisionOfUnits(false, true, false);
  mBuildingsSeenBy.erase(std::find(mBuildingsSeenBy.begin(), mBuildingsSeenBy.end(), inPlayer));
  ChangeVisionOfUnits(true, true, false);
}

void KDPlayer::AddUnitsSeenBy(KDPlayer* inPlayer) {
  if (inPlayer == nullptr || std::find(mUnitsSeenBy.begin(), mUnitsSeenBy.end(), inPlayer) != mUnitsSeenBy.end()) return;
  // Same order as for buildings, but for the moving units, which include buildings with a speed
  // above 0.
  ChangeVisionOfUnits(false, false, true);
  mUnitsSeenBy.push_back(inPlayer);
  ChangeVisionOfUnits(true, false, true);
}

void KDPlayer::RemoveUnitsSeenBy(KDPlayer* inPlayer) {
  const auto theFound = std::find(mUnitsSeenBy.begin(), mUnitsSeenBy.end(), inPlayer);
  if (theFound == mUnitsSeenBy.end()) return;
  ChangeVisionOfUnits(false, false, true);
  mUnitsSeenBy.erase(std::find(mUnitsSeenBy.begin(), mUnitsSeenBy.end(), inPlayer));
  ChangeVisionOfUnits(true, false, true);
}

// ---------------------------------------------------------- tile vision
void KDPlayer::AdjustOwnTileVision(KDTile* inTile, bool inAdd, bool inCountExplored) {
  // Changes the tile for this player alone; AddTileVision and RemoveTileVision call it once for
  // the player and once for each sharer. inCountExplored matters only when adding.
  if (inAdd) {
    // Read before the increment, which could change the value. A player value of 0 counts the tile
    // as newly explored.
    if (inCountExplored && inTile->GetPlayerValue(mNumber) == 0) {
      mStatistics.AddToStat(KDPlayerStatistics::kExploredTiles, 1);
    }
    inTile->IncrementVisibilityCount(mNumber);
    gDoppelgangerManager.RemoveDoppelgangersAt(inTile, KDDoppelganger::kNoTile, KDDoppelganger::kNoTile, this);
  } else {
    inTile->DecrementVisibilityCount(mNumber);
    // Runs after the count has dropped, so the images are left with the tile's count already
    // lowered for this player.
    gDoppelgangerManager.LeaveImagesOnTile(inTile, this);
  }
}

void KDPlayer::AddTileVision(KDTile* inTile) {
  if (inTile == nullptr) return;
  AdjustOwnTileVision(inTile, true, true);
  // Sharers see the tile too; what they explore through this player's
  // eyes is not their exploration.
  for (auto theIt = mVisionSharers.rbegin(); theIt != mVisionSharers.rend(); ++theIt) {
    (*theIt)->AdjustOwnTileVision(inTile, true, false);
  }
}

// Leaves the sharers out, unlike AddTileVision, and so pairs with RemoveOwnTileVision.
void KDPlayer::AddOwnTileVision(KDTile* inTile) {
  if (inTile != nullptr) AdjustOwnTileVision(inTile, true, true);
}

// Undoes AddTileVision for the player and the sharers listed now. It balances only if the list is
// the same as when the vision was added.
void KDPlayer::RemoveTileVision(KDTile* inTile) {
  if (inTile == nullptr) return;
  AdjustOwnTileVision(inTile, false, false);
  for (auto theIt = mVisionSharers.rbegin(); theIt != mVisionSharers.rend(); ++theIt) {
    (*theIt)->AdjustOwnTileVision(inTile, false, false);
  }
}

void KDPlayer::RemoveOwnTileVision(KDTile* inTile) {
  if (inTile != nullptr) AdjustOwnTileVision(inTile, false, false);
}

void KDPlayer::AddTileVision(int32_t inX, int32_t inY) { AddTileVision(TileAt(inX, inY)); }
void KDPlayer::RemoveTileVision(int32_t inX, int32_t inY) { RemoveTileVision(TileAt(inX, inY)); }

// ------------------------------------------------------------- messages
void KDPlayer::AddMessage(const UWideString& inText, float inDuration, int32_t inSender) {
  // A duration of 0 or less shows nothing on screen but still enters the history, which keeps its
  // own fixed duration whatever the caller passed.
  if (inDuration > 0) mTimedMessages.push_back({inText, inSender, inDuration});
  mMessageHistory.push_back({inText, inSender, kHistoryDuration});
}

// ------------------------------------------------------------ selection
void KDPlayer::SetDisplayedTrackedUnit(KDUnit* inUnit) {
  // The new unit is referenced before the old one is released, so passing the unit already
  // displayed cannot drop its last reference in between.
  if (inUnit != nullptr) inUnit->Reference();
  if (mTrackedUnitSnapshot != nullptr) mTrackedUnitSnapshot->Dereference();
  mTrackedUnitSnapshot = inUnit;
}

void KDPlayer::CopySelectionToDisplayed() { mSelectionCopy->CopyFrom(*mSelection); }

// Runs a selection message on the displayed copies: the pointers are exchanged first, so whatever
// the message does to mSelection and mTrackedUnit lands in the copies, and the real ones return
// untouched. Only pointers move, so no reference counts change. The message must finish its work
// within Execute.
void KDPlayer::ApplySelectionLocally(NEMessage& inMessage) {
  std::swap(mSelection, mSelectionCopy);
  std::swap(mTrackedUnit, mTrackedUnitSnapshot);
  inMessage.Execute();
  // Swapping back leaves the tracked unit the message chose as the
  // displayed one.
  std::swap(mSelection, mSelectionCopy);
  std::swap(mTrackedUnit, mTrackedUnitSnapshot);
}

// Ends tracking, then goes through the ids without clearing the selection. With units 5 and 6
// named and 5 already selected, toggling leaves 6, while adding leaves both. Unknown ids and units
// without a complex unit are skipped.
void KDPlayer::SelectByIDs(const std::vector<uint32_t>& inIDs, bool inOnlySelectable, bool inToggle) {
  SetTrackedUnit(nullptr, true);
  KDComplexUnit* theLastAdded = nullptr;
  for (uint32_t theID : inIDs) {
    auto* theUnit = static_cast<KDUnit*>(FindUnitByID(theID));
    if (theUnit == nullptr || theUnit->mComplexUnit == nullptr) continue;
    if (inOnlySelectable && !KDGetPlayerClassValues(theUnit->mUnitClass).mSelectable) continue;
    if (mSelection->Contains(theUnit->mComplexUnit)) {
      if (inToggle) mSelection->Remove(theUnit->mComplexUnit);
      continue;
    }
    mSelection->Add(theUnit->mComplexUnit);
    theLastAdded = theUnit->mComplexUnit;
  }
  // One sound for the whole batch, from the last unit added. When toggling, this player is asked,
  // and PlaySelectSound stays silent for another player's unit; when adding, the unit's owner is
  // asked.
  if (theLastAdded != nullptr && gWorld.mExecutingSelection) {
    KDPlayer* theSounder = inToggle ? this : static_cast<KDPlayer*>(theLastAdded->mPlayer);
    if (theSounder != nullptr) theSounder->PlaySelectSound(theLastAdded);
  }
}

void KDPlayer::SelectUnitsByID(const std::vector<uint32_t>& inIDs, bool inOnlySelectable) {
  SelectByIDs(inIDs, inOnlySelectable, true);
}

void KDPlayer::AddUnitsToSelection(const std::vector<uint32_t>& inIDs, bool inOnlySelectable) {
  SelectByIDs(inIDs, inOnlySelectable, false);
}

// A tracked unit is only untracked, not searched for in the groups. That is enough because the
// selecting methods here track a unit only while the selection is empty and end tracking before
// they add members.
void KDPlayer::RemoveUnitFromLists(KDUnit* inUnit) {
  if (inUnit == nullptr) return;
  if (inUnit != mTrackedUnit && inUnit->mComplexUnit != nullptr) {
    mSelection->Remove(inUnit->mComplexUnit);
    mSelectionCopy->Remove(inUnit->mComplexUnit);
  } else if (inUnit == mTrackedUnit) {
    SetTrackedUnit(nullptr, true);
  }
}

void KDPlayer::RemoveUnitFromListsByID(uint32_t inUnitID) {
  RemoveUnitFromLists(static_cast<KDUnit*>(gWorld.FindUnit(inUnitID)));
}

// Returns false only when another player's unit is to be added to a selection that has members;
// true does not promise a change. With inAdd another player's unit is never made a member, only
// tracked.
bool KDPlayer::ClickSelect(KDUnit* inUnit, bool inAdd) {
  const bool theOwn = inUnit->mPlayer == this;
  if (inAdd && !theOwn) {
    if (!mSelection->GetMembers().empty()) return false;
    SetTrackedUnit(inUnit, true);
    return true;
  }
  // Such a unit cannot become a member. It is tracked instead if the selection is empty and the
  // click is not an addition.
  if (inUnit->mComplexUnit == nullptr || !inUnit->HasWorldLink()) {
    if (!(inAdd && theOwn) && mSelection->GetMembers().empty()) SetTrackedUnit(inUnit, true);
    return true;
  }
  SetTrackedUnit(nullptr, true);
  if (!mSelection->Contains(inUnit->mComplexUnit)) mSelection->Add(inUnit->mComplexUnit);
  return true;
}

void KDPlayer::SelectUnitByID(uint32_t inUnitID, bool inAdd, bool inClear) {
  // Tracking and, with inClear, the selection end before the unit is looked up, so an unknown or
  // unselectable id still leaves them cleared.
  SetTrackedUnit(nullptr, true);
  if (inClear) mSelection->RemoveAllMembers();
  auto* theUnit = static_cast<KDUnit*>(gWorld.FindUnit(inUnitID));
  if (theUnit == nullptr || theUnit->mUnitClass == nullptr || !KDGetPlayerClassValues(theUnit->mUnitClass).mSelectable ||
      theUnit->mUnitClass->mClassID == kUnselectableClass) {
    return;
  }
  const bool theSeen = mSeesAll != 0 || KDIsUnitVisibleToPlayer(*theUnit, *this, 0);
  const uint32_t theOwner = theUnit->mPlayer != nullptr ? theUnit->mPlayer->GetNumber() : 0;
  // ClickSelect runs inside this condition, so its effect stands even if the owner test after it
  // fails; that test only decides whether the method ends here. A plain click needs no sight of
  // the unit, while adding another player's unit does.
  if (theUnit->mHitPoints > 0 && (!inAdd || theUnit->mPlayer == this || theSeen) && ClickSelect(theUnit, inAdd) &&
      (theUnit->mPlayer == this || theOwner == 0)) {
    if (theUnit->mPlayer == this && gWorld.mExecutingSelection && IsLocalPlayer()) PlaySelectSound(theUnit);
    return;
  }
  // Reached by units without hit points too, so one that still holds resources can be selected,
  // but only while seen.
  if (theUnit->mResourceAmount > 0 && theSeen) {
    ClickSelect(theUnit, inAdd);
  }
}

// Adding a unit of another owner replaces the selection instead of mixing owners: if the first
// member belongs to player 3 and the unit to this player, the selection is cleared first. Only the
// first member's owner is compared. Without inAdd nothing is cleared here.
void KDPlayer::SelectUnitWithAdd(uint32_t inUnitID, bool inAdd) {
  const RTSUnit* theUnit = gWorld.FindUnit(inUnitID);
  const auto& theMembers = mSelection->GetMembers();
  const RTSPlayer* theFirstOwner = theMembers.empty() ? nullptr : theMembers.front()->mPlayer;
  const bool theOtherOwner =
      theUnit != nullptr && (theUnit->mPlayer != this || (theFirstOwner != nullptr && theUnit->mPlayer != theFirstOwner));
  SelectUnitByID(inUnitID, inAdd, inAdd && theOtherOwner);
}

KDTeam* KDPlayer::GetTeam() const {
  if (mIsObserver != 0) return nullptr;
  // Searched from the end, so the last listed team holding the number wins. The pointer leads into
  // gWorld.mTeams and must not be kept across a change of that list.
  for (size_t i = gWorld.mTeams.size(); i-- > 0;) {
    if (gWorld.mTeams[i].Contains(mNumber)) return &gWorld.mTeams[i];
  }
  return nullptr;
}

// --------------------------------------------------- alerts and tallies
int32_t* KDPlayer::RaiseAlertFrom(const KDUnit* inUnit) {
  // Raises the state from 0 to 1 only, so a state of 2 from AddToPlayerTally is kept. The caller
  // gets the address of the live state, not a copy.
  if (mAlertState == 0 && inUnit != nullptr && inUnit->mPlayer != nullptr && inUnit->mPlayer->mNumber != 0) {
    mAlertState = 1;
  }
  return &mAlertState;
}

void KDPlayer::AddToPlayerTally(uint32_t inNumber, int32_t inAmount, const KDUnit*) {
  if (!ESVerify(inNumber < mTally.size())) return;
  mTally[inNumber] += inAmount;
  // A nonzero stance toward the player sets state 2 whatever the amount's sign. The same number
  // indexes mStance, which must be as long as mTally.
  if (inNumber != 0 && inNumber != mNumber && mStance[inNumber] != 0) mAlertState = 2;
}

void KDPlayer::PlaySelectSound(const KDUnit* inUnit) {
  const uint32_t theNow = PresentationNow();
  if (inUnit == nullptr || inUnit->mPlayer != this || !IsLocalPlayer() || gPlayerPresentation == nullptr) return;
  // The unsigned difference stays right when the clock wraps: from 4294967290 to 10 is 16 ms. The
  // pause must be exceeded, not just reached.
  if (theNow - mSelectSoundTime <= static_cast<uint32_t>(KDWorldTable::GetIntValue(kSelectPauseEntry))) return;
  mSelectSoundTime = theNow;
  gPlayerPresentation->StartUnitEffect(16, inUnit->mUnitID);
}

void KDPlayer::AcknowledgeOrder(const KDComplexUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mPlayer != this || !IsLocalPlayer() || gPlayerPresentation == nullptr) return;
  const uint32_t theNow = PresentationNow();
  const uint32_t theStamp = mSelection != nullptr ? mSelection->GetTimeStamp() : 0;
  const bool theChanged = theStamp != mAcknowledgedSelectionStamp;
  // A selection changed since the last acknowledgement skips the pause. Time and stamp are stored
  // only when the effect starts, so suppressed orders do not lengthen the wait.
  if (!theChanged && theNow - mAcknowledgeTime <= static_cast<uint32_t>(KDWorldTable::GetIntValue(kAcknowledgePauseEntry))) {
    return;
  }
  mAcknowledgeTime = theNow;
  mAcknowledgedSelectionStamp = theStamp;
  gPlayerPresentation->StartUnitEffect(kAcknowledgeEffectEvent, inUnit->mUnitID);
}

void KDPlayer::NotifyUnitAttacked(const KDUnit* inAttacker, const KDUnit* inTarget) {
  if (mNumber == 0 || gWorld.mSuppressAttackEvents || inTarget == nullptr || inTarget->mTileX == kRTSOffMap) return;
  const KDEventTile theTarget{inTarget->mTileX, inTarget->mTileY};
  int32_t theKind = 1;
  KDEventTile theSecond = theTarget;
  if (inAttacker != nullptr) {
    const auto* theAttackerComplex = inAttacker->mComplexUnit;
    // The player's own attacker raises no notice, unless its complex unit has a nonzero calamity
    // count.
    if (inAttacker->mPlayer == this && (theAttackerComplex == nullptr || theAttackerComplex->mCalamityCount == 0)) return;
    // A passenger shoots from its container: the notice points there.
    const KDUnit* theShooter = inAttacker;
    if (theAttackerComplex != nullptr && theAttackerComplex->mContainer != nullptr) theShooter = theAttackerComplex->mContainer;
    KDEventTile thePlace{theShooter->mTileX, theShooter->mTileY};
    // A shooter off the map has no tile to show, so the target's tile stands in for it.
    if (thePlace.mX == kRTSOffMap) thePlace = theTarget;
    const bool theBlinded = inTarget->mComplexUnit != nullptr && inTarget->mComplexUnit->mBlinded != 0;
    // Kind 17 replaces 1 when the target is blinded, or when an attack value is pending for a
    // player other than the target's owner. Without an attacker the kind stays 1 and both places
    // are the target's tile.
    if (theBlinded || (gWorld.mPendingAttackValue != 0 && inTarget->mPlayer != nullptr &&
                       gWorld.mPendingAttackPlayer != inTarget->mPlayer->mNumber)) {
      theKind = 17;
    }
    theSecond = thePlace;
  }
  mEvents.AddPointEvent(theTarget, theSecond, theKind, this, UWideString(), false, 1);
}
