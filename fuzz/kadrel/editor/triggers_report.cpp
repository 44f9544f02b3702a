// Fuzzes the triggers report over a script built straight from the input:
// wrappers, conditions, effects and objects whose indices may name nothing,
// negative or past the lists, and a map whose size need not match its
// places. The report is written whole whatever the indices say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/editor/KDSETriggersReport.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"

namespace {
class Reader {
 public:
  Reader(const uint8_t* inData, size_t inSize) : mData(inData), mSize(inSize) {}
  /// A small signed index: mostly in or near the lists, sometimes far off.
  int32_t Index() {
    const uint8_t theByte = Byte();
    if (theByte == 0xFF) return Int();
    return static_cast<int32_t>(theByte % 24) - 4;
  }
  uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
  int32_t Int() {
    uint32_t theValue = 0;
    for (int i = 0; i < 4; ++i) theValue = (theValue << 8) | Byte();
    int32_t theSigned = 0;
    std::memcpy(&theSigned, &theValue, sizeof theSigned);
    return theSigned;
  }
  size_t Count(size_t inMost) { return Byte() % (inMost + 1); }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mAt = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > 4096) return 0;
  Reader r(inData, inSize);
  KDScenarioManager theManager;
  for (size_t i = r.Count(6); i > 0; --i) {
    theManager.mAreas.push_back(std::make_unique<KDSMArea>(UWideString("area"), 0, 0));
  }
  for (size_t i = r.Count(8); i > 0; --i) {
    auto theObject = std::make_unique<KDSMObject>(UWideString("object"));
    theObject->mArea = r.Index();
    theManager.mObjects.push_back(std::move(theObject));
  }
  for (size_t i = r.Count(10); i > 0; --i) {
    auto theCondition = std::make_unique<KDSMCondition>();
    theCondition->mName = UWideString("condition");
    theCondition->mType = r.Index();
    theCondition->mObject = r.Index();
    theManager.mConditions.push_back(std::move(theCondition));
  }
  for (size_t i = r.Count(10); i > 0; --i) {
    auto theEffect = std::make_unique<KDSMEffect>(UWideString("effect"), r.Index());
    theEffect->mObject = r.Index();
    theEffect->mTargetObject = r.Index();
    theEffect->mArea = r.Index();
    theEffect->mDestinationArea = r.Index();
    theManager.mEffects.push_back(std::move(theEffect));
  }
  for (size_t i = r.Count(8); i > 0; --i) {
    auto theTrigger = std::make_unique<KDSMTrigger>();
    theTrigger->mName = UWideString("trigger");
    theTrigger->mConditionWrappers.clear();
    theTrigger->mEffectWrappers.clear();
    for (size_t c = r.Count(4); c > 0; --c) {
      auto theWrapper = std::make_unique<KDSMTConditionWrapper>();
      theWrapper->mConditionIndex = r.Index();
      theWrapper->mOperator = r.Index();
      theWrapper->mNot = r.Byte();
      theTrigger->mConditionWrappers.push_back(std::move(theWrapper));
    }
    for (size_t e = r.Count(4); e > 0; --e) {
      auto theWrapper = std::make_unique<KDSMTEffectWrapper>();
      theWrapper->mEffectIndex = r.Index();
      theWrapper->mOperator = r.Index();
      theWrapper->mEffectDelay = static_cast<uint32_t>(r.Int());
      theTrigger->mEffectWrappers.push_back(std::move(theWrapper));
    }
    theManager.mTriggers.push_back(std::move(theTrigger));
  }
  std::vector<int32_t> theTiles(r.Count(64));
  for (int32_t& theType : theTiles) theType = r.Index();
  const int32_t theMapSize = r.Index();
  // Every report ends with its terrain lines, whatever came before.
  const std::string theReport = KDSETriggersReport::Write(theManager, theTiles, theMapSize);
  if (theReport.find("Terrain Usage for terrain type 16: ") == std::string::npos) abort();
  return 0;
}
