// Scenario objects: the record, the links and their renumbering, collecting
// with its filters, the class test, nearness and the choice of a class.
#include "kadrel/scenario/KDSMObject.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "engine/u/URandom.h"
#include "kadrel/ai/KDAIRectangleArea.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMRecordFile.h"
#include "kadrel/scenario/KDSMStrings.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitSet.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Action ids that make collecting include dead units.
constexpr int32_t kFirstDeadAction = 6001;
constexpr int32_t kLastDeadAction = 6004;
/// Unit set whose classes scenario objects never hold.
constexpr int64_t kExcludedUnitSet = 121;
/// Class flag that marks classes a query without a class filter takes
/// (bit 8 of the record's first flag word).
constexpr uint32_t kQueryableFlag = 8;
/// Category ranges.
constexpr int32_t kLastEpochCategory = 14;
// A category in this range selects a class kind by its offset from 15: category 16 stands for kind
// 1, category 95 for kind 80.
constexpr int32_t kFirstTypeCategory = 15;
constexpr int32_t kLastTypeCategory = 95;
constexpr int32_t kFirstGroupCategory = 96;
constexpr int32_t kLastGroupCategory = 136;
// This range is open upwards: category 137 is unit set 0 and 140 is unit set 3, so a category may
// name a set that does not exist.
constexpr int32_t kFirstSetCategory = 137;
/// String of the object condition's name suffix.
constexpr uint32_t kConditionSuffixName = 13003;
/// The built-in object the manager makes.
constexpr uint32_t kObjectZeroName = 13001;

// Null while the world has no scenario manager, so callers test the result before they use the
// object, area or condition lists.
KDScenarioManager* ObjectListOwner() { return gWorld.GetScenarioManager(); }

/// Shuffles with the synchronized generator: each position from the second
/// to the last swaps with a drawn position up to it.
template <class T>
void ShuffleSynchronized(std::vector<T>& ioList) {
  // Without the generator the list simply keeps its order.
  URandom* const theRandom = gSimulationSeam.mSynchronizedRandom;
  if (theRandom == nullptr) return;
  // A list of n entries asks for n - 1 random positions. Machines stay in step only when their
  // lists agree in length and order at this point.
  for (size_t i = 1; i < ioList.size(); ++i) {
    std::swap(ioList[i], ioList[static_cast<size_t>(KDRandomIndex(static_cast<int32_t>(i) + 1, *theRandom))]);
  }
}

/// The text read as an integer the way atoi reads it, held to the int32
/// range (a count text from a file may hold any digits).
int32_t ReadInteger(const UWideString& inText) {
  const std::string theText = inText.ToUTF8();
  errno = 0;
  // Text without leading digits reads as 0 and "12abc" as 12. Digits beyond the long long range
  // stop at its end, so the clamp below still lands on the right side.
  const long long theValue = std::strtoll(theText.c_str(), nullptr, 10);
  // The value is held to the range before narrowing: 5000000000 becomes 2147483647 instead of
  // wrapping to an unrelated number.
  return static_cast<int32_t>(std::clamp<long long>(theValue, INT32_MIN, INT32_MAX));
}

/// Removes entry i by moving the last entry into its place.
void RemoveAt(std::vector<uint32_t>& ioList, size_t inIndex) {
  // The order of the list is not kept, and the list must not be empty. Callers walk from the last
  // index down, so the entry that moves into the hole has already been tested and none is skipped.
  ioList[inIndex] = ioList.back();
  ioList.pop_back();
}

// One field sequence serves reading and writing, which keeps Restore and Persist in agreement. The
// order is the record's layout: moving, adding or dropping a field here changes how existing
// records are read.
template <class Io, class Object>
void WalkTail(Io& io, Object& o) {
  io(o.mExplicit)(o.mOwnerSelector)(o.mCategory)(o.mClassID)(o.mSourceObject)(o.mMinimumCount)(o.mMaximumCount);
  io(o.mRecompute)(o.mAreaMode)(o.mProximityMode)(o.mAttributeMode)(o.mVisibilityMode)(o.mActionMode);
  io(o.mSelectionMode)(o.mArea)(o.mProximityRelation)(o.mProximityObject)(o.mAttribute)(o.mAttributeMinimum);
  io(o.mAttributeMaximum)(o.mVisibilitySelector)(o.mActionID)(o.mSelectionSelector)(o.mAttributeAsPercent);
  io(o.mNumber)(o.mInvertClass)(o.mInvertCategory)(o.mExcludeSource)(o.mInvertOwners);
}

}  // namespace

