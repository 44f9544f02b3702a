// A populated scenario for the editing operations, and the reference ledger
// that notes what every index field names before a change and checks it
// after: the same entry, or the built-in "none" (0) once it is gone.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "KDScenarioFixture.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMStrings.h"

/// The texts the editing operations read from the string table.
inline UWideString KDEditTestString(uint32_t inID) {
  switch (inID) {
    case 13001: return "<Obj>";
    case 13002: return "X";
    case 13003: return "present";
    case 30540: return "<Trigger%d>";
    case 30541: return "<Area%d>";
    default: return UWideString::Format("#%u", inID);
  }
}

/// The lists an index can point into.
enum class KDEditList { kTrigger, kCondition, kEffect, kObject, kArea, kCameraPath };

class KDScenarioEditingFixture : public KDScenarioFixture {
 protected:
  void SetUp() override {
    KDScenarioFixture::SetUp();
    gScenarioStringSource = &KDEditTestString;
  }
  void TearDown() override {
    gScenarioStringSource = nullptr;
    KDScenarioFixture::TearDown();
  }

  KDScenarioManager& M() { return *mManager; }

  /// Built-ins, user entries of every kind referring to each other, object
  /// conditions, camera paths with their effects, pending and applied
  /// effects, objectives.
  void Populate() {
    KDScenarioManager& m = M();
    for (int i = 0; i < 4; ++i) m.NewArea(static_cast<int32_t>(m.mAreas.size()));
    for (int i = 0; i < 4; ++i) m.NewObject(static_cast<int32_t>(m.mObjects.size()));
    for (int i = 0; i < 5; ++i) m.NewCondition(static_cast<int32_t>(m.mConditions.size()));
    for (int i = 0; i < 3; ++i) m.NewCameraPath(static_cast<int32_t>(m.mCameraPaths.size()));
    m.mCameraPaths[1]->mHasSound = 1;
    m.mCameraPaths[1]->mSound = "wind";
    m.mCameraPaths[2]->mDuration = 1234;
    for (int i = 0; i < 6; ++i) m.NewEffect(m.GetFirstCameraEffect());
    for (int i = 0; i < 5; ++i) m.NewTrigger(static_cast<int32_t>(m.mTriggers.size()));
    // Names out of order, with a repeat, so that sorts move things.
    const char* const theNames[] = {"delta", "alpha", "Charlie", "alpha", "bravo", "echo"};
    for (size_t i = 0; i < m.mTriggers.size(); ++i) m.mTriggers[i]->mName = theNames[i % 6];
    for (int32_t i = 0; i < 5; ++i) m.mConditions[static_cast<size_t>(3 + i)]->mName = theNames[(i + 2) % 6];
    for (int32_t i = 0; i < 6; ++i) m.mEffects[static_cast<size_t>(1 + i)]->mName = theNames[(i + 1) % 6];
    for (int32_t i = 0; i < 4; ++i) m.mObjects[static_cast<size_t>(1 + i)]->mName = theNames[(i + 3) % 6];
    for (int32_t i = 0; i < 4; ++i) m.mAreas[static_cast<size_t>(2 + i)]->mName = theNames[(i + 4) % 6];
    m.mCameraPaths[0]->mName = "zulu";
    m.mCameraPaths[2]->mName = "mike";
    // Cross references.
    const auto theConditions = static_cast<int32_t>(m.mConditions.size());
    const auto theEffects = static_cast<int32_t>(m.mEffects.size());
    const auto theObjects = static_cast<int32_t>(m.mObjects.size());
    const auto theAreas = static_cast<int32_t>(m.mAreas.size());
    const auto theTriggers = static_cast<int32_t>(m.mTriggers.size());
    for (int32_t i = 0; i < theTriggers; ++i) {
      KDSMTrigger& t = *m.mTriggers[static_cast<size_t>(i)];
      t.SetConditionOperator(0, kkdsmoAnd);
      t.SetConditionWrapper(0, false, (3 + i) % theConditions);
      t.SetConditionWrapper(1, true, (4 + 2 * i) % theConditions);
      t.SetEffectOperator(0, kkdsmoOr);
      t.SetEffectWrapper(0, 10, (1 + i) % theEffects);
      t.SetEffectWrapper(1, 20, (2 + 3 * i) % theEffects);
    }
    for (int32_t i = 3; i < 8; ++i) {
      KDSMCondition& c = *m.mConditions[static_cast<size_t>(i)];
      c.mType = i % 2 == 0 ? kkdsmcTriggerAttribute : kkdsmcPlayerResource;
      c.mTrigger = i % theTriggers;
      c.mObject = i % theObjects;
    }
    for (int32_t i = 1; i < 7; ++i) {
      KDSMEffect& e = *m.mEffects[static_cast<size_t>(i)];
      e.mCategory = i % 3 == 0 ? kkdsmeTrigger : kkdsmeObject;
      e.mTrigger = (i + 1) % theTriggers;
      e.mObject = i % theObjects;
      e.mDestinationObject = (i + 2) % theObjects;
      e.mGroupObjects = {1 + i % (theObjects - 1), 1 + (i + 1) % (theObjects - 1)};
      e.mArea = i % theAreas;
      e.mZoneArea = (i + 3) % theAreas;
      e.mFollowUpEffect = i % 2 == 0 ? -1 : (i + 2) % theEffects;
      e.mQuestionAnswers = {{"yes", (i + 4) % theEffects}, {"no", -1}};
    }
    for (int32_t i = 1; i < theObjects; ++i) {
      KDSMObject& o = *m.mObjects[static_cast<size_t>(i)];
      o.mArea = (i + 1) % theAreas;
      o.mSourceObject = (i + 1) % theObjects;
      o.mProximityObject = (i + 2) % theObjects;
    }
    for (int32_t i = 2; i < theAreas; ++i) m.mAreas[static_cast<size_t>(i)]->mLinkedArea = (i + 1) % theAreas;
    // Pending entries: each due time names its entry.
    for (int32_t i = 0; i < 8; ++i) m.QueueEffect(1 + (i * 5) % (theEffects - 1), 1000u + static_cast<uint32_t>(i), 0);
    for (int32_t i = 0; i < 2; ++i) {
      auto theApplied = std::make_unique<KDSMEffect>(*m.mEffects[static_cast<size_t>(2 + i)]);
      m.mAppliedEffects.push_back(std::move(theApplied));
    }
    m.mDescription.mObjectives.resize(4);
    for (size_t i = 0; i < 4; ++i) m.mDescription.mObjectives[i].mName = UWideString::Format("objective %zu", i);
    KDSMEffect& theObjectiveEffect = *m.mEffects[5];
    theObjectiveEffect.mCategory = kkdsmePlayer;
    theObjectiveEffect.mPlayerSubtype = 11;
    theObjectiveEffect.mObjectiveSelector = 3;
    m.mCameraUnits = {900, 901, 902};
  }
};

