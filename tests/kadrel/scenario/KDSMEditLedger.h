// The reference ledger of the scenario editing operations: notes what every
// index field of a manager names before a change and checks after it that
// each names the same entry, or the built-in "none" (0) once it is gone;
// and the shape of the lists' heads and tails. Shared by the tests and the
// fuzz target, so it uses no test framework.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"

/// The lists an index can point into.
enum class KDEditList { kTrigger, kCondition, kEffect, kObject, kArea, kCameraPath };

/// Notes the referent of every reference of a manager, by identity, and
/// checks after a change that each still names it, or 0 once it is gone.
class KDEditLedger {
 public:
  // The notes are taken at construction, so make the ledger before the change and call Check after
  // it. The manager is held by reference and has to outlive the ledger.
  explicit KDEditLedger(KDScenarioManager& inManager) : mManager(inManager) { Note(); }

  /// Problems found since the notes; empty when every reference held.
  std::vector<std::string> Check() const {
    std::vector<std::string> theProblems;
    // The change may have added or deleted entries, and the lookups below search this sorted set,
    // so it is rebuilt first.
    CollectLive();
    for (const Entry& e : mEntries) {
      // mField points into the holder. If the holder was deleted, the field is gone with it, so
      // this test has to come before the read.
      if (!HolderExists(e)) continue;
      const int32_t theNow = *e.mField;
      // A field that said "none" with -1 has to go on saying -1; turning it into 0 would point it
      // at the built-in entry.
      if (e.mReferent == kNone) {
        if (theNow != -1) theProblems.push_back(std::string(e.mWhat) + ": -1 became " + std::to_string(theNow));
        continue;
      }
      const bool theGone = !Contains(e.mList, e.mReferent);
      const void* const theNowReferent = At(e.mList, theNow);
      // Addresses are compared, not numbers. If a field held 5 and entry 3 was deleted, it should
      // now hold 4, and the entry at 4 has to be the one noted. If the referent itself was
      // deleted, only 0 is right.
      if (theGone ? theNow != 0 : theNowReferent != e.mReferent) {
        theProblems.push_back(std::string(e.mWhat) + (e.mHolderKind == HolderKind::kApplied ? " (applied)" : "") +
                              ": names " + std::to_string(theNow) + (theGone ? " for a deleted entry" : ""));
      }
    }
    // Group-object lists drop the deleted ones and keep the rest in order.
    for (const auto& [theEffect, theReferents] : mGroups) {
      // The effect is read through its noted address below, so it must still be alive.
      if (!Contains(KDEditList::kEffect, theEffect)) continue;
      // Object 0 (none) and dangling entries are dropped by any object
      // renumbering, kept otherwise: compare without them.
      const void* const theNone = mManager.GetObject(0);
      std::vector<const void*> theExpected;
      for (const void* r : theReferents) {
        if (r != nullptr && r != theNone && Contains(KDEditList::kObject, r)) theExpected.push_back(r);
      }
      std::vector<const void*> theNow;
      for (const int32_t i : static_cast<const KDSMEffect*>(theEffect)->mGroupObjects) {
        const void* const r = At(KDEditList::kObject, i);
        if (r != nullptr && r != theNone) theNow.push_back(r);
      }
      // Comparing the sequences finds a changed order as well as a lost or extra object.
      if (theNow != theExpected) theProblems.push_back("group objects of an effect");
    }
    // Pending entries, known by their due times, follow their effects; a
    // deleted effect's are gone.
    for (const auto& thePending : mPending) {
      const uint32_t theDue = thePending.first;
      const void* const theEffect = thePending.second;
      const auto theFound = std::find_if(mManager.mPendingEffects.begin(), mManager.mPendingEffects.end(),
                                         [theDue](const KDSMPendingEffect& p) { return p.mDueTime == theDue; });
      const bool theAlive = Contains(KDEditList::kEffect, theEffect);
      // A pending entry may vanish only together with its effect; one that stays after its effect
      // was deleted is reported in the branch below.
      if (theFound == mManager.mPendingEffects.end()) {
        if (theAlive) theProblems.push_back("pending entry " + std::to_string(theDue) + " lost");
      } else if (!theAlive || At(KDEditList::kEffect, theFound->mEffectIndex) != theEffect) {
        theProblems.push_back("pending entry " + std::to_string(theDue) + " names another effect");
      }
    }
    // Objective effects name the same objective text.
    for (const auto& [theEffect, theText] : mObjectives) {
      if (!Contains(KDEditList::kEffect, theEffect)) continue;
      // The selector is the objective's index plus 2, so selector 2 names objective 0. The noted
      // text, not an address, tells whether it is still the same objective.
      const int32_t theNow = static_cast<const KDSMEffect*>(theEffect)->mObjectiveSelector - 2;
      const KDPScenarioObjective* const theObjective = mManager.GetObjective(theNow);
      if (theObjective == nullptr || theObjective->mName.ToUTF8() != theText) {
        theProblems.push_back("objective selector lost " + theText);
      }
    }
    return theProblems;
  }