// MatchesClass refuses classes of these kinds, and Pick passes over them whenever it scans the
// class table.
bool KDSMIsShotKind(int32_t inKind) { return inKind == 9 || inKind == 11 || inKind == 12 || inKind == 20; }

// The counts are texts rather than numbers because they may hold text codes, which are expanded
// each time a count is read.
KDSMObject::KDSMObject() : mName(KDSMGetString(kObjectZeroName)), mMinimumCount("1"), mMaximumCount("1") {}

KDSMObject::KDSMObject(const UWideString& inName) : mName(inName), mMinimumCount("1"), mMaximumCount("1") {}

// Reads name, unit ids and tail in exactly the order Persist writes them. The record carries
// neither mBusy nor anything else outside these three parts.
ESResult KDSMObject::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  KDSMRecordReader io(inFile);
  io(mName);
  io.Values(mUnitIds);
  WalkTail(io, *this);
  return io.Result();
}

ESResult KDSMObject::Persist(uint32_t, uint32_t, FSBasicFile& outFile) const {
  KDSMRecordWriter io(outFile);
  io(mName);
  io.Values(mUnitIds);
  WalkTail(io, *this);
  return io.Result();
}

// Objects refer to areas by their position in the manager's list, so a renumbering of that list
// has to reach mArea or the object would test a different area.
void KDSMObject::RemapAreaIndices(const std::map<int32_t, int32_t>& inMap) { mArea = KDSMRemapIndex(mArea, inMap); }
void KDSMObject::MoveAreaIndex(int32_t inA, int32_t inB) { mArea = KDSMMoveIndex(mArea, inA, inB); }
// Both links are positions in the same object list, so they have to be renumbered together.
void KDSMObject::RemapObjectIndices(const std::map<int32_t, int32_t>& inMap) {
  mSourceObject = KDSMRemapIndex(mSourceObject, inMap);
  mProximityObject = KDSMRemapIndex(mProximityObject, inMap);
}
void KDSMObject::MoveObjectIndex(int32_t inA, int32_t inB) {
  mSourceObject = KDSMMoveIndex(mSourceObject, inA, inB);
  mProximityObject = KDSMMoveIndex(mProximityObject, inA, inB);
}
void KDSMObject::ReplaceUnitId(uint32_t inOld, uint32_t inNew) { std::replace(mUnitIds.begin(), mUnitIds.end(), inOld, inNew); }

// Takes over the other object's settings, but its unit ids only when that object is explicit.
// Otherwise the ids are just the result of its own collecting, and this object keeps the list it
// had.
void KDSMObject::CopyFrom(const KDSMObject& inOther) {
  std::vector<uint32_t> theIds = inOther.mExplicit != 0 ? inOther.mUnitIds : mUnitIds;
  // The flag tells whether this very object is being collected, so it must survive the assignment.
  // Copying it from the other object could block this one for good or drop its guard midway.
  const bool theBusy = mBusy;
  *this = inOther;
  mUnitIds = std::move(theIds);
  mBusy = theBusy;
}

// Also renames the object conditions that refer to this object, which are found through its
// position in the manager's list. Without a manager only the name changes.
void KDSMObject::SetName(const UWideString& inName) {
  mName = inName;
  KDScenarioManager* const theManager = ObjectListOwner();
  if (theManager == nullptr) return;
  int32_t theIndex = -1;
  for (size_t i = 0; i < theManager->mObjects.size(); ++i) {
    if (theManager->mObjects[i].get() == this) theIndex = static_cast<int32_t>(i);
  }
  // An object named "Guards" gives "<Guards ", then the suffix string, then ">".
  const UWideString theName = UWideString("<") + inName + UWideString(" ") + KDSMGetString(kConditionSuffixName) +
                              UWideString(">");
  // The condition at index 0 is passed over and keeps its name.
  for (size_t i = 1; i < theManager->mConditions.size(); ++i) {
    KDSMCondition& theCondition = *theManager->mConditions[i];
    if (theCondition.mType == kkdsmcObject && theCondition.mObject == theIndex) theCondition.mName = theName;
  }
}

