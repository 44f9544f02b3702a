// Triggers: the condition walk, the delay, the drawn alternative, and the
// wrapper editing that keeps both wrapper lists well formed.
#include "kadrel/scenario/KDSMTrigger.h"

#include <cmath>
#include <limits>
#include <utility>

#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMRecordFile.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDUnitClass.h"

namespace {

// Wrappers are held by pointer, so a Wrapper* handed out by WrapperAt stays valid while the list
// grows or two entries trade places. It ends when that wrapper is removed.
template <typename Wrapper>
using WrapperList = std::vector<std::unique_ptr<Wrapper>>;

template <typename Wrapper>
Wrapper* WrapperAt(const WrapperList<Wrapper>& inList, int32_t inIndex) {
  return inIndex >= 0 && static_cast<size_t>(inIndex) < inList.size() ? inList[static_cast<size_t>(inIndex)].get()
                                                                       : nullptr;
}

// Restore and CopyWrappers build a whole chain through this: with one wrapper in the list, setting
// AND on index 0 makes index 1 exist for their next step.
template <typename Wrapper>
void SetOperator(WrapperList<Wrapper>& ioList, int32_t inIndex, int32_t inOperator) {
  if (inIndex < 0 || static_cast<size_t>(inIndex) >= ioList.size()) return;
  // An operator joins a next wrapper: the last one gets a fresh follower.
  if (static_cast<size_t>(inIndex) + 1 == ioList.size() && inOperator != kkdsmoNone) {
    ioList.push_back(std::make_unique<Wrapper>());
  }
  ioList[static_cast<size_t>(inIndex)]->mOperator = inOperator;
}

// The new wrapper goes in front of inIndex, and the operator before it now joins the newcomer.
// From A OR B, inserting at 1 gives A OR new AND B, and inserting at 2 gives A OR B AND new.
template <typename Wrapper>
void InsertWrapper(WrapperList<Wrapper>& ioList, int32_t inIndex) {
  if (inIndex < 0 || static_cast<size_t>(inIndex) > ioList.size()) return;
  auto theWrapper = std::make_unique<Wrapper>();
  // Inserted after the last wrapper it would end the list with an AND.
  theWrapper->mOperator = static_cast<size_t>(inIndex) == ioList.size() ? kkdsmoNone : kkdsmoAnd;
  if (static_cast<size_t>(inIndex) == ioList.size() && !ioList.empty()) ioList.back()->mOperator = kkdsmoAnd;
  ioList.insert(ioList.begin() + inIndex, std::move(theWrapper));
}

template <typename Wrapper>
void RemoveWrapper(WrapperList<Wrapper>& ioList, int32_t inIndex) {
  // The last wrapper stays: a trigger always holds one of each.
  if (inIndex < 0 || static_cast<size_t>(inIndex) >= ioList.size() || ioList.size() == 1) return;
  ioList.erase(ioList.begin() + inIndex);
  // Taking B out of A AND B leaves A with an AND that joins nothing, so the new last wrapper loses
  // its operator.
  ioList.back()->mOperator = kkdsmoNone;
}

// Two inner wrappers trade places together with their operators. The last one has no operator to
// bring along, so when it takes part both operators are set first: swapping 0 and 2 in A OR B AND
// C gives C AND B AND A, and A's OR is lost.
template <typename Wrapper>
void SwapWrappers(WrapperList<Wrapper>& ioList, int32_t inA, int32_t inB) {
  if (WrapperAt(ioList, inA) == nullptr || WrapperAt(ioList, inB) == nullptr || inA == inB) return;
  const auto theLast = static_cast<int32_t>(ioList.size()) - 1;
  if (inA == theLast) {
    ioList[static_cast<size_t>(inA)]->mOperator = kkdsmoAnd;
    ioList[static_cast<size_t>(inB)]->mOperator = kkdsmoNone;
  } else if (inB == theLast) {
    ioList[static_cast<size_t>(inB)]->mOperator = kkdsmoAnd;
    ioList[static_cast<size_t>(inA)]->mOperator = kkdsmoNone;
  }
  std::swap(ioList[static_cast<size_t>(inA)], ioList[static_cast<size_t>(inB)]);
}

// The target is cut to one wrapper and regrown by SetOperator. For a source A AND B, pass 0 fills
// the remaining wrapper and its AND appends the second, which pass 1 fills. inOther must be a
// different list, as the cut comes before the reading.
template <typename Wrapper, typename SetValues>
void CopyWrappers(WrapperList<Wrapper>& ioList, const WrapperList<Wrapper>& inOther, SetValues&& inSetValues) {
  while (ioList.size() > 1) RemoveWrapper(ioList, 1);
  for (size_t i = 0; i < inOther.size(); ++i) {
    const auto theIndex = static_cast<int32_t>(i);
    if (i >= ioList.size()) break;  // the other list ended on an operator
    inSetValues(theIndex, *inOther[i]);
    SetOperator(ioList, theIndex, inOther[i]->mOperator);
  }
}

}  // namespace

