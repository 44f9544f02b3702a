// The object category's set-animation type editor (action 15): a list of
// timed animation steps played on the object's units, with a sound, and
// its preview on the map. The steps are edited in a working copy (mSteps)
// that ReadControls writes back to the effect. Times are ms; the time box
// shows seconds. Interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kadrel/editor/KDSETSEffectType.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/ui/KDAction.h"

class KDSMObject;
class KDUIFScenarioEditor;

using KDSETSASteps = std::vector<KDSMEAnimationData>;

class KDSETSETSetAnimation : public KDSETSEffectType {
 public:
  /// Animation kinds 0..33 (strings 29825..29858).
  static constexpr int32_t kAnimationKinds = 34;

  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;

  /// The list line of a step: the animation's name, its length for the
  /// object's first unit (seconds) when known, then the start time set
  /// apart (green for a flagged step).
  static std::string FormatStep(KDSMObject* inObject, const KDSMEAnimationData& inStep);
  /// Relists ioSteps (sorted by start time when inSort); with inKeep the
  /// selected step stays selected (the first equal step after a sort).
  static void FillStepList(KDSETSASteps& ioSteps, KDSMObject* inObject, UIListBoxBase* ioList, bool inSort, bool inKeep);
  /// Proposes the end of the last step in the time box, when the object of
  /// the object combo has units.
  static void SuggestNextTime(const KDSETSASteps& inSteps, KDSETSEControlSet& ioControls);
  /// The length of animation inAnimation for the object's first unit, ms;
  /// false when the unit or its model's timings are missing.
  static bool AnimationLength(const KDSMObject* inObject, int32_t inAnimation, float& outMilliseconds);
  /// The object of the object combo's line when it has units, else null.
  static KDSMObject* ComboObject(KDSETSEControlSet& ioControls, bool inNeedUnits = true);
  /// The time box's seconds as ms: no finite number gives 0, others are
  /// clamped to what a step can hold.
  static float ReadTime(const std::string& inText);

  KDSETSASteps mSteps;  ///< the working copy of the shown effect's steps
};

/// The step events: each acts on the editor's working steps.
class KDSETSETSAStepEvent : public UIEvent {
 public:
  KDSETSETSAStepEvent(KDSETSETSetAnimation* inEditor, KDSETSEControlSet* inControls) : mEditor(inEditor), mControls(inControls) {}

 protected:
  KDSETSETSetAnimation* mEditor;  ///< not owned
  KDSETSEControlSet* mControls;   ///< not owned
};

/// Add: a new step from the time box, the animation combo and the flag box.
class KDSETSETSAAdd : public KDSETSETSAStepEvent {
 public:
  using KDSETSETSAStepEvent::KDSETSETSAStepEvent;
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// Remove the selected step.
class KDSETSETSARemove : public KDSETSETSAStepEvent {
 public:
  using KDSETSETSAStepEvent::KDSETSETSAStepEvent;
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// Replace the selected step by the controls' values.
class KDSETSETSAChange : public KDSETSETSAStepEvent {
 public:
  using KDSETSETSAStepEvent::KDSETSETSAStepEvent;
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// The step list's selection: the controls show the step.
class KDSETSETSAChangeSelection : public KDSETSETSAStepEvent {
 public:
  using KDSETSETSAStepEvent::KDSETSETSAStepEvent;
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// The object combo's change: the list shows the new object's lengths.
class KDSETSETSChangeObject : public KDSETSETSAStepEvent {
 public:
  using KDSETSETSAStepEvent::KDSETSETSAStepEvent;
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// The preview button: queues a KDSEAPreview of the effect.
class KDSETSETSAPreview : public UIEvent {
 public:
  explicit KDSETSETSAPreview(KDSMEffect* inEffect) : mEffect(inEffect) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSMEffect* mEffect;  ///< a record of the scenario manager
};

/// Plays an effect's steps on its object's units now, in the editor's
/// world: commits the shown tab first so the record is current. The sound
/// plays only when the effect asks the preview for it. Not undoable; runs
/// in the interface thread's action runner under the world write lock.
class KDSEAPreview : public KDAction {
 public:
  explicit KDSEAPreview(KDSMEffect* inEffect) : KDAction(false), mEffect(inEffect) {}
  void Perform() override;
  void Undo() override {}

 private:
  KDSMEffect* mEffect;  ///< looked up again in the manager before use
};
