// An event of the interface: a reference-counted piece of work that a form or
// a control runs when something happens (a button released, a form opened, a
// hot key pressed). The game derives its own; the form database names them.
#pragma once

#include <cstdint>

#include "engine/u/UReferenceCounter.h"

class UIForm;

/// What ProcessEvent answers.
inline constexpr int32_t kuieDone = 0;
inline constexpr int32_t kuieFailed = 3;

class UIEvent : public UReferenceCounter {
 public:
  UIEvent() = default;
  /// Runs the event for inForm (may be null) with inArgument: kuieDone, or
  /// kuieFailed when it could not act.
  virtual int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) = 0;
};

/// Holds one reference on an event and gives it back when replaced or gone.
class UIEventReference {
 public:
  UIEventReference() = default;
  ~UIEventReference() { Set(nullptr); }
  UIEventReference(const UIEventReference&) = delete;
  UIEventReference& operator=(const UIEventReference&) = delete;
  void Set(UIEvent* inEvent) {
    if (inEvent != nullptr) inEvent->Reference();
    if (mEvent != nullptr) mEvent->Dereference();
    mEvent = inEvent;
  }
  UIEvent* Get() const { return mEvent; }
  /// Runs the event when there is one; kuieDone when there is none.
  int32_t Fire(UIForm* inForm, uintptr_t inArgument) const {
    return mEvent != nullptr ? mEvent->ProcessEvent(inForm, inArgument) : kuieDone;
  }

 private:
  UIEvent* mEvent = nullptr;
};
