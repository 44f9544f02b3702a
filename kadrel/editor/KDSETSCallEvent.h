// The events of the trigger screen and its editors: each runs one call on
// the screen or an editor with the trigger's argument (the selected line,
// the check box state). Interface thread.
#pragma once

#include <functional>
#include <utility>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIEvent.h"

class KDSETSCallEvent : public UIEvent {
 public:
  explicit KDSETSCallEvent(std::function<void(uintptr_t)> inCall) : mCall(std::move(inCall)) {}
  int32_t ProcessEvent(UIForm* /*inForm*/, uintptr_t inArgument) override {
    mCall(inArgument);
    return kuieDone;
  }

  /// Attaches a new event running inCall to inControl's trigger.
  static void Attach(UIControl* inControl, uint32_t inTrigger, std::function<void(uintptr_t)> inCall) {
    auto* theEvent = new KDSETSCallEvent(std::move(inCall));
    inControl->SetTriggerEvent(inTrigger, theEvent);
    theEvent->Dereference();
  }

 private:
  std::function<void(uintptr_t)> mCall;
};

/// Detaches a control's event for a scope and attaches it again at its end
/// (the reference is held meanwhile).
class KDSETSDetachedEvent {
 public:
  KDSETSDetachedEvent(UIControl* inControl, uint32_t inTrigger) : mControl(inControl), mTrigger(inTrigger) {
    mHeld.Set(inControl->GetTriggerEvent(inTrigger));
    inControl->SetTriggerEvent(inTrigger, nullptr);
  }
  ~KDSETSDetachedEvent() { mControl->SetTriggerEvent(mTrigger, mHeld.Get()); }
  KDSETSDetachedEvent(const KDSETSDetachedEvent&) = delete;
  KDSETSDetachedEvent& operator=(const KDSETSDetachedEvent&) = delete;

 private:
  UIControl* mControl;
  uint32_t mTrigger;
  UIEventReference mHeld;
};