  /// Heads and tails in place: the same built-ins, one object condition
  /// per user object in object order, one camera effect per path beside it.
  static std::vector<std::string> CheckShape(const KDScenarioManager& m, const std::vector<const void*>& inHeads) {
    std::vector<std::string> theProblems;
    // inHeads has to come from Heads before the change, with the entries in this same order. The
    // fixed indices need at least three conditions, one effect, one object and two areas.
    const std::vector<const void*> theHeads{m.mConditions[0].get(), m.mConditions[1].get(), m.mConditions[2].get(),
                                            m.mEffects[0].get(),    m.mObjects[0].get(),    m.mAreas[0].get(),
                                            m.mAreas[1].get()};
    if (theHeads != inHeads) theProblems.push_back("a built-in entry moved");
    const int32_t theTail = m.GetFirstObjectCondition();
    const auto theObjectConditions = static_cast<int32_t>(m.mConditions.size()) - theTail;
    // Object 0 is the built-in none and has no condition, hence the 1 taken off: three objects
    // need two object conditions.
    if (theObjectConditions != static_cast<int32_t>(m.mObjects.size()) - 1) {
      theProblems.push_back("object conditions do not match the objects");
    } else {
      // Runs only when the counts agree, so theTail + k stays inside the list. The condition at k
      // belongs to object k + 1, since object 0 is skipped.
      for (int32_t k = 0; k < theObjectConditions; ++k) {
        const KDSMCondition& c = *m.mConditions[static_cast<size_t>(theTail + k)];
        if (c.mType != kkdsmcObject || c.mObject != k + 1) theProblems.push_back("object condition out of place");
      }
    }
    const int32_t theCameraTail = m.GetFirstCameraEffect();
    if (static_cast<int32_t>(m.mEffects.size()) - theCameraTail != static_cast<int32_t>(m.mCameraPaths.size())) {
      theProblems.push_back("camera effects do not match the paths");
    } else {
      // Camera effects are the tail of the effect list, in path order: the effect at theCameraTail
      // + 1 has to carry path 1 in mParam1.
      for (size_t k = 0; k < m.mCameraPaths.size(); ++k) {
        const KDSMEffect& e = *m.mEffects[static_cast<size_t>(theCameraTail) + k];
        if (e.mCategory != 2 || e.mPlayerSubtype != 1 || e.mSwitch == 0 || e.mParam1 != static_cast<int32_t>(k)) {
          theProblems.push_back("camera effect out of place");
        }
      }
    }
    return theProblems;
  }

  static std::vector<const void*> Heads(const KDScenarioManager& m) {
    return {m.mConditions[0].get(), m.mConditions[1].get(), m.mConditions[2].get(), m.mEffects[0].get(),
            m.mObjects[0].get(),    m.mAreas[0].get(),      m.mAreas[1].get()};
  }

 private:
  // Add drops fields whose index finds nothing, so a null referent in an Entry can only mean that
  // the field held -1.
  static constexpr const void* kNone = nullptr;
  enum class HolderKind { kTrigger, kCondition, kEffect, kObject, kArea, kApplied };
  struct Entry {
    const char* mWhat;
    HolderKind mHolderKind;
    const void* mHolder;
    // Stays valid while the holder lives: the holders are owned through unique_ptr, so a list that
    // grows or is reordered moves the pointers and not the entries.
    int32_t* mField;
    KDEditList mList;
    const void* mReferent;  ///< null: the field held -1 (none)
  };