void KDSMTConditionWrapper::RemapIndices(const std::map<int32_t, int32_t>& inMap) {
  mConditionIndex = KDSMRemapIndex(mConditionIndex, inMap);
}
void KDSMTConditionWrapper::MoveIndex(int32_t inA, int32_t inB) {
  mConditionIndex = KDSMMoveIndex(mConditionIndex, inA, inB);
}
void KDSMTEffectWrapper::RemapIndices(const std::map<int32_t, int32_t>& inMap) {
  mEffectIndex = KDSMRemapIndex(mEffectIndex, inMap);
}
void KDSMTEffectWrapper::MoveIndex(int32_t inA, int32_t inB) { mEffectIndex = KDSMMoveIndex(mEffectIndex, inA, inB); }

bool KDSMTConditionWrapper::Test(KDScenarioManager& ioManager, bool& outGoOn) const {
  const KDSMCondition* const theCondition = ioManager.GetCondition(mConditionIndex);
  // An index that finds no condition counts as false, and so as true once mNot turns it round.
  bool theValue = theCondition != nullptr && theCondition->Test(ioManager);
  if (mNot != 0) theValue = !theValue;
  // True before AND and false before OR leave the outcome open, so the next wrapper is needed. The
  // other cases report a stop; for a false value before AND, TestConditions takes that as the end
  // of the group, not of the walk.
  outGoOn = mOperator == kkdsmoAnd ? theValue : (mOperator == kkdsmoOr ? !theValue : false);
  return theValue;
}

// The setters and the removal code count on one wrapper of each kind being there. Both start at
// index 0, which a reset manager fills with the always-true condition and the no-effect entry.
KDSMTrigger::KDSMTrigger() {
  mConditionWrappers.push_back(std::make_unique<KDSMTConditionWrapper>());
  mEffectWrappers.push_back(std::make_unique<KDSMTEffectWrapper>());
}

namespace {
/// Bytes of one stored condition wrapper and one effect wrapper.
constexpr uint32_t kConditionWrapperBytes = 9;
constexpr uint32_t kEffectWrapperBytes = 12;

/// The check times are stored from version 2.12 on.
bool StoresCheckTimes(uint32_t inMajor, uint32_t inMinor) { return inMajor > 2 || (inMajor == 2 && inMinor > 11); }

int32_t StoredIndex(int32_t inIndex) { return inIndex == -1 ? 0 : inIndex; }

/// Reads a wrapper count and hands each wrapper's position to inRead.
template <class Read>
void ReadWrappers(KDSMRecordReader& io, uint32_t inWrapperBytes, Read&& inRead) {
  uint32_t theCount = 0;
  io.Count(theCount, inWrapperBytes);
  for (uint32_t i = 0; i < theCount && io.Result() == keseOK; ++i) inRead(static_cast<int32_t>(i), io);
}
}  // namespace

