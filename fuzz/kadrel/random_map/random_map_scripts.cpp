// Fuzzes the two readers of random-map scripts with one input: the game's
// reader of its three keys and the generator module's reader of the rest
// (compiled in here, as the module is a library of its own).
#include <cstddef>
#include <cstdint>
#include <string>

#include "kadrel/random_map/KDRandomMap.h"
#include "plugins/random_map/KDRMGeneratorScript.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 20)) return 0;
  const std::string theText(reinterpret_cast<const char*>(inData), inSize);
  const KDRandomMap::ScriptKeys theKeys = KDRandomMap::ReadScriptKeys(theText);
  (void)theKeys;
  KDRMScript theScript;
  (void)KDRMReadScript(theText, theScript);
  return 0;
}
