// Unit-set membership: the quick test through the classes' set bits and the
// rule test, guarded against cycles in the table's references.
#include "kadrel/units/KDUnitSet.h"

#include <algorithm>

#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitSetManager.h"

// Decides whether a unit class belongs to a set, either by reading a bit stored on the class at
// the set's index or by working through the set's rules. Belongs chooses between the two by the
// manager's quick-test setting, and both listing methods rely on it. In the rules, families and
// class ids decide first, included sets can then add the class, and excluded sets have the last
// word.
bool KDUnitSet::ContainsUnitClass(int32_t inClassID) const {
  const KDUnitClass* theClass = KDGetUnitClass(inClassID);
  return theClass != nullptr && mIndex >= 0 && theClass->IsInUnitSet(static_cast<uint32_t>(mIndex));
}

bool KDUnitSet::ComputeContainsUnitClass(int32_t inClassID) const {
  KDUnitSetAnswers theKnown;
  return ComputeContainsUnitClass(inClassID, theKnown);
}

bool KDUnitSet::ComputeContainsUnitClass(int32_t inClassID, KDUnitSetAnswers& ioKnown) const {
  std::vector<const KDUnitSet*> theAsking;
  return ComputeContains(inClassID, theAsking, ioKnown);
}

bool KDUnitSet::ComputeContains(int32_t inClassID, std::vector<const KDUnitSet*>& ioAsking,
                                KDUnitSetAnswers& ioKnown) const {
  const KDUnitClass* theClass = KDGetUnitClass(inClassID);
  if (theClass == nullptr) return false;
  // Without the kept answers, sets that each include the next few would be
  // walked once per path through them: exponentially often.
  const auto theKnown = ioKnown.find(this);
  if (theKnown != ioKnown.end()) return theKnown->second;
  // A set already being evaluated further up answers false, which ends a cycle such as A including
  // B and B including A.
  if (std::find(ioAsking.begin(), ioAsking.end(), this) != ioAsking.end()) return false;
  ioAsking.push_back(this);
  bool theBelongs = false;
  // A set with no positive rule starts out holding every existing class, so one that lists only
  // excluded sets means everything except those.
  if (mFamilies.empty() && mClassIDs.empty() && mIncludedSets.empty()) {
    theBelongs = true;
  } else if (mFamilyFilter != 0) {
    // With families, the listed class ids are the exceptions.
    theBelongs = mFamilies.count(theClass->mFamily) != 0 && mClassIDs.count(inClassID) == 0;
  } else {
    theBelongs = mClassIDs.count(inClassID) != 0;
  }
  for (size_t i = 0; !theBelongs && i < mIncludedSets.size(); ++i) {
    theBelongs = mIncludedSets[i] != nullptr && mIncludedSets[i]->ComputeContains(inClassID, ioAsking, ioKnown);
  }
  for (size_t i = 0; theBelongs && i < mExcludedSets.size(); ++i) {
    if (mExcludedSets[i] != nullptr && mExcludedSets[i]->ComputeContains(inClassID, ioAsking, ioKnown)) theBelongs = false;
  }
  ioAsking.pop_back();
  // The key is the set alone, so one ioKnown may serve only one class id; with a second id it
  // would return the first one's answers.
  ioKnown.emplace(this, theBelongs);
  return theBelongs;
}

bool KDUnitSet::Belongs(int32_t inClassID) const {
  return mManager != nullptr && mManager->GetQuickTest() ? ContainsUnitClass(inClassID)
                                                          : ComputeContainsUnitClass(inClassID);
}

void KDUnitSet::CollectUnitClasses(std::vector<int32_t>& ioClassIDs) const {
  // A plain list of ids is copied without running Belongs on each.
  if (mFamilies.empty() && mIncludedSets.empty() && mExcludedSets.empty() && !mClassIDs.empty()) {
    ioClassIDs.insert(ioClassIDs.end(), mClassIDs.begin(), mClassIDs.end());
    return;
  }
  for (int32_t theID = 0; theID <= kkdMaxUnitClassID; ++theID) {
    if (Belongs(theID)) ioClassIDs.push_back(theID);
  }
}

void KDUnitSet::ForEachUnitClass(const std::function<bool(int32_t)>& inFunction) const {
  for (int32_t theID = 1; theID <= kkdMaxUnitClassID; ++theID) {
    if (Belongs(theID) && !inFunction(theID)) return;
  }
}

void KDUnitSet::AddFamily(int32_t inFamily) {
  if (inFamily < 1 || inFamily > kMaxFamily) return;
  mFamilies.insert(inFamily);
  // From the first family on, listed class ids change from members to exceptions.
  mFamilyFilter = 1;
}

void KDUnitSet::AddClassID(int32_t inClassID) {
  if (inClassID > 0) mClassIDs.insert(inClassID);
}

void KDUnitSet::Reset() {
  mFamilies.clear();
  mClassIDs.clear();
  mIncludedSets.clear();
  mExcludedSets.clear();
  // Must be cleared along with the families: left set, class ids added later would be read as
  // exceptions and match nothing.
  mFamilyFilter = 0;
  mEditorListed = 0;
  mIndex = 0;
  mName = UWideString();
}
