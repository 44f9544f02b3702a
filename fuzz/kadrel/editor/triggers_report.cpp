// Fuzzes the triggers report over a script built straight from the input:
// wrappers, conditions, effects and objects whose indices may name nothing,
// negative or past the lists, and a map whose size need not match its
// places. The report is written whole whatever the indices say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "kadrel/editor/KDSETriggersReport.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"

namespace {
/// A small signed index: mostly in or near the lists, sometimes far off.
int32_t Index(FuzzedDataProvider& inData) {
  return inData.ConsumeBool() ? inData.ConsumeIntegral<int32_t>() : inData.ConsumeIntegralInRange<int32_t>(-4, 19);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > 4096) return 0;
  FuzzedDataProvider theData(inData, inSize);
  const auto Count = [&theData](size_t inMost) { return theData.ConsumeIntegralInRange<size_t>(0, inMost); };
  KDScenarioManager theManager;
  for (size_t i = Count(6); i > 0; --i) {
    theManager.mAreas.push_back(std::make_unique<KDSMArea>(UWideString("area"), 0, 0));
  }
  for (size_t i = Count(8); i > 0; --i) {
    auto theObject = std::make_unique<KDSMObject>(UWideString("object"));
    theObject->mArea = Index(theData);
    theManager.mObjects.push_back(std::move(theObject));
  }
  for (size_t i = Count(10); i > 0; --i) {
    auto theCondition = std::make_unique<KDSMCondition>();
    theCondition->mName = UWideString("condition");
    theCondition->mType = Index(theData);
    theCondition->mObject = Index(theData);
    theManager.mConditions.push_back(std::move(theCondition));
  }
  for (size_t i = Count(10); i > 0; --i) {
    auto theEffect = std::make_unique<KDSMEffect>(UWideString("effect"), Index(theData));
    theEffect->mObject = Index(theData);
    theEffect->mTargetObject = Index(theData);
    theEffect->mArea = Index(theData);
    theEffect->mDestinationArea = Index(theData);
    theManager.mEffects.push_back(std::move(theEffect));
  }
  for (size_t i = Count(8); i > 0; --i) {
    auto theTrigger = std::make_unique<KDSMTrigger>();
    theTrigger->mName = UWideString("trigger");
    theTrigger->mConditionWrappers.clear();
    theTrigger->mEffectWrappers.clear();
    for (size_t c = Count(4); c > 0; --c) {
      auto theWrapper = std::make_unique<KDSMTConditionWrapper>();
      theWrapper->mConditionIndex = Index(theData);
      theWrapper->mOperator = Index(theData);
      theWrapper->mNot = theData.ConsumeIntegral<uint8_t>();
      theTrigger->mConditionWrappers.push_back(std::move(theWrapper));
    }
    for (size_t e = Count(4); e > 0; --e) {
      auto theWrapper = std::make_unique<KDSMTEffectWrapper>();
      theWrapper->mEffectIndex = Index(theData);
      theWrapper->mOperator = Index(theData);
      theWrapper->mEffectDelay = theData.ConsumeIntegral<uint32_t>();
      theTrigger->mEffectWrappers.push_back(std::move(theWrapper));
    }
    theManager.mTriggers.push_back(std::move(theTrigger));
  }
  std::vector<int32_t> theTiles(Count(64));
  for (int32_t& theType : theTiles) theType = Index(theData);
  const int32_t theMapSize = Index(theData);
  // Every report ends with its terrain lines, whatever came before.
  const std::string theReport = KDSETriggersReport::Write(theManager, theTiles, theMapSize);
  if (theReport.find("Terrain Usage for terrain type 16: ") == std::string::npos) abort();
  return 0;
}
