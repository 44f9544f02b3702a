// The unit-side strategy of a generic unit-attribute zone, and its only
// kind: the speed functor, which gives the units inside the template's
// value as their zone speed factor.
#pragma once

#include <cmath>
#include <cstdint>

class KDUnit;

class KDZUnitFunctor {
 public:
  virtual ~KDZUnitFunctor() = default;
  virtual bool Update(uint32_t inTime) { (void)inTime; return true; }
  virtual bool Test(uint32_t inValue) { (void)inValue; return true; }
  virtual int32_t GetIntValue() const { return 0; }
  virtual float GetFloatValue() const { return 0.0f; }
  virtual void OnUnitEntered(KDUnit* inUnit) = 0;
  virtual void OnUnitLeft(KDUnit* inUnit) = 0;
};

class KDZSpeedFunctor : public KDZUnitFunctor {
 public:
  explicit KDZSpeedFunctor(float inValue) : mValue(inValue) {}
  /// |value| rounded, halves up.
  int32_t GetIntValue() const override { return static_cast<int32_t>(std::floor(std::fabs(mValue) + 0.5f)); }
  float GetFloatValue() const override { return mValue; }
  void OnUnitEntered(KDUnit*) override {}
  void OnUnitLeft(KDUnit*) override {}

  float mValue;
};
