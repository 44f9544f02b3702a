// An event fired at every interface update (a form's update event) whose
// work is wanted only every so many updates: Poll runs at the first firing
// and then at every interval-th one. Interface thread.
#pragma once

#include <cstdint>

#include "engine/ui/UIEvent.h"

class UIEPolledEvent : public UIEvent {
 public:
  /// inInterval in firings; 0 and 1 both poll at every firing.
  explicit UIEPolledEvent(uint32_t inInterval) : mInterval(inInterval == 0 ? 1 : inInterval) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  uint32_t GetInterval() const { return mInterval; }

 protected:
  /// The polled work; what it answers ProcessEvent answers.
  virtual int32_t Poll(UIForm* inForm, uintptr_t inArgument) = 0;

 private:
  uint32_t mInterval;
  uint32_t mFiringsLeft = 0;  ///< until the next poll
};
