// Fuzzes the input-script reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/is/ISInputScript.h"

// Parses the raw input as a script and, when it is accepted, traps if a step's mPass is lower than
// the one before; equal passes are fine.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  std::vector<ISScriptStep> theSteps;
  uint32_t theLine = 0;
  if (ISInputScript::Parse(std::string(reinterpret_cast<const char*>(inData), inSize), theSteps, theLine) != keseOK) {
    return 0;
  }
  for (size_t i = 1; i < theSteps.size(); ++i) {
    if (theSteps[i].mPass < theSteps[i - 1].mPass) __builtin_trap();
  }
  return 0;
}
