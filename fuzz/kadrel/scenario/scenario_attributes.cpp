// Fuzzes the attribute values that scenario effects and objects read and
// change, with ids, amounts, bounds, operations and flags as a scenario file
// can hold them: the input is a run of 14-byte steps (id, amount, upper
// bound, flags, operation), each a unit change or a change of the player's
// copy of the unit's type, then a read of the same id. A fresh soldier and
// type copy serve each input. Whatever the values, maximum hit points stay
// at least 1 and the copy's speed at least 0.0001.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/fs/FSMemoryFile.h"
#include "fuzz/FuzzScenarioWorld.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kSide = 16;
constexpr int32_t kClassID = 40;
constexpr size_t kMostSteps = 64;

KDPlayer* gOwner = nullptr;
KDUnitClass* gClass = nullptr;

bool SetUpWorld() {
  gOwner = new KDPlayer(1);
  fuzz::SetUpScenarioWorld(kSide, {gOwner});
  KDComplexUnit::SetUpComplexUnitPool(16, 8);
  KDParsedTable theTable;
  std::string theError;
  if (KDParseTable("table = DBUnits\n[record]\nName = \"soldier\"\nClassID = 40\nIsEnabled = 1\nKind = 5\n"
                   "BaseHitPoints = 100\nBaseAttack = 8\nMaxVelocity = 2\nResourceCarryCapacity = 20\n",
                   theTable, theError) != keseOK) {
    return false;
  }
  gClass = KDMakeUnitClass(5, theTable.mRecords.at(0));
  KDRegisterUnitClass(gClass);
  return true;
}

struct Step {
  int32_t mAttribute = 0;
  int32_t mAmount = 0;
  int32_t mUpperBound = 0;
  uint8_t mFlags = 0;  ///< 1 percent, 2 draw outside, 4 the type's copy
  uint8_t mOperation = 0;
};

bool ReadStep(FSMemoryFile& ioFile, Step& outStep) {
  return ioFile.Read(outStep.mAttribute) == keseOK && ioFile.Read(outStep.mAmount) == keseOK &&
         ioFile.Read(outStep.mUpperBound) == keseOK && ioFile.Read(outStep.mFlags) == keseOK &&
         ioFile.Read(outStep.mOperation) == keseOK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  static const bool sReady = SetUpWorld();
  if (!sReady || inSize > 1u << 12) return 0;
  auto* theManager = new KDScenarioManager();
  theManager->mReplaying = 0;
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset(theManager);
  auto theCopy = std::make_unique<KDUnitClassUpgrade>(*gClass);
  theCopy->mHitPoints = 100;
  theCopy->mSpeed = 2.0f;
  theCopy->mLineOfSight = 3.0f;
  gOwner->mUnitClassUpgrades[kClassID] = theCopy.get();
  UMMatrix theTransformation;
  theTransformation(3, 0) = 5.0f;
  theTransformation(3, 1) = 5.0f;
  KDComplexUnit* const theUnit = KDComplexUnit::CreateComplexUnit(gClass, theTransformation, gOwner, false);
  theUnit->mHitPoints = theUnit->GetMaxHitPoints();
  gOwner->AddUnit(theUnit, false);

  FSMemoryFile theFile(inData, static_cast<uint32_t>(inSize));
  Step theStep;
  for (size_t i = 0; i < kMostSteps && ReadStep(theFile, theStep); ++i) {
    const bool thePercent = (theStep.mFlags & 1) != 0;
    if ((theStep.mFlags & 4) != 0) {
      KDSMObject::ApplyClassAttribute(theStep.mAttribute, thePercent, gOwner, theCopy.get(), theStep.mAmount,
                                      theStep.mOperation);
    } else {
      KDSMObject::ApplyUnitAttribute(theStep.mAttribute, thePercent, theUnit, theStep.mAmount, theStep.mUpperBound,
                                     (theStep.mFlags & 2) != 0, theStep.mOperation);
    }
    KDSMObject::GetUnitAttribute(theStep.mAttribute, thePercent, theUnit);
    if (theUnit->GetMaxHitPoints() < 1 || theCopy->mHitPoints < 1 || !(theCopy->mSpeed >= 0.0001f)) std::abort();
  }
  // The replay applies every recorded change to the copy again.
  theManager->mReplaying = 1;
  theManager->ReplayAppliedEffects();

  for (RTSUnit* theEntry = gOwner->GetFirstUnit(); theEntry != nullptr; theEntry = theEntry->mNextPlayerUnit) {
    gOwner->ScheduleUnitRemoval(theEntry, true);
  }
  gOwner->RemoveScheduledUnits();
  gWorld.ReleaseActiveUnits();
  if (theUnit->mIsValid) theUnit->Invalidate();
  theUnit->Dereference();
  gOwner->mUnitClassUpgrades[kClassID] = nullptr;
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
  return 0;
}
