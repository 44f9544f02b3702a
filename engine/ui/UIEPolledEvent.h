// An event fired often (a form's update runs every interface pass) whose
// work is wanted only every so often: Poll runs when the interval has passed
// since it last ran, and on the first firing. Interface thread.
#pragma once

#include <cstdint>

#include "engine/ui/UIEvent.h"

class UIEPolledEvent : public UIEvent {
 public:
  /// inInterval in ms; 0 polls at every firing.
  explicit UIEPolledEvent(uint32_t inInterval) : mInterval(inInterval) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  uint32_t GetInterval() const { return mInterval; }

 protected:
  /// The polled work; what it answers ProcessEvent answers.
  virtual int32_t Poll(UIForm* inForm, uintptr_t inArgument) = 0;

 private:
  uint32_t mInterval;
  uint32_t mLastPoll = 0;
  bool mPolled = false;
};