// Fields are read in the order Persist writes them, so the two must change together. The setters
// fill the wrapper made by the constructor and grow from there; a trigger that already had more
// wrappers would keep the surplus.
ESResult KDSMTrigger::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  KDSMRecordReader io(inFile);
  io(mName)(mDescription)(mActive)(mRepeatable)(mFired)(mRunsInCinematic)(mDelay)(mTrueSince);
  // For a 2.11 file nothing is read here and both fields keep their values, 0 and 500 ms in a
  // fresh trigger.
  if (StoresCheckTimes(inMajor, inMinor)) io(mNextCheck)(mCheckInterval);
  io(mNumber);
  // The chain is rebuilt through the setters: an operator creates the next
  // wrapper. Wrappers stored behind one with no operator (a broken chain)
  // find no wrapper to set; they are still read, so the file stays aligned.
  ReadWrappers(io, kConditionWrapperBytes, [this](int32_t i, KDSMRecordReader& r) {
    uint8_t theNot = 0;
    int32_t theOperator = 0;
    int32_t theIndex = 0;
    r(theNot)(theOperator)(theIndex);
    if (r.Result() != keseOK) return;
    SetConditionWrapper(i, theNot != 0, StoredIndex(theIndex));
    SetConditionOperator(i, theOperator);
  });
  ReadWrappers(io, kEffectWrapperBytes, [this](int32_t i, KDSMRecordReader& r) {
    uint32_t theDelay = 0;
    int32_t theOperator = 0;
    int32_t theIndex = 0;
    r(theDelay)(theOperator)(theIndex);
    if (r.Result() != keseOK) return;
    SetEffectWrapper(i, theDelay, StoredIndex(theIndex));
    SetEffectOperator(i, theOperator);
  });
  return io.Result();
}

// The version is ignored and the check times are written regardless, so the file must carry
// version 2.12 or later for Restore to read it back in step.
ESResult KDSMTrigger::Persist(uint32_t, uint32_t, FSBasicFile& outFile) const {
  KDSMRecordWriter io(outFile);
  io(mName)(mDescription)(mActive)(mRepeatable)(mFired)(mRunsInCinematic)(mDelay)(mTrueSince);
  io(mNextCheck)(mCheckInterval)(mNumber);
  io.Count(mConditionWrappers);
  for (const auto& theWrapper : mConditionWrappers) io(theWrapper->mNot)(theWrapper->mOperator)(theWrapper->mConditionIndex);
  io.Count(mEffectWrappers);
  for (const auto& theWrapper : mEffectWrappers) io(theWrapper->mEffectDelay)(theWrapper->mOperator)(theWrapper->mEffectIndex);
  return io.Result();
}

void KDSMTrigger::RemapConditionIndices(const std::map<int32_t, int32_t>& inMap) {
  for (auto& theWrapper : mConditionWrappers) theWrapper->RemapIndices(inMap);
}
void KDSMTrigger::MoveConditionIndex(int32_t inA, int32_t inB) {
  for (auto& theWrapper : mConditionWrappers) theWrapper->MoveIndex(inA, inB);
}
void KDSMTrigger::RemapEffectIndices(const std::map<int32_t, int32_t>& inMap) {
  for (auto& theWrapper : mEffectWrappers) theWrapper->RemapIndices(inMap);
}
void KDSMTrigger::MoveEffectIndex(int32_t inA, int32_t inB) {
  for (auto& theWrapper : mEffectWrappers) theWrapper->MoveIndex(inA, inB);
}

// Hundredths times 10 are milliseconds: a delay of 250 at clock 10000 is due at 12500.
uint32_t KDSMDueTime(uint32_t inDelay, float inClock) {
  // A stored delay of some 429 million hundredths and up leaves the 32-bit
  // range, where the conversion is undefined: it waits as long as can be.
  const double theDue = std::trunc(static_cast<double>(static_cast<float>(inDelay) * 10.0f + inClock));
  constexpr auto kLast = static_cast<double>(std::numeric_limits<uint32_t>::max());
  return theDue >= kLast ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(theDue);
}