  /// Every entry of every list is its own object: one sorted set of the
  /// live ones answers for each list.
  template <class T>
  bool In(const std::vector<std::unique_ptr<T>>&, const void* inWhat) const {
    // The list passed in is not searched; it only lets callers name it. The answer is that of the
    // last CollectLive, so an entry deleted since then would still count as live.
    return std::binary_search(mLive.begin(), mLive.end(), inWhat, std::less<const void*>());
  }
  void CollectLive() const {
    mLive.clear();
    auto theAdd = [this](const auto& inList) {
      for (const auto& e : inList) mLive.push_back(e.get());
    };
    theAdd(mManager.mTriggers);
    theAdd(mManager.mConditions);
    theAdd(mManager.mEffects);
    theAdd(mManager.mObjects);
    theAdd(mManager.mAreas);
    theAdd(mManager.mCameraPaths);
    theAdd(mManager.mAppliedEffects);
    // std::less gives a total order for pointers to unrelated objects, which a plain < does not
    // promise. The search in In has to use the same order.
    std::sort(mLive.begin(), mLive.end(), std::less<const void*>());
  }
  bool Contains(KDEditList inList, const void* inWhat) const {
    switch (inList) {
      case KDEditList::kTrigger: return In(mManager.mTriggers, inWhat);
      case KDEditList::kCondition: return In(mManager.mConditions, inWhat);
      case KDEditList::kEffect: return In(mManager.mEffects, inWhat);
      case KDEditList::kObject: return In(mManager.mObjects, inWhat);
      case KDEditList::kArea: return In(mManager.mAreas, inWhat);
      case KDEditList::kCameraPath: return In(mManager.mCameraPaths, inWhat);
    }
    return false;
  }
  // Add and Check rely on a null result for an index that names nothing.
  const void* At(KDEditList inList, int32_t inIndex) const {
    switch (inList) {
      case KDEditList::kTrigger: return mManager.GetTrigger(inIndex);
      case KDEditList::kCondition: return mManager.GetCondition(inIndex);
      case KDEditList::kEffect: return mManager.GetEffect(inIndex);
      case KDEditList::kObject: return mManager.GetObject(inIndex);
      case KDEditList::kArea: return mManager.GetArea(inIndex);
      case KDEditList::kCameraPath: return mManager.GetCameraPath(inIndex);
    }
    return nullptr;
  }
  bool HolderExists(const Entry& e) const {
    switch (e.mHolderKind) {
      case HolderKind::kTrigger: return In(mManager.mTriggers, e.mHolder);
      case HolderKind::kCondition: return In(mManager.mConditions, e.mHolder);
      case HolderKind::kEffect: return In(mManager.mEffects, e.mHolder);
      case HolderKind::kObject: return In(mManager.mObjects, e.mHolder);
      case HolderKind::kArea: return In(mManager.mAreas, e.mHolder);
      case HolderKind::kApplied: return In(mManager.mAppliedEffects, e.mHolder);
    }
    return false;
  }
  void Add(const char* inWhat, HolderKind inKind, const void* inHolder, int32_t& ioField, KDEditList inList,
           bool inMinusOneIsNone = false) {
    const void* theReferent = At(inList, ioField);
    // Only fields that may hold -1 for none pass the flag; for the others a -1 goes by its lookup
    // and is skipped if that finds nothing.
    if (inMinusOneIsNone && ioField == -1) {
      theReferent = kNone;
    } else if (theReferent == nullptr) {
      return;  // dangling already (a fuzzed file): nothing to keep
    }
    mEntries.push_back(Entry{inWhat, inKind, inHolder, &ioField, inList, theReferent});
  }
  void AddEffectFields(HolderKind inKind, KDSMEffect& e, bool inWithEffects) {
    for (int32_t* f : {&e.mDestinationArea, &e.mTargetArea, &e.mArea, &e.mZoneArea}) {
      Add("effect area", inKind, &e, *f, KDEditList::kArea);
    }
    for (int32_t* f : {&e.mObject, &e.mZoneObject, &e.mDestinationObject, &e.mTargetObject, &e.mAIObject}) {
      Add("effect object", inKind, &e, *f, KDEditList::kObject);
    }
    Add("effect trigger", inKind, &e, e.mTrigger, KDEditList::kTrigger);
    // Applied effects stop here: their follow-ups, answers, camera path, group objects and
    // objective are not noted, so Check does not judge them.
    if (!inWithEffects) return;
    Add("effect follow-up", inKind, &e, e.mFollowUpEffect, KDEditList::kEffect, true);
    for (auto& a : e.mQuestionAnswers) Add("effect answer", inKind, &e, a.mAnswerEffect, KDEditList::kEffect, true);
    // mParam1 is noted as a path index only for this kind of effect, the same kind that CheckShape
    // expects in the tail of the effect list.
    if (e.mCategory == 2 && e.mPlayerSubtype == 1 && e.mSwitch != 0) {
      Add("effect camera path", inKind, &e, e.mParam1, KDEditList::kCameraPath);
    }
    std::vector<const void*> theGroup;
    // Indices that find nothing are noted as null; Check leaves them out on both sides.
    for (const int32_t i : e.mGroupObjects) theGroup.push_back(At(KDEditList::kObject, i));
    mGroups.emplace_back(&e, theGroup);
    if (e.mCategory == 2 && e.mPlayerSubtype == 11) {
      if (const KDPScenarioObjective* o = mManager.GetObjective(e.mObjectiveSelector - 2)) {
        mObjectives.emplace_back(&e, o->mName.ToUTF8());
      }
    }
  }
  void Note() {
    KDScenarioManager& m = mManager;
    for (auto& t : m.mTriggers) {
      // The holder noted is the trigger while the field lies in its wrapper, so the wrappers of a
      // surviving trigger have to stay in place between the notes and Check.
      for (auto& w : t->mConditionWrappers) Add("trigger condition", HolderKind::kTrigger, t.get(), w->mConditionIndex, KDEditList::kCondition);
      for (auto& w : t->mEffectWrappers) Add("trigger effect", HolderKind::kTrigger, t.get(), w->mEffectIndex, KDEditList::kEffect);
    }
    for (auto& c : m.mConditions) {
      Add("condition object", HolderKind::kCondition, c.get(), c->mObject, KDEditList::kObject);
      Add("condition trigger", HolderKind::kCondition, c.get(), c->mTrigger, KDEditList::kTrigger);
    }
    for (auto& e : m.mEffects) AddEffectFields(HolderKind::kEffect, *e, true);
    for (auto& e : m.mAppliedEffects) AddEffectFields(HolderKind::kApplied, *e, false);
    for (auto& o : m.mObjects) {
      Add("object area", HolderKind::kObject, o.get(), o->mArea, KDEditList::kArea);
      Add("object source", HolderKind::kObject, o.get(), o->mSourceObject, KDEditList::kObject);
      Add("object proximity", HolderKind::kObject, o.get(), o->mProximityObject, KDEditList::kObject);
    }
    for (auto& a : m.mAreas) Add("area link", HolderKind::kArea, a.get(), a->mLinkedArea, KDEditList::kArea);
    // Pending entries are known by their due times where those are unique.
    for (const KDSMPendingEffect& p : m.mPendingEffects) {
      const auto theSame = std::count_if(m.mPendingEffects.begin(), m.mPendingEffects.end(),
                                         [&p](const KDSMPendingEffect& q) { return q.mDueTime == p.mDueTime; });
      // With two entries due at 500, neither is followed, since Check could not tell which one is
      // which.
      if (theSame != 1) continue;
      if (const KDSMEffect* e = m.GetEffect(p.mEffectIndex)) mPending.emplace_back(p.mDueTime, e);
    }
  }

  KDScenarioManager& mManager;
  // Mutable because Check is const and still has to rebuild the set.
  mutable std::vector<const void*> mLive;
  std::vector<Entry> mEntries;
  // An effect and the objects its group named, in order.
  std::vector<std::pair<const void*, std::vector<const void*>>> mGroups;
  std::vector<std::pair<uint32_t, const void*>> mPending;
  // The text is a copy, so it can still be compared if the objective was deleted or moved.
  std::vector<std::pair<const void*, std::string>> mObjectives;
};
