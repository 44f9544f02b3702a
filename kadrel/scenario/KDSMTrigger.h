// A scenario trigger: condition references joined by AND and OR, each
// optionally negated, and effect references with delays grouped into
// alternatives of which one is drawn when the trigger fires.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

class FSBasicFile;
class KDScenarioManager;

/// How a wrapper joins the next one.
enum KDSMOperator : int32_t { kkdsmoNone = 0, kkdsmoAnd = 1, kkdsmoOr = 2 };

class KDSMTConditionWrapper {
 public:
  virtual ~KDSMTConditionWrapper() = default;
  virtual void RemapIndices(const std::map<int32_t, int32_t>& inMap);
  virtual void MoveIndex(int32_t inA, int32_t inB);
  /// The wrapper's value; outGoOn tells whether to test the next wrapper.
  bool Test(KDScenarioManager& ioManager, bool& outGoOn) const;

  int32_t mConditionIndex = 0;
  int32_t mOperator = kkdsmoNone;
  uint8_t mNot = 0;
};

class KDSMTEffectWrapper {
 public:
  virtual ~KDSMTEffectWrapper() = default;
  virtual void RemapIndices(const std::map<int32_t, int32_t>& inMap);
  virtual void MoveIndex(int32_t inA, int32_t inB);

  int32_t mOperator = kkdsmoNone;
  uint32_t mEffectDelay = 0;  ///< hundredths of a second after firing
  int32_t mEffectIndex = 0;
};

class KDSMTrigger {
 public:
  KDSMTrigger();
  KDSMTrigger(const KDSMTrigger&) = delete;
  KDSMTrigger& operator=(const KDSMTrigger&) = delete;
  virtual ~KDSMTrigger() = default;

  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  virtual void RemapConditionIndices(const std::map<int32_t, int32_t>& inMap);
  virtual void MoveConditionIndex(int32_t inA, int32_t inB);
  virtual void RemapEffectIndices(const std::map<int32_t, int32_t>& inMap);
  virtual void MoveEffectIndex(int32_t inA, int32_t inB);
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;

  /// Offers the scenario clock (ms): tests, waits out the delay, fires.
  void Evaluate(KDScenarioManager& ioManager, float inClock);

  KDSMTConditionWrapper* GetConditionWrapper(int32_t inIndex) const;
  KDSMTEffectWrapper* GetEffectWrapper(int32_t inIndex) const;
  int32_t GetConditionWrapperCount() const { return static_cast<int32_t>(mConditionWrappers.size()); }
  int32_t GetEffectWrapperCount() const { return static_cast<int32_t>(mEffectWrappers.size()); }

  // Wrapper editing: each keeps at least one wrapper, the last one's
  // operator 0 and every wrapper with an operator followed by another.
  void SetConditionWrapper(int32_t inIndex, bool inNot, int32_t inCondition);
  void SetEffectWrapper(int32_t inIndex, uint32_t inDelay, int32_t inEffect);
  void SetConditionOperator(int32_t inIndex, int32_t inOperator);
  void SetEffectOperator(int32_t inIndex, int32_t inOperator);
  void InsertConditionWrapper(int32_t inIndex);
  void InsertEffectWrapper(int32_t inIndex);
  void RemoveConditionWrapper(int32_t inIndex);
  void RemoveEffectWrapper(int32_t inIndex);
  void SwapConditionWrappers(int32_t inA, int32_t inB);
  void SwapEffectWrappers(int32_t inA, int32_t inB);
  void CopyConditionWrappers(const std::vector<std::unique_ptr<KDSMTConditionWrapper>>& inOther);
  void CopyEffectWrappers(const std::vector<std::unique_ptr<KDSMTEffectWrapper>>& inOther);
  void CopyFrom(const KDSMTrigger& inOther);

  // Usage queries
  bool UsesCondition(int32_t inIndex) const;
  bool UsesEffect(int32_t inIndex) const;
  bool UsesObject(const KDScenarioManager& inManager, int32_t inObject) const;
  bool UsesCameraPath(const KDScenarioManager& inManager, int32_t inCameraPath) const;

  // Saved
  UWideString mName;
  UWideString mDescription;
  std::vector<std::unique_ptr<KDSMTConditionWrapper>> mConditionWrappers;
  std::vector<std::unique_ptr<KDSMTEffectWrapper>> mEffectWrappers;
  float mCheckInterval = 500.0f;  ///< ms
  float mNextCheck = 0.0f;        ///< scenario clock, ms
  uint32_t mDelay = 0;            ///< s
  uint32_t mTrueSince = 0;        ///< scenario clock, ms; 0 not started
  int32_t mNumber = 0;
  uint8_t mActive = 1;
  uint8_t mFired = 0;
  uint8_t mRepeatable = 0;
  uint8_t mRunsInCinematic = 0;

 private:
  bool TestConditions(KDScenarioManager& ioManager) const;
  void QueueEffects(KDScenarioManager& ioManager, float inClock) const;
};

/// The due time of an effect delayed inDelay hundredths of a second after
/// inClock (ms); a time past the 32-bit range is the last one.
uint32_t KDSMDueTime(uint32_t inDelay, float inClock);