void KDSMTrigger::Evaluate(KDScenarioManager& ioManager, float inClock) {
  if (mActive == 0 || inClock < mNextCheck) return;
  // The next check is booked before the tests below, so a check that ends early uses up its
  // interval too: at clock 1000 with 500 ms, the next comes at 1500 or later.
  mNextCheck = inClock + mCheckInterval;
  // In cinematic mode an unmarked trigger is held back unless gCinematicScenario is set.
  // mTrueSince is left alone, so a delay already running counts on through the cinematic.
  if (gCinematicMode != 0 && mRunsInCinematic == 0 && gCinematicScenario == 0) return;
  if (!TestConditions(ioManager)) {
    // One failed check throws away the time waited so far, and the delay starts over.
    mTrueSince = 0;
    return;
  }
  if (mDelay != 0) {
    // The first true check just notes the time, so a delayed trigger needs at least two. With
    // mDelay 3 and a start at 10000, a check at 12500 finds 2.5 s and waits; one at 13000 finds 3
    // s and fires.
    if (mTrueSince == 0) {
      mTrueSince = static_cast<uint32_t>(inClock);
      return;
    }
    if ((inClock - static_cast<float>(mTrueSince)) * 0.001f < static_cast<float>(mDelay)) return;
  }
  mFired = 1;
  mTrueSince = 0;
  // A repeatable trigger stays active and fires again whenever a check finds its conditions true,
  // after a new delay if it has one.
  if (mRepeatable == 0) mActive = 0;
  QueueEffects(ioManager, inClock);
}

// AND binds tighter than OR, and the value of the last wrapper tested is the value of the whole
// chain. In A AND B OR C, a false A skips B and leaves the decision to C; with A and B true, C is
// not tested.
bool KDSMTrigger::TestConditions(KDScenarioManager& ioManager) const {
  const auto theCount = mConditionWrappers.size();
  bool theResult = false;
  bool theGoOn = true;
  for (size_t i = 0; i < theCount && theGoOn; ++i) {
    theResult = mConditionWrappers[i]->Test(ioManager, theGoOn);
    if (theGoOn || mConditionWrappers[i]->mOperator != kkdsmoAnd) continue;
    // A failed AND abandons its group: the walk goes on after the group's
    // closing OR, if there is one.
    for (size_t j = i + 1; j < theCount; ++j) {
      if (mConditionWrappers[j]->mOperator == kkdsmoOr) {
        theGoOn = true;
        // i lands on the wrapper that holds the OR, and the loop's own increment then moves to the
        // first wrapper of the next group. With no OR left, theGoOn stays false and the false
        // result stands.
        i = j;
        break;
      }
    }
  }
  return theResult;
}

void KDSMTrigger::QueueEffects(KDScenarioManager& ioManager, float inClock) const {
  int32_t theAlternatives = 0;
  // An OR closes one group and opens the next, so two ORs make groups 0, 1 and 2. With no OR there
  // is a single group and no random number is drawn.
  for (const auto& theWrapper : mEffectWrappers) theAlternatives += theWrapper->mOperator == kkdsmoOr ? 1 : 0;
  const int32_t thePick = theAlternatives > 0 ? KDSynchronizedRandomInt(0, theAlternatives) : 0;
  const uint8_t theRunsWhilePaused = (mRunsInCinematic != 0 || gCinematicScenario != 0) ? 1 : 0;
  int32_t theGroup = 0;
  for (const auto& theWrapper : mEffectWrappers) {
    if (theGroup == thePick) {
      // Delays count from the moment of firing, not from the effect before.
      ioManager.QueueEffect(theWrapper->mEffectIndex, KDSMDueTime(theWrapper->mEffectDelay, inClock),
                            theRunsWhilePaused);
    }
    // The OR belongs to the group it closes, so the group number rises after its wrapper was
    // handled.
    if (theWrapper->mOperator == kkdsmoOr) ++theGroup;
    if (theGroup > thePick) break;
  }
}

KDSMTConditionWrapper* KDSMTrigger::GetConditionWrapper(int32_t inIndex) const {
  return WrapperAt(mConditionWrappers, inIndex);
}
KDSMTEffectWrapper* KDSMTrigger::GetEffectWrapper(int32_t inIndex) const { return WrapperAt(mEffectWrappers, inIndex); }

