// A personnel request's lines: granting, taking and removing units,
// cancelling what is outstanding and handing units back.
#include <algorithm>

#include "kadrel/ai/KDCPPersonnel.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"

// Keeps the lines of one request, each either open or holding a delivered unit with one reference.
// Set lays the lines out in reverse and TakeLastUnit pops them from the back, so a requester takes
// named units first, then classes, in the order it listed them. mDeliveredCount must equal the
// number of lines holding a unit, so methods that fill or drop such a line adjust it. Handing back
// sends living units to the personnel, while destruction merely gives up the references.
KDCPPersonnelRequest::~KDCPPersonnelRequest() {
  for (KDCPPersonnelEntry& e : mEntries) ReleaseEntry(e);
}

void KDCPPersonnelRequest::ReleaseEntry(KDCPPersonnelEntry& ioEntry) {
  if (ioEntry.mUnit != nullptr) ioEntry.mUnit->Dereference();
  ioEntry.mUnit = nullptr;
}

// A request emptied by removals counts as full here, whereas UpdateFillFraction gives 0.
void KDCPPersonnelRequest::RefreshFillFraction() {
  mFillFraction = mEntries.empty() ? 1.0f : static_cast<float>(mDeliveredCount) / static_cast<float>(mEntries.size());
}

float KDCPPersonnelRequest::UpdateFillFraction() {
  mFillFraction = mEntries.empty() ? 0.0f : static_cast<float>(mDeliveredCount) / static_cast<float>(mEntries.size());
  return mFillFraction;
}

void KDCPPersonnelRequest::Set(int32_t inID, const std::vector<int32_t>& inClassIDs,
                               const std::vector<int32_t>& inUnitIDs) {
  for (KDCPPersonnelEntry& e : mEntries) ReleaseEntry(e);
  mEntries.clear();
  mDeliveredCount = 0;
  mRequestTime = static_cast<int32_t>(KDGetGameClock());
  mId = inID;
  for (auto theClass = inClassIDs.rbegin(); theClass != inClassIDs.rend(); ++theClass) {
    mEntries.push_back(KDCPPersonnelEntry{nullptr, *theClass, -1, 0});
  }
  for (auto theUnit = inUnitIDs.rbegin(); theUnit != inUnitIDs.rend(); ++theUnit) {
    mEntries.push_back(KDCPPersonnelEntry{nullptr, 0, *theUnit, 0});
  }
  if (!mEntries.empty()) UpdateFillFraction();
}

bool KDCPPersonnelRequest::Grant(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return false;
  const auto theID = static_cast<int32_t>(inUnit->mUnitID);
  // A line naming this very unit goes first; otherwise the unit could use up a class line that any
  // other of its class might fill.
  auto theEntry = std::find_if(mEntries.rbegin(), mEntries.rend(), [theID](const KDCPPersonnelEntry& e) {
    return e.mUnit == nullptr && e.mUnitID != -1 && e.mUnitID == theID;
  });
  if (theEntry == mEntries.rend()) {
    const int32_t theClass = inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mClassID : 0;
    // Lines naming a unit carry class 0, so a unit with a nonzero class cannot fill one meant for
    // another.
    theEntry = std::find_if(mEntries.rbegin(), mEntries.rend(), [theClass](const KDCPPersonnelEntry& e) {
      return e.mUnit == nullptr && e.mClassID == theClass;
    });
  }
  if (theEntry == mEntries.rend()) return false;
  inUnit->Reference();
  theEntry->mUnit = inUnit;
  theEntry->mHandled = 1;
  ++mDeliveredCount;
  UpdateFillFraction();
  inUnit->mComputerPlayerState = kkdcpStateDelivered;
  return true;
}

void KDCPPersonnelRequest::TakeLastUnit() {
  if (mEntries.empty()) return;
  KDCPPersonnelEntry& theLast = mEntries.back();
  if (theLast.mUnit != nullptr) {
    // The taker leads the unit now: a continent group that still holds it
    // would send it elsewhere.
    if (mPersonnel != nullptr) mPersonnel->ReleaseFromContinentGroups(theLast.mUnit);
    // Comes after the group release because it clears the pointer and may drop the last reference.
    // The fraction is left as it was.
    ReleaseEntry(theLast);
    --mDeliveredCount;
  }
  mEntries.pop_back();
}