namespace {
/// Sets a link of the object unless the chain of the same link from the
/// linked object leads back to it (or loops elsewhere): then 0.
void SetLinkChecked(KDSMObject& ioObject, int32_t& ioField, int32_t inIndex, int32_t KDSMObject::*inLink) {
  // The link is stored before the check, so it stays as given when there is no manager to follow
  // the chain with.
  ioField = inIndex;
  const KDScenarioManager* const theManager = gWorld.GetScenarioManager();
  if (theManager == nullptr) return;
  // Starting with the object itself makes a direct link to itself count as a loop. Example: object
  // 3 already links to 5, and 5 is now to link to 3. The walk visits 3, reaches 5, finds it in the
  // list and resets the field to 0.
  std::vector<const KDSMObject*> theVisited{&ioObject};
  int32_t theCurrent = inIndex;
  for (;;) {
    const KDSMObject* const theObject = theManager->GetObject(theCurrent);
    // The chain ends at index 0 or at a missing object, and the new link is then kept.
    if (theObject == nullptr || theCurrent == 0) return;
    // Every visited object is compared, not just the starting one. A loop further along that never
    // returns to the start would otherwise keep the walk running forever.
    if (std::find(theVisited.begin(), theVisited.end(), theObject) != theVisited.end()) {
      ioField = 0;
      return;
    }
    theVisited.push_back(theObject);
    theCurrent = theObject->*inLink;
  }
}
}  // namespace

// Each kind of link is checked along its own chain only. A loop that alternates between source and
// proximity links gets through here and is stopped by mBusy during collecting.
void KDSMObject::SetSourceObject(int32_t inIndex) { SetLinkChecked(*this, mSourceObject, inIndex, &KDSMObject::mSourceObject); }
void KDSMObject::SetProximityObject(int32_t inIndex) {
  SetLinkChecked(*this, mProximityObject, inIndex, &KDSMObject::mProximityObject);
}

// The text is expanded on every call, so a count that contains codes can change between two calls,
// even within one collection.
int32_t KDSMObject::GetMinimumCount() const {
  const KDScenarioManager* const theManager = ObjectListOwner();
  if (theManager == nullptr) return ReadInteger(mMinimumCount);
  UWideString theText;
  KDSMExpandTextCodes(*theManager, mMinimumCount, theText);
  return ReadInteger(theText);
}

int32_t KDSMObject::GetMaximumCount() const {
  const KDScenarioManager* const theManager = ObjectListOwner();
  if (theManager == nullptr) return ReadInteger(mMaximumCount);
  UWideString theText;
  KDSMExpandTextCodes(*theManager, mMaximumCount, theText);
  return ReadInteger(theText);
}

// Says whether the class falls in mCategory, where 0 takes every class. inUnitSetBeyondListMatches
// is the answer for a unit set that does not exist. Pick passes false for inApplyInversion because
// it inverts its whole candidate list itself.
bool KDSMObject::MatchesCategory(const KDUnitClass& inClass, bool inUnitSetBeyondListMatches,
                                 bool inApplyInversion) const {
  const bool theInvert = inApplyInversion && mInvertCategory != 0;
  bool theMatch = false;
  if (mCategory == 0) {
    theMatch = true;
  } else if (mCategory <= kLastEpochCategory) {
    // Epochs are shifted by one because category 0 already means no filter: category 5 takes
    // classes of epoch 4.
    theMatch = mCategory == inClass.mEpoch + 1;
  } else if (mCategory >= kFirstTypeCategory && mCategory <= kLastTypeCategory) {
    theMatch = mCategory - kFirstTypeCategory == inClass.mKind;
  } else if (mCategory >= kFirstGroupCategory && mCategory <= kLastGroupCategory) {
    theMatch = mCategory - kFirstGroupCategory == inClass.mFamily;
  } else {
    const KDUnitSet* const theSet = gUnitSetManager.GetUnitSet(static_cast<int64_t>(mCategory) - kFirstSetCategory);
    // This answer is returned before the inversion, so mInvertCategory has no influence on a
    // missing set.
    if (theSet == nullptr) return inUnitSetBeyondListMatches;
    theMatch = theSet->ContainsUnitClass(inClass.mClassID);
  }
  // Inequality of the two flags flips the match when inversion is on; an inverted category 0
  // therefore matches nothing.
  return theMatch != theInvert;
}

