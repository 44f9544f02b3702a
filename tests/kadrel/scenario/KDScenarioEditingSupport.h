// A populated scenario for the editing operations: built-ins, user entries
// of every kind referring to each other, and the automatic tails.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "KDScenarioFixture.h"
#include "KDSMEditLedger.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMStrings.h"

/// The texts the editing operations read from the string table.
inline UWideString KDEditTestString(uint32_t inID) {
  switch (inID) {
    case 13001: return "<Obj>";
    // The copy suffix: duplicating a condition named "Gate" gives "Gate_X".
    case 13002: return "X";
    case 13003: return "present";
    case 30540: return "<Trigger%d>";
    case 30541: return "<Area%d>";
    // An id without a case of its own comes back as its number, so an entry named from the table
    // can still be told apart in a list: 13005 reads "#13005".
    default: return UWideString::Format("#%u", inID);
  }
}

class KDScenarioEditingFixture : public KDScenarioFixture {
 protected:
  void SetUp() override {
    KDScenarioFixture::SetUp();
    // The base SetUp has already built a manager, but without this source. The source must be in
    // place before the replacement is built.
    gScenarioStringSource = &KDEditTestString;
    // Built-ins named from the table above.
    mManager = std::make_unique<KDScenarioManager>();
  }
  void TearDown() override {
    // The source is a global and a test may have put its own function there, so it is cleared
    // whatever it holds and cannot reach the next test.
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
    // The four objects made above already brought four object conditions, so the index passed here
    // lies inside or past that tail. The new entries land before it: built-ins at 0 to 2, user
    // conditions at 3 to 7, object conditions at 8 to 11.
    for (int i = 0; i < 5; ++i) m.NewCondition(static_cast<int32_t>(m.mConditions.size()));
    for (int i = 0; i < 3; ++i) m.NewCameraPath(static_cast<int32_t>(m.mCameraPaths.size()));
    m.mCameraPaths[1]->mHasSound = 1;
    m.mCameraPaths[1]->mSound = "wind";
    m.mCameraPaths[2]->mDuration = 1234;
    // The camera paths come first, so their effects already form a tail and each new effect is put
    // in front of it: user effects end up at 1 to 6, camera effects at 7 to 9.
    for (int i = 0; i < 6; ++i) m.NewEffect(m.GetFirstCameraEffect());
    for (int i = 0; i < 5; ++i) m.NewTrigger(static_cast<int32_t>(m.mTriggers.size()));
    // Names out of order, with a repeat, so that sorts move things.
    const char* const theNames[] = {"delta", "alpha", "Charlie", "alpha", "bravo", "echo"};
    // Five triggers take the first five names, so both "alpha" entries are among them and a sort
    // has a tie to keep in order.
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
    // The remainders spread the references over head, user entries and tail. With 12 conditions
    // the second wrapper gets 4, 6, 8, 10 and 0: two user conditions, two object conditions and a
    // built-in.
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
    // Stops before 7, so the camera effects keep the path index they were created with.
    for (int32_t i = 1; i < 7; ++i) {
      KDSMEffect& e = *m.mEffects[static_cast<size_t>(i)];
      e.mCategory = i % 3 == 0 ? kkdsmeTrigger : kkdsmeObject;
      e.mTrigger = (i + 1) % theTriggers;
      e.mObject = i % theObjects;
      e.mDestinationObject = (i + 2) % theObjects;
      // With five objects both members stay in 1 to 4, never the built-in object 0: effect 3 gets
      // {4, 1}.
      e.mGroupObjects = {1 + i % (theObjects - 1), 1 + (i + 1) % (theObjects - 1)};
      e.mArea = i % theAreas;
      e.mZoneArea = (i + 3) % theAreas;
      // Odd effects 1, 3 and 5 point to 3, 5 and 7, the last being a camera effect. Even ones hold
      // -1, which is no list index.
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
      // A copy outside mEffects, carrying its own set of references.
      auto theApplied = std::make_unique<KDSMEffect>(*m.mEffects[static_cast<size_t>(2 + i)]);
      m.mAppliedEffects.push_back(std::move(theApplied));
    }
    m.mDescription.mObjectives.resize(4);
    for (size_t i = 0; i < 4; ++i) m.mDescription.mObjectives[i].mName = UWideString::Format("objective %zu", i);
    // Done after the loop above, which would otherwise overwrite the category. Selector 3 means
    // objective 1, as selectors are the objective's index plus 2.
    KDSMEffect& theObjectiveEffect = *m.mEffects[5];
    theObjectiveEffect.mCategory = kkdsmePlayer;
    theObjectiveEffect.mPlayerSubtype = 11;
    theObjectiveEffect.mObjectiveSelector = 3;
    m.mCameraUnits = {900, 901, 902};
  }
};

