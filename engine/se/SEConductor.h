// A music mixer: on/off state, channel groups, volume and the current action.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"

class SEConductor {
 public:
  /// 0 off, 1 on. Setting the state it already has is accepted (keseOK).
  ESResult SetState(uint32_t inState) {
    mState = inState;
    return keseOK;
  }
  uint32_t GetState() const { return mState; }
  ESResult SetChannelGroups(uint32_t inCount) {
    mChannelGroups = inCount;
    return keseOK;
  }
  uint32_t GetChannelGroups() const { return mChannelGroups; }
  void SetVolume(float inVolume) { mVolume = inVolume; }
  float GetVolume() const { return mVolume; }
  void SetAction(uint32_t inAction, uint32_t inMood) {
    mAction = inAction;
    mMood = inMood;
  }

 private:
  uint32_t mState = 0;
  uint32_t mChannelGroups = 0;
  float mVolume = 1.0f;
  uint32_t mAction = 0;
  uint32_t mMood = 0;
};