bool KDSMObject::MatchesClass(int32_t inClassID) const {
  const KDUnitClass* const theClass = KDGetUnitClass(inClassID);
  bool theMatch = false;
  if (mClassID != 0) {
    // With class 40 and inversion on, 41 passes and 40 fails. An id without a class, such as -1,
    // passes here too, which is why theClass is tested for null further down.
    theMatch = (inClassID == mClassID) != (mInvertClass != 0);
  } else {
    // Without a class filter only classes with the queryable flag pass, and inverting that empty
    // filter leaves nothing.
    theMatch = mInvertClass == 0 && theClass != nullptr && theClass->TestFlag(kQueryableFlag);
  }
  if (!theMatch || theClass == nullptr || KDSMIsShotKind(theClass->mKind)) return false;
  if (gUnitSetManager.UnitSetContainsClass(inClassID, kExcludedUnitSet)) return false;
  // A category that names a missing unit set lets the class through here, whereas Pick finds no
  // class for it.
  return MatchesCategory(*theClass, true, true);
}

// Gives the player numbers whose units qualify. With inversion these are all numbers below
// mNumberOfPlayers that the selector does not name: of 4 players with 1 named, the result is 0, 2
// and 3.
void KDSMObject::ResolveOwners(std::vector<int32_t>& outOwners) const {
  outOwners.clear();
  const KDScenarioManager* const theManager = ObjectListOwner();
  if (theManager == nullptr) return;
  std::vector<int32_t> theNamed;
  theManager->ResolvePlayerSelector(mOwnerSelector, theNamed, false);
  if (mInvertOwners == 0) {
    outOwners = std::move(theNamed);
    return;
  }
  for (int32_t i = 0; i < static_cast<int32_t>(gWorld.mNumberOfPlayers); ++i) {
    if (std::find(theNamed.begin(), theNamed.end(), i) == theNamed.end()) outOwners.push_back(i);
  }
}

// Runs Collect behind the mBusy guard; the ids end up in mUnitIds and the result tells whether a
// unit passed.
bool KDSMObject::CollectUnits(bool inIncludeDead, bool inShuffle) {
  // Met again while collecting (a loop of source or proximity links, or a
  // count text naming the object itself): no units.
  if (mBusy) return false;
  mBusy = true;
  // Collect has several returns, so the flag is set and cleared around it here, in one place.
  const bool theResult = Collect(inIncludeDead, inShuffle);
  mBusy = false;
  return theResult;
}

namespace {
/// The object's collected ids; none when it is missing or already busy.
std::vector<uint32_t> CollectedIds(KDSMObject* inObject, bool inIncludeDead, bool inShuffle) {
  // CollectUnits leaves a busy object's list untouched, so without this test the caller would
  // receive a half-built list.
  if (inObject == nullptr || inObject->IsCollecting()) return {};
  inObject->CollectUnits(inIncludeDead, inShuffle);
  // The caller gets a copy and can thin it out without disturbing the linked object's own list.
  return inObject->mUnitIds;
}
int32_t UnitOwnerNumber(const KDUnit& inUnit) {
  return inUnit.mPlayer != nullptr ? static_cast<int32_t>(inUnit.mPlayer->mNumber) : -1;
}
int32_t ClassIdOf(const KDUnit& inUnit) { return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mClassID : -1; }
}  // namespace