bool KDCPPersonnelRequest::RemoveUnit(const KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return false;
  const auto theEntry = std::find_if(mEntries.begin(), mEntries.end(),
                                     [inUnit](const KDCPPersonnelEntry& e) { return e.mUnit == inUnit; });
  if (theEntry == mEntries.end()) return false;
  // May drop the last reference, so a caller that still needs the unit must hold its own.
  ReleaseEntry(*theEntry);
  --mDeliveredCount;
  mEntries.erase(theEntry);
  RefreshFillFraction();
  return true;
}

void KDCPPersonnelRequest::RemoveEntry(size_t inIndex) {
  if (inIndex >= mEntries.size()) return;
  // Counted before the release, which sets mUnit to null.
  if (mEntries[inIndex].mUnit != nullptr) --mDeliveredCount;
  ReleaseEntry(mEntries[inIndex]);
  mEntries.erase(mEntries.begin() + static_cast<std::ptrdiff_t>(inIndex));
}

bool KDCPPersonnelRequest::ReplaceUnit(KDComplexUnit* inOld, KDComplexUnit* inNew) {
  if (inOld == nullptr || inNew == nullptr) return false;
  const auto theEntry = std::find_if(mEntries.begin(), mEntries.end(),
                                     [inOld](const KDCPPersonnelEntry& e) { return e.mUnit == inOld; });
  if (theEntry == mEntries.end()) return false;
  // Referencing the new unit first keeps it alive even if both arguments are the same unit. The
  // delivered count does not change, as the line stays filled.
  inNew->Reference();
  ReleaseEntry(*theEntry);
  theEntry->mUnit = inNew;
  theEntry->mClassID = inNew->mUnitClass != nullptr ? inNew->mUnitClass->mClassID : 0;
  return true;
}

int32_t KDCPPersonnelRequest::RemoveOutstandingOfClass(int32_t inClassID, int32_t inCount) {
  int32_t theRemoved = 0;
  // With open, delivered and open lines of the class and a count of 1, index 2 goes and the
  // fraction becomes 1/2. A result below inCount tells the caller how many are still to be removed
  // elsewhere.
  for (size_t i = mEntries.size(); i-- > 0 && theRemoved < inCount;) {
    if (mEntries[i].mUnit == nullptr && mEntries[i].mClassID == inClassID) {
      mEntries.erase(mEntries.begin() + static_cast<std::ptrdiff_t>(i));
      ++theRemoved;
    }
  }
  RefreshFillFraction();
  return theRemoved;
}

void KDCPPersonnelRequest::HandBackUnits() {
  std::vector<KDComplexUnit*> theLiving;
  for (KDCPPersonnelEntry& e : mEntries) {
    // The handed-back units keep a reference of their own until the pool
    // has taken theirs.
    if (e.mUnit != nullptr && e.mUnit->mHitPoints > 0) {
      e.mUnit->Reference();
      theLiving.push_back(e.mUnit);
    }
    ReleaseEntry(e);
  }
  // The lines are emptied before any AddUnit call, since that offers units to open requests and
  // could otherwise fill a line of this one again.
  mEntries.clear();
  mDeliveredCount = 0;
  for (KDComplexUnit* theUnit : theLiving) {
    if (mPersonnel != nullptr) mPersonnel->AddUnit(theUnit);
    theUnit->Dereference();
  }
}

void KDCPPersonnelRequest::CancelOutstanding() {
  for (size_t i = mEntries.size(); i-- > 0;) {
    const KDCPPersonnelEntry& e = mEntries[i];
    // Class 0 marks a line naming a particular unit; it has no class to cancel training for and
    // stays, as do delivered lines.
    if (e.mUnit != nullptr || e.mClassID == 0) continue;
    if (mPersonnel != nullptr) mPersonnel->CancelTraining(e.mClassID, mTownId, mContinentId);
    mEntries.erase(mEntries.begin() + static_cast<std::ptrdiff_t>(i));
  }
  mFillFraction = 1.0f;
}

int32_t KDCPPersonnelRequest::GetTownId() {
  // Without a point, or when no town is found for it, the last known id stands.
  if ((mPoint.mX != 0 || mPoint.mY != 0) && mPersonnel != nullptr && mPersonnel->GetPlayer() != nullptr) {
    U2DPoint thePoint;
    if (const KDTown* const theTown = mPersonnel->GetPlayer()->FindTownForPoint(mPoint, thePoint); theTown != nullptr)
      mTownId = theTown->GetTownID();
  }
  return mTownId;
}
