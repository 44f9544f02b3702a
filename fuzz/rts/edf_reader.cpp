// Fuzzes the effect definition reader over every version's layout, with the
// cache present as in the game (children register with it), and the raw
// reader the data compiler dumps with.
#include <cstddef>
#include <cstdint>

#include "engine/fs/FSMemoryFile.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectLayout.h"
#include "rts/graphics/RTSEffectManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 20)) return 0;
  static RTSEffectManager* sManager = new RTSEffectManager(nullptr);
  FSMemoryFile theStream(inData, static_cast<uint32_t>(inSize));
  auto* theEffect = new RTSEffect();
  if (theEffect->Load(theStream, UWideString("fuzz.edf")) == kRTSResultOK) {
    theEffect->FindByIndex(1);
    theEffect->GetTimeScale(1000);
  }
  // Whatever was read goes, cache entries of its children included.
  sManager->DiscardTree(theEffect);
  if (sManager->GetCachedCount() != 0) __builtin_trap();

  theStream.Rewind();
  uint32_t theVersion = 0;
  RTSEffectRawNode theRoot;
  if (RTSReadEffectFile(theStream, theVersion, theRoot) == keseOK) {
    FSMemoryFile theCopy;
    RTSWriteEffectFile(theCopy, theVersion, theRoot);
  }
  return 0;
}