// Fills mUnitIds by owner and class only; Collect applies the other filters afterwards. The ids
// come from the source object, or from the owners' unit lists when there is no source or the
// source is to be excluded. Collect has already made sure that the manager exists.
void KDSMObject::Rebuild(bool inIncludeDead, bool inShuffle) {
  KDScenarioManager* const theManager = ObjectListOwner();
  std::vector<int32_t> theOwners;
  ResolveOwners(theOwners);
  if (mSourceObject != 0 && mExcludeSource == 0) {
    mUnitIds = CollectedIds(theManager->GetObject(mSourceObject), inIncludeDead, inShuffle);
    for (size_t i = mUnitIds.size(); i-- > 0;) {
      const auto* const theUnit = static_cast<const KDUnit*>(gWorld.FindUnit(mUnitIds[i]));
      if (theUnit == nullptr || !MatchesClass(ClassIdOf(*theUnit)) ||
          std::find(theOwners.begin(), theOwners.end(), UnitOwnerNumber(*theUnit)) == theOwners.end()) {
        RemoveAt(mUnitIds, i);
      }
    }
  } else {
    std::vector<uint32_t> theExcluded;
    if (mExcludeSource != 0) theExcluded = CollectedIds(theManager->GetObject(mSourceObject), inIncludeDead, inShuffle);
    // The binary search below needs the excluded ids in ascending order.
    std::sort(theExcluded.begin(), theExcluded.end());
    mUnitIds.clear();
    for (const int32_t theOwner : theOwners) {
      const KDPlayer* const thePlayer = theOwner >= 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(theOwner)) : nullptr;
      if (thePlayer == nullptr) continue;
      for (RTSUnit* theEntry = thePlayer->GetFirstUnit(); theEntry != nullptr; theEntry = theEntry->mNextPlayerUnit) {
        const auto* const theUnit = static_cast<const KDUnit*>(theEntry);
        if (!MatchesClass(ClassIdOf(*theUnit))) continue;
        if (std::binary_search(theExcluded.begin(), theExcluded.end(), theUnit->mUnitID)) continue;
        mUnitIds.push_back(theUnit->mUnitID);
      }
    }
  }
  // The later filters can only shrink the list, so too few units now ends the matter early. The
  // signed comparison lets a negative minimum always be met.
  if (static_cast<int64_t>(mUnitIds.size()) < GetMinimumCount()) mUnitIds.clear();
}

// Works in two ways. A list that is explicit or still filled is only asked whether one of its
// units passes, and stays unchanged. A rebuilt list is filtered, tested against the minimum,
// shuffled if asked, and cut to the maximum.
bool KDSMObject::Collect(bool inIncludeDead, bool inShuffle) {
  if (ObjectListOwner() == nullptr) return false;
  if (mActionID >= kFirstDeadAction && mActionID <= kLastDeadAction) inIncludeDead = true;
  bool theRebuilt = false;
  if (mExplicit == 0) {
    // Emptying the list is what forces a rebuild; without mRecompute a list that still holds ids
    // is reused.
    if (mRecompute != 0) mUnitIds.clear();
    if (mUnitIds.empty()) {
      theRebuilt = true;
      Rebuild(inIncludeDead, inShuffle);
    }
  }
  bool thePassed = false;
  for (size_t i = mUnitIds.size(); i-- > 0;) {
    const auto* const theUnit = static_cast<const KDUnit*>(gWorld.FindUnit(mUnitIds[i]));
    if (PassesFilters(theUnit, inIncludeDead)) {
      thePassed = true;
      // For a reused list one passing unit settles the answer, while a rebuilt list has to be
      // filtered to the end.
      if (!theRebuilt) break;
    } else if (theRebuilt) {
      RemoveAt(mUnitIds, i);
    }
  }
  if (!theRebuilt) return thePassed;
  // The minimum is tested again because the filters may have removed units: with 5 gathered, 2
  // filtered out and a minimum of 4, the object ends up empty.
  if (static_cast<int64_t>(mUnitIds.size()) < GetMinimumCount()) {
    mUnitIds.clear();
  } else {
    // Shuffling comes before the cut, so the maximum keeps a random selection instead of the units
    // gathered first.
    if (inShuffle) ShuffleSynchronized(mUnitIds);
    // A negative maximum from a count text keeps none.
    const int64_t theMaximum = std::max<int64_t>(GetMaximumCount(), 0);
    if (static_cast<int64_t>(mUnitIds.size()) > theMaximum) mUnitIds.resize(static_cast<size_t>(theMaximum));
  }
  const bool theResult = !mUnitIds.empty();
  // An object that is not recomputed becomes explicit once it has found units, which fixes its
  // list for later calls. An empty result leaves it as it was, so the next call searches again.
  if (theResult && mRecompute == 0) mExplicit = 1;
  return theResult;
}

