// Fuzzes the unit descriptor reader over every version's layout, and the
// engine model reader the descriptors' media go through.
#include <cstddef>
#include <cstdint>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ge/GEModel.h"
#include "rts/units/RTSUnitDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 20)) return 0;
  FSMemoryFile theStream(inData, static_cast<uint32_t>(inSize));
  auto* theDescriptor = new RTSUnitDescriptor();
  if (theDescriptor->Load(theStream) == keseOK && theDescriptor->mFrameCount > 0) {
    // The lists built from what was read must answer every frame in range.
    for (uint32_t theFrame = 0; theFrame < theDescriptor->mFrameCount; ++theFrame) {
      theDescriptor->GetEffectList(0, theFrame);
      theDescriptor->GetRandomSoundList(0, theFrame);
    }
    FSMemoryFile theCopy;
    theDescriptor->Save(theCopy);
  }
  theDescriptor->Dereference();

  theStream.Rewind();
  auto* theModel = new GEModel();
  if (theModel->Load(theStream) == keseOK) theModel->GetBoundingBox();
  theModel->Dereference();
  return 0;
}
