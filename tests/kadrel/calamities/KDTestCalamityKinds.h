// Calamity kinds made for tests: a global, a location and a unit power whose
// start, update and finish are counted, and a unit power that spreads with
// the plague functor. They stand where the game's kinds will be.
#pragma once

#include <memory>

#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/calamities/KDContagionFunctor.h"
#include "kadrel/calamities/KDContagionManager.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/world/KDWorld.h"

/// What the test kinds did, for the tests to read.
struct KDTestCalamityLog {
  int mStarts = 0;
  int mUpdates = 0;
  int mFinishes = 0;
  int mAborts = 0;
};
inline KDTestCalamityLog gTestCalamityLog;

/// The common part: counts, refuses to start while mRefuse is set, ends
/// after its duration.
template <class Family>
class KDTestCalamityKind : public Family {
 public:
  bool Start(KDCalamity& ioCalamity) override {
    ++gTestCalamityLog.mStarts;
    return !mRefuse && StartKind(ioCalamity);
  }
  void Abort(KDCalamity& ioCalamity) override {
    ++gTestCalamityLog.mAborts;
    Family::Abort(ioCalamity);
  }
  void Finish(KDCalamity& ioCalamity) override {
    ++gTestCalamityLog.mFinishes;
    if (KDContagionManager* theContagion = gWorld.GetContagionManager(); theContagion != nullptr) {
      theContagion->DestroyContagionHelper(ioCalamity.mInteger1);
    }
  }
  void InitFromDatabaseRecord(const KDRecord& inRecord) override { this->CopyCommonFields(inRecord); }
  void PrepareCalamity(KDCalamity& ioCalamity) override { ioCalamity.mInteger1 = -1; }
  void ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) override {
    ioCalamity.ReplaceUnitReferences(inOld, inNew);
  }
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override {
    ++gTestCalamityLog.mUpdates;
    return this->AdvanceTime(ioCalamity, inElapsed, ioCalamity.mInteger1);
  }
  virtual bool StartKind(KDCalamity&) { return true; }

  bool mRefuse = false;
};

class KDTestGlobalKind : public KDTestCalamityKind<KDGlobalCalamityClass> {};

class KDTestLocationKind : public KDTestCalamityKind<KDLocationCalamityClass> {
 public:
  bool IsValidTargetTile(KDComplexUnit*, KDUnit*, int32_t, int32_t) override { return true; }
};

class KDTestUnitKind : public KDTestCalamityKind<KDUnitCalamityClass> {
 public:
  bool IsValidTargetUnit(KDComplexUnit*, KDUnit* inTarget) override { return inTarget != nullptr; }
};

/// A unit power that infects its target and spreads as the plague does.
class KDTestPlagueKind : public KDTestUnitKind {
 public:
  void InitFromDatabaseRecord(const KDRecord& inRecord) override {
    CopyCommonFields(inRecord);
    mFunctor = std::make_unique<KDPlagueFunctor>(*this, inRecord);
  }
  KDContagionFunctor* GetContagionFunctor() const override { return mFunctor.get(); }
  bool StartKind(KDCalamity& ioCalamity) override {
    KDContagionManager* theContagion = gWorld.GetContagionManager();
    if (theContagion == nullptr) return false;
    ioCalamity.mInteger1 = theContagion->CreateContagionHelper(mFunctor.get(), &ioCalamity, ioCalamity.mTargetUnit);
    return true;
  }

  std::unique_ptr<KDPlagueFunctor> mFunctor;
};

/// A record of the calamity table for a test kind.
inline KDRecord KDMakeTestCalamityRecord(int32_t inType, int32_t inKind, int32_t inDuration) {
  using namespace KDCalamityLayout;
  KDRecord theRecord(kRecordSize);
  theRecord.SetInt32(kType.mOffset, inType);
  theRecord.SetInt32(kKind.mOffset, inKind);
  theRecord.SetInt32(kDuration.mOffset, inDuration);
  theRecord.SetInt32(kButton.mOffset, -1);
  theRecord.SetInt32(kAttackerClass.mOffset, -1);
  return theRecord;
}

/// Puts a made class of the test kind T at its type's entry.
template <class T>
T* KDAddTestCalamityClass(KDCalamityManager& ioManager, const KDRecord& inRecord) {
  auto theClass = std::make_unique<T>();
  theClass->InitFromDatabaseRecord(inRecord);
  T* const theRaw = theClass.get();
  ioManager.SetCalamityClass(std::move(theClass));
  return theRaw;
}