// Applies the filters one after the other, and the first failure decides. For each mode other than
// kOff, kMustHold asks for the condition and any other value asks for its opposite.
bool KDSMObject::PassesFilters(const KDUnit* inUnit, bool inIncludeDead) {
  if (inUnit == nullptr) return false;
  const KDComplexUnit* const theComplex = inUnit->mComplexUnit;
  if (!inIncludeDead) {
    // A unit of kind 1 with a resource type still counts as living when its hit points are gone.
    const bool theResource = inUnit->mUnitClass != nullptr && inUnit->mUnitClass->mKind == 1 && inUnit->mResourceType != 0;
    if (!(inUnit->mHitPoints > 0 || theResource)) return false;
  }
  if (theComplex != nullptr && theComplex->mAttachedTo != nullptr) return false;
  if (mActionMode != kOff) {
    // A unit without a complex part fails the action filter in both modes.
    if (theComplex == nullptr) return false;
    // A unit without a current goal reports action 0, so a filter on id 0 finds such units.
    const int32_t theAction = theComplex->mCurrentGoal != nullptr ? theComplex->GetActionID() : 0;
    if ((theAction == mActionID) != (mActionMode == kMustHold)) return false;
  }
  if (mAttributeMode != kOff) {
    const int32_t theValue = GetUnitAttribute(mAttribute, mAttributeAsPercent != 0, inUnit);
    // Both ends belong to the range: with 50 to 100, the values 50 and 100 are inside.
    const bool theInside = mAttributeMinimum <= theValue && theValue <= mAttributeMaximum;
    if (theInside != (mAttributeMode == kMustHold)) return false;
  }
  const KDScenarioManager* const theManager = ObjectListOwner();
  if (mSelectionMode != kOff) {
    std::vector<int32_t> thePlayers;
    theManager->ResolvePlayerSelector(mSelectionSelector, thePlayers, false);
    // The condition has to come out as asked for each named player; when the selector names
    // nobody, the unit passes.
    for (const int32_t theNumber : thePlayers) {
      const KDPlayer* const thePlayer = theNumber >= 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(theNumber)) : nullptr;
      const bool theSelected =
          thePlayer != nullptr && ((theComplex != nullptr && thePlayer->mSelection != nullptr &&
                                    thePlayer->mSelection->Contains(theComplex)) ||
                                   thePlayer->mTrackedUnit == inUnit);
      if (theSelected != (mSelectionMode == kMustHold)) return false;
    }
  }
  if (mVisibilityMode != kOff) {
    std::vector<int32_t> thePlayers;
    theManager->ResolvePlayerSelector(mVisibilitySelector, thePlayers, false);
    for (const int32_t theNumber : thePlayers) {
      const KDPlayer* const thePlayer = theNumber >= 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(theNumber)) : nullptr;
      const bool theVisible = thePlayer != nullptr && KDIsUnitVisibleToPlayer(*inUnit, *thePlayer, 0);
      if (theVisible != (mVisibilityMode == kMustHold)) return false;
    }
  }
  if (mAreaMode != kOff) {
    const KDSMArea* const theArea = theManager->GetArea(mArea);
    // A missing area fails the unit in both modes, so "not in the area" is not met by an area that
    // does not exist.
    if (theArea == nullptr || theArea->ContainsUnit(inUnit) != (mAreaMode == kMustHold)) return false;
  }
  // This filter can collect another object, and that draws from the synchronized generator. Being
  // last, it runs only for units that passed everything above; moving it would change the number
  // of draws.
  if (mProximityMode != kOff) {
    KDSMObject* const theObject = theManager->GetObject(mProximityObject);
    if (theObject == nullptr || theObject->IsNearUnit(inUnit, mProximityRelation) != (mProximityMode == kMustHold)) {
      return false;
    }
  }
  return true;
}