/// Notes the referent of every reference of a manager, by identity, and
/// checks after a change that each still names it, or 0 once it is gone.
class KDEditLedger {
 public:
  explicit KDEditLedger(KDScenarioManager& inManager) : mManager(inManager) { Note(); }

  /// Problems found since the notes; empty when every reference held.
  std::vector<std::string> Check() const {
    std::vector<std::string> theProblems;
    for (const Entry& e : mEntries) {
      if (!HolderExists(e)) continue;
      const int32_t theNow = *e.mField;
      if (e.mReferent == kNone) {
        if (theNow != -1) theProblems.push_back(e.mWhat + ": -1 became " + std::to_string(theNow));
        continue;
      }
      const bool theGone = !Contains(e.mList, e.mReferent);
      const void* const theNowReferent = At(e.mList, theNow);
      if (theGone ? theNow != 0 : theNowReferent != e.mReferent) {
        theProblems.push_back(e.mWhat + ": names " + std::to_string(theNow) + (theGone ? " for a deleted entry" : ""));
      }
    }
    // Group-object lists drop the deleted ones and keep the rest in order.
    for (const auto& [theEffect, theReferents] : mGroups) {
      if (!Contains(KDEditList::kEffect, theEffect)) continue;
      std::vector<const void*> theExpected;
      for (const void* r : theReferents) {
        if (Contains(KDEditList::kObject, r)) theExpected.push_back(r);
      }
      std::vector<const void*> theNow;
      for (const int32_t i : static_cast<const KDSMEffect*>(theEffect)->mGroupObjects) {
        theNow.push_back(At(KDEditList::kObject, i));
      }
      if (theNow != theExpected) theProblems.push_back("group objects of an effect");
    }
    // Pending entries, known by their due times, follow their effects; a
    // deleted effect's are gone.
    for (const auto& [theDue, theEffect] : mPending) {
      const auto theFound = std::find_if(mManager.mPendingEffects.begin(), mManager.mPendingEffects.end(),
                                         [theDue](const KDSMPendingEffect& p) { return p.mDueTime == theDue; });
      const bool theAlive = Contains(KDEditList::kEffect, theEffect);
      if (theFound == mManager.mPendingEffects.end()) {
        if (theAlive) theProblems.push_back("pending entry " + std::to_string(theDue) + " lost");
      } else if (!theAlive || At(KDEditList::kEffect, theFound->mEffectIndex) != theEffect) {
        theProblems.push_back("pending entry " + std::to_string(theDue) + " names another effect");
      }
    }
    // Objective effects name the same objective text.
    for (const auto& [theEffect, theText] : mObjectives) {
      if (!Contains(KDEditList::kEffect, theEffect)) continue;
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
    const std::vector<const void*> theHeads{m.mConditions[0].get(), m.mConditions[1].get(), m.mConditions[2].get(),
                                            m.mEffects[0].get(),    m.mObjects[0].get(),    m.mAreas[0].get(),
                                            m.mAreas[1].get()};
    if (theHeads != inHeads) theProblems.push_back("a built-in entry moved");
    const int32_t theTail = m.GetFirstObjectCondition();
    const auto theObjectConditions = static_cast<int32_t>(m.mConditions.size()) - theTail;
    if (theObjectConditions != static_cast<int32_t>(m.mObjects.size()) - 1) {
      theProblems.push_back("object conditions do not match the objects");
    } else {
      for (int32_t k = 0; k < theObjectConditions; ++k) {
        const KDSMCondition& c = *m.mConditions[static_cast<size_t>(theTail + k)];
        if (c.mType != kkdsmcObject || c.mObject != k + 1) theProblems.push_back("object condition out of place");
      }
    }
    const int32_t theCameraTail = m.GetFirstCameraEffect();
    if (static_cast<int32_t>(m.mEffects.size()) - theCameraTail != static_cast<int32_t>(m.mCameraPaths.size())) {
      theProblems.push_back("camera effects do not match the paths");
    } else {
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
  static constexpr const void* kNone = nullptr;
  enum class HolderKind { kTrigger, kCondition, kEffect, kObject, kArea, kApplied };
  struct Entry {
    std::string mWhat;
    HolderKind mHolderKind;
    const void* mHolder;
    int32_t* mField;
    KDEditList mList;
    const void* mReferent;  ///< null: the field held -1 (none)
  };

  template <class T>
  static bool In(const std::vector<std::unique_ptr<T>>& inList, const void* inWhat) {
    return std::any_of(inList.begin(), inList.end(), [inWhat](const auto& e) { return e.get() == inWhat; });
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
  void Add(const std::string& inWhat, HolderKind inKind, const void* inHolder, int32_t& ioField, KDEditList inList,
           bool inMinusOneIsNone = false) {
    const void* theReferent = At(inList, ioField);
    if (inMinusOneIsNone && ioField == -1) {
      theReferent = kNone;
    } else if (theReferent == nullptr) {
      return;  // dangling already (a fuzzed file): nothing to keep
    }
    mEntries.push_back(Entry{inWhat, inKind, inHolder, &ioField, inList, theReferent});
  }
  void AddEffectFields(const std::string& inWhat, HolderKind inKind, KDSMEffect& e, bool inWithEffects) {
    for (int32_t* f : {&e.mDestinationArea, &e.mTargetArea, &e.mArea, &e.mZoneArea}) {
      Add(inWhat + " area", inKind, &e, *f, KDEditList::kArea);
    }
    for (int32_t* f : {&e.mObject, &e.mZoneObject, &e.mDestinationObject, &e.mTargetObject, &e.mAIObject}) {
      Add(inWhat + " object", inKind, &e, *f, KDEditList::kObject);
    }
    Add(inWhat + " trigger", inKind, &e, e.mTrigger, KDEditList::kTrigger);
    if (!inWithEffects) return;
    Add(inWhat + " follow-up", inKind, &e, e.mFollowUpEffect, KDEditList::kEffect, true);
    for (auto& a : e.mQuestionAnswers) Add(inWhat + " answer", inKind, &e, a.mAnswerEffect, KDEditList::kEffect, true);
    if (e.mCategory == 2 && e.mPlayerSubtype == 1 && e.mSwitch != 0) {
      Add(inWhat + " camera path", inKind, &e, e.mParam1, KDEditList::kCameraPath);
    }
    std::vector<const void*> theGroup;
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
      for (auto& w : t->mConditionWrappers) Add("trigger condition", HolderKind::kTrigger, t.get(), w->mConditionIndex, KDEditList::kCondition);
      for (auto& w : t->mEffectWrappers) Add("trigger effect", HolderKind::kTrigger, t.get(), w->mEffectIndex, KDEditList::kEffect);
    }
    for (auto& c : m.mConditions) {
      Add("condition object", HolderKind::kCondition, c.get(), c->mObject, KDEditList::kObject);
      Add("condition trigger", HolderKind::kCondition, c.get(), c->mTrigger, KDEditList::kTrigger);
    }
    for (auto& e : m.mEffects) AddEffectFields("effect", HolderKind::kEffect, *e, true);
    for (auto& e : m.mAppliedEffects) AddEffectFields("applied effect", HolderKind::kApplied, *e, false);
    for (auto& o : m.mObjects) {
      Add("object area", HolderKind::kObject, o.get(), o->mArea, KDEditList::kArea);
      Add("object source", HolderKind::kObject, o.get(), o->mSourceObject, KDEditList::kObject);
      Add("object proximity", HolderKind::kObject, o.get(), o->mProximityObject, KDEditList::kObject);
    }
    for (auto& a : m.mAreas) Add("area link", HolderKind::kArea, a.get(), a->mLinkedArea, KDEditList::kArea);
    for (const KDSMPendingEffect& p : m.mPendingEffects) {
      if (const KDSMEffect* e = m.GetEffect(p.mEffectIndex)) mPending.emplace_back(p.mDueTime, e);
    }
  }

  KDScenarioManager& mManager;
  std::vector<Entry> mEntries;
  std::vector<std::pair<const void*, std::vector<const void*>>> mGroups;
  std::vector<std::pair<uint32_t, const void*>> mPending;
  std::vector<std::pair<const void*, std::string>> mObjectives;
};