void KDSMTrigger::SetConditionWrapper(int32_t inIndex, bool inNot, int32_t inCondition) {
  if (KDSMTConditionWrapper* theWrapper = GetConditionWrapper(inIndex); theWrapper != nullptr) {
    theWrapper->mNot = inNot ? 1 : 0;
    theWrapper->mConditionIndex = inCondition;
  }
}
void KDSMTrigger::SetEffectWrapper(int32_t inIndex, uint32_t inDelay, int32_t inEffect) {
  if (KDSMTEffectWrapper* theWrapper = GetEffectWrapper(inIndex); theWrapper != nullptr) {
    theWrapper->mEffectDelay = inDelay;
    theWrapper->mEffectIndex = inEffect;
  }
}
void KDSMTrigger::SetConditionOperator(int32_t inIndex, int32_t inOperator) {
  SetOperator(mConditionWrappers, inIndex, inOperator);
}
void KDSMTrigger::SetEffectOperator(int32_t inIndex, int32_t inOperator) {
  SetOperator(mEffectWrappers, inIndex, inOperator);
}
void KDSMTrigger::InsertConditionWrapper(int32_t inIndex) { InsertWrapper(mConditionWrappers, inIndex); }
void KDSMTrigger::InsertEffectWrapper(int32_t inIndex) { InsertWrapper(mEffectWrappers, inIndex); }
void KDSMTrigger::RemoveConditionWrapper(int32_t inIndex) { RemoveWrapper(mConditionWrappers, inIndex); }
void KDSMTrigger::RemoveEffectWrapper(int32_t inIndex) { RemoveWrapper(mEffectWrappers, inIndex); }
void KDSMTrigger::SwapConditionWrappers(int32_t inA, int32_t inB) { SwapWrappers(mConditionWrappers, inA, inB); }
void KDSMTrigger::SwapEffectWrappers(int32_t inA, int32_t inB) { SwapWrappers(mEffectWrappers, inA, inB); }

void KDSMTrigger::CopyConditionWrappers(const std::vector<std::unique_ptr<KDSMTConditionWrapper>>& inOther) {
  CopyWrappers(mConditionWrappers, inOther, [this](int32_t i, const KDSMTConditionWrapper& inWrapper) {
    SetConditionWrapper(i, inWrapper.mNot != 0, inWrapper.mConditionIndex);
  });
}
void KDSMTrigger::CopyEffectWrappers(const std::vector<std::unique_ptr<KDSMTEffectWrapper>>& inOther) {
  CopyWrappers(mEffectWrappers, inOther, [this](int32_t i, const KDSMTEffectWrapper& inWrapper) {
    SetEffectWrapper(i, inWrapper.mEffectDelay, inWrapper.mEffectIndex);
  });
}

// Indices are copied unchanged, so both triggers refer to the same conditions and effects of the
// manager. Progress comes along as well: the copy of a fired trigger counts as fired.
void KDSMTrigger::CopyFrom(const KDSMTrigger& inOther) {
  mName = inOther.mName;
  mDescription = inOther.mDescription;
  CopyConditionWrappers(inOther.mConditionWrappers);
  CopyEffectWrappers(inOther.mEffectWrappers);
  mActive = inOther.mActive;
  mFired = inOther.mFired;
  mRepeatable = inOther.mRepeatable;
  mDelay = inOther.mDelay;
  mNumber = inOther.mNumber;
  mRunsInCinematic = inOther.mRunsInCinematic;
  mCheckInterval = inOther.mCheckInterval;
  mNextCheck = inOther.mNextCheck;
}

bool KDSMTrigger::UsesCondition(int32_t inIndex) const {
  for (const auto& theWrapper : mConditionWrappers) {
    if (theWrapper->mConditionIndex == inIndex) return true;
  }
  return false;
}
bool KDSMTrigger::UsesEffect(int32_t inIndex) const {
  for (const auto& theWrapper : mEffectWrappers) {
    if (theWrapper->mEffectIndex == inIndex) return true;
  }
  return false;
}
// This goes by the object's automatic condition; a user condition that names the object does not
// count. A result of -1 means there is none and is ruled out before the wrappers are searched.
bool KDSMTrigger::UsesObject(const KDScenarioManager& inManager, int32_t inObject) const {
  const int32_t theCondition = inManager.GetObjectConditionIndex(inObject);
  return theCondition >= 0 && UsesCondition(theCondition);
}
bool KDSMTrigger::UsesCameraPath(const KDScenarioManager& inManager, int32_t inCameraPath) const {
  const int32_t theEffect = inManager.GetCameraEffectIndex(inCameraPath);
  return theEffect >= 0 && UsesEffect(theEffect);
}