namespace {
/// The unit's sight radius: its complex part's on the map, else its
/// class upgrade's.
float SightOf(const KDUnit& inUnit) {
  if (inUnit.mComplexUnit != nullptr && inUnit.mTileX != KDSMArea::kNoLocation) {
    return inUnit.mComplexUnit->GetLineOfSight();
  }
  return inUnit.mClassUpgrade != nullptr ? inUnit.mClassUpgrade->mLineOfSight : 0.0f;
}
/// Squared distance from the unit's footprint tile nearest the tile.
float SquaredDistanceToTile(const KDUnit& inUnit, int32_t inX, int32_t inY) {
  // A size below 1 would put the clamp's upper bound under its lower one, which std::clamp does
  // not allow.
  const int32_t theSize = std::max(inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mFootprintSize : 1, 1);
  // Clamping finds the footprint column nearest the tile. A unit at column 10 with size 3 covers
  // 10 to 12, so column 15 gives 12 - 15 = -3, and a column inside the footprint gives 0.
  const auto theX = static_cast<float>(std::clamp(inX, inUnit.mTileX, inUnit.mTileX + theSize - 1) - inX);
  const auto theY = static_cast<float>(std::clamp(inY, inUnit.mTileY, inUnit.mTileY + theSize - 1) - inY);
  return theX * theX + theY * theY;
}
}  // namespace

// Collects this object anew for each unit asked about, so with mRecompute set the list is rebuilt
// every time.
bool KDSMObject::IsNearUnit(const KDUnit* inUnit, int32_t inRelation) {
  if (inUnit == nullptr || inUnit->mTileX == KDSMArea::kNoLocation) return false;
  // An object being collected is near nothing: the chain led back here.
  if (mBusy) return false;
  CollectUnits(false, true);
  return IsNearCollected(inUnit, inRelation);
}

bool KDSMObject::IsNearCollected(const KDUnit* inUnit, int32_t inRelation) const {
  for (const uint32_t theId : mUnitIds) {
    auto* const theListed = static_cast<KDUnit*>(gWorld.FindUnit(theId));
    // A unit is not near itself, and units without a place on the map are passed over.
    if (theListed == nullptr || theListed == inUnit || theListed->mTileX == KDSMArea::kNoLocation) continue;
    int32_t theOtherX = 0, theOtherY = 0, theOwnX = 0, theOwnY = 0;
    // Each unit supplies its footprint tile nearest the other, so large units are measured from
    // edge to edge.
    theListed->GetNearestFootprintTile(*inUnit, theOtherX, theOtherY);
    inUnit->GetNearestFootprintTile(*theListed, theOwnX, theOwnY);
    const auto dx = static_cast<float>(theOtherX - theOwnX);
    const auto dy = static_cast<float>(theOtherY - theOwnY);
    const float theDistance = dx * dx + dy * dy;
    bool theNear = false;
    switch (inRelation) {
      case kSees: {
        // The listed unit has to see the tested one, not the reverse. Comparing squares avoids a
        // square root.
        const float theSight = SightOf(*theListed);
        theNear = theDistance <= theSight * theSight;
        break;
      }
      case kCanHit:
        theNear = theListed->mComplexUnit != nullptr &&
                  theListed->mComplexUnit->IsInAttackRange(const_cast<KDUnit*>(inUnit), false);
        break;
      case kAdjacent:
        // The distance is squared, so a diagonal neighbour (1 + 1 = 2) is adjacent and a tile two
        // steps away (4) is not.
        theNear = theDistance <= 2.0f;
        break;
      default:
        break;
    }
    if (theNear) return true;
  }
  return false;
}

