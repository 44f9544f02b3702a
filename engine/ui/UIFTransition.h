// A timed transition of a form (a fade or a camera move as it opens): it
// runs for a duration from its start and tells how far it has come. The
// form's two transition values are what its drawing blends by. Interface
// thread; times are milliseconds of TMGetTime.
#pragma once

#include <cstdint>

class UIForm;

class UIFTransition {
 public:
  UIFTransition(UIForm* inForm, uint32_t inDuration) : mForm(inForm), mDuration(inDuration) {}
  virtual ~UIFTransition() = default;

  /// The frame's step at inNow: the share complete (0 .. 1). Result 0.
  virtual int CopyData(uint32_t inNow);
  /// True until the duration has run out.
  virtual bool IsRunning(uint32_t inNow) const { return mStarted && inNow - mStartTime < mDuration; }
  virtual void Finish() {}
  virtual void StartTransition(uint32_t inNow);

  float GetPercentComplete() const { return mPercentComplete; }
  uint32_t GetDuration() const { return mDuration; }
  UIForm* GetForm() const { return mForm; }

 private:
  UIForm* mForm;
  uint32_t mDuration;
  uint32_t mStartTime = 0;
  float mPercentComplete = 0.0f;
  bool mStarted = false;
};
