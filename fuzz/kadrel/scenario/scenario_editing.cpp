// Fuzzes the scenario editor's operations: the first two bytes give the
// length of a scenario section that is read first, the rest is a sequence
// of (operation, index) byte pairs run on what was read. No step may crash,
// and after each every reference names the entry it named before, or 0
// once that entry is gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "tests/kadrel/scenario/KDSMEditLedger.h"

namespace {

bool IsScenarioFile() { return true; }

/// Runs operation inCode (modulo the count of operations) with inIndex.
void RunEdit(KDScenarioManager& m, uint8_t inCode, int32_t i) {
  switch (inCode % 41) {
    case 0: m.NewTrigger(i); break;
    case 1: m.NewCondition(i); break;
    case 2: m.NewEffect(i); break;
    case 3: m.NewArea(i); break;
    case 4: m.NewObject(i); break;
    case 5: m.NewCameraPath(i < 0 ? 0 : i); break;
    case 6: m.DuplicateTrigger(i); break;
    case 7: m.DuplicateCondition(i); break;
    case 8: m.DuplicateEffect(i); break;
    case 9: m.DuplicateArea(i); break;
    case 10: m.DuplicateObject(i); break;
    case 11: m.DeleteTrigger(i); break;
    case 12: m.DeleteCondition(i); break;
    case 13: m.DeleteEffect(i); break;
    case 14: m.DeleteArea(i); break;
    case 15: m.DeleteObject(i); break;
    case 16: m.DeleteCameraPath(i); break;
    case 17: m.DeleteCameraUnit(i); break;
    case 18: m.MoveTriggerUp(i); break;
    case 19: m.MoveTriggerDown(i); break;
    case 20: m.MoveConditionUp(i); break;
    case 21: m.MoveConditionDown(i); break;
    case 22: m.MoveEffectUp(i); break;
    case 23: m.MoveEffectDown(i); break;
    case 24: m.MoveAreaUp(i); break;
    case 25: m.MoveAreaDown(i); break;
    case 26: m.MoveObjectUp(i); break;
    case 27: m.MoveObjectDown(i); break;
    case 28: m.MoveCameraPathUp(i); break;
    case 29: m.MoveCameraPathDown(i); break;
    case 30: m.MoveCameraUnitUp(i); break;
    case 31: m.MoveCameraUnitDown(i); break;
    case 32: m.MoveObjectiveUp(i); break;
    case 33: m.MoveObjectiveDown(i); break;
    case 34: m.SortTriggers(); break;
    case 35: m.SortConditions(); break;
    case 36: m.SortEffects(); break;
    case 37: m.SortAreas(); break;
    case 38: m.SortObjects(); break;
    case 39: m.SortCameraPaths(); break;
    default: m.SortCameraUnits(); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize < 2 || inSize > 1u << 20) return 0;
  const size_t theSection = std::min<size_t>(inData[0] | (inData[1] << 8), inSize - 2);
  gScenarioIsLoadingScenarioFile = &IsScenarioFile;
  FSMemoryFile theInput(inData + 2, static_cast<uint32_t>(theSection));
  KDScenarioManager theManager;
  if (theManager.Restore(2, 25, theInput) != keseOK) return 0;
  // At most a few hundred steps: the ledger's check is quadratic.
  size_t theSteps = 0;
  for (size_t k = 2 + theSection; k + 1 < inSize && theSteps < 256; k += 2, ++theSteps) {
    KDEditLedger theLedger(theManager);
    RunEdit(theManager, inData[k], static_cast<int32_t>(static_cast<int8_t>(inData[k + 1])));
    if (!theLedger.Check().empty()) std::abort();
  }
  return 0;
}