// Passing false for inCollectFirst uses mUnitIds as it stands, which allows many tiles to be
// tested against one collection.
bool KDSMObject::IsNearTile(int32_t inX, int32_t inY, int32_t inRelation, bool inCollectFirst) {
  if (mBusy) return false;
  if (inCollectFirst) CollectUnits(false, true);
  for (const uint32_t theId : mUnitIds) {
    const auto* const theUnit = static_cast<const KDUnit*>(gWorld.FindUnit(theId));
    if (theUnit == nullptr) continue;
    const float theDistance = SquaredDistanceToTile(*theUnit, inX, inY);
    bool theNear = false;
    switch (inRelation) {
      case kSees: {
        const float theSight = SightOf(*theUnit);
        theNear = theDistance <= theSight * theSight;
        break;
      }
      case kCanHit: {
        // The tile is in reach when its distance is within the attack range.
        const float theRange = theUnit->mComplexUnit != nullptr ? theUnit->mComplexUnit->GetAttackRange() : 0.0f;
        theNear = theUnit->mComplexUnit != nullptr && theDistance <= theRange * theRange;
        break;
      }
      case kAdjacent:
        theNear = theDistance <= 2.0f;
        break;
      default:
        break;
    }
    if (theNear) return true;
  }
  return false;
}

// Returns a class id, or -1 when there is none. The flag stops a chain of source links that leads
// back to this object.
int32_t KDSMObject::PickUnitClass() {
  if (mBusy) return -1;
  mBusy = true;
  const int32_t theResult = Pick();
  mBusy = false;
  return theResult;
}

// One filter supplies the candidates: the source object if it exists, else the class, else the
// category. That filter's own invert flag then decides whether they are taken or left out.
int32_t KDSMObject::Pick() {
  KDScenarioManager* const theManager = ObjectListOwner();
  std::vector<int32_t> theCandidates;
  bool theInvert = false;
  KDSMObject* const theSource = mSourceObject != 0 && theManager != nullptr ? theManager->GetObject(mSourceObject) : nullptr;
  if (theSource != nullptr) {
    theInvert = mExcludeSource != 0;
    int32_t theCandidate = -1;
    // An explicit source offers the class of its first listed unit; any other source makes its own
    // pick, with a random draw of its own.
    if (theSource->mExplicit != 0) {
      const auto* const theUnit =
          theSource->mUnitIds.empty() ? nullptr : static_cast<const KDUnit*>(gWorld.FindUnit(theSource->mUnitIds[0]));
      if (theUnit != nullptr) theCandidate = ClassIdOf(*theUnit);
    } else {
      theCandidate = theSource->PickUnitClass();
    }
    if (KDGetUnitClass(theCandidate) != nullptr) theCandidates.push_back(theCandidate);
  } else if (mClassID != 0) {
    theInvert = mInvertClass != 0;
    // A filter naming no class (also one outside the class table) gives none.
    if (KDGetUnitClass(mClassID) != nullptr) theCandidates.push_back(mClassID);
  } else {
    theInvert = mInvertCategory != 0;
    for (int32_t i = 0; i < static_cast<int32_t>(kkdUnitClassCount); ++i) {
      const KDUnitClass* const theClass = KDGetUnitClass(i);
      // The category is matched uninverted because the inversion of the whole list follows below.
      // A missing unit set yields no candidates.
      if (theClass != nullptr && !KDSMIsShotKind(theClass->mKind) && MatchesCategory(*theClass, false, false)) {
        theCandidates.push_back(i);
      }
    }
  }
  // This has to come before the inversion, which would otherwise turn a filter that found nothing
  // into nearly the whole class table.
  if (theCandidates.empty()) return -1;
  if (theInvert) {
    std::vector<int32_t> theOthers;
    for (int32_t i = 0; i < static_cast<int32_t>(kkdUnitClassCount); ++i) {
      const KDUnitClass* const theClass = KDGetUnitClass(i);
      if (theClass != nullptr && !KDSMIsShotKind(theClass->mKind) &&
          std::find(theCandidates.begin(), theCandidates.end(), i) == theCandidates.end()) {
        theOthers.push_back(i);
      }
    }
    theCandidates.swap(theOthers);
  }
  if (theCandidates.empty()) return -1;
  // The list is not empty here, so the bounds are valid: three candidates give a draw from 0 to 2.
  // The generator is asked even for a single candidate.
  return theCandidates[static_cast<size_t>(
      KDSynchronizedRandomInt(0, static_cast<int32_t>(theCandidates.size()) - 1))];
}
