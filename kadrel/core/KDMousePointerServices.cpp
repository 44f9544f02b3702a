// The mouse-pointer services of the core.
#include "kadrel/core/KDMousePointerServices.h"

#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GESurface.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/graphics/KDDMousePointers.h"
#include "kadrel/graphics/KDFXManager.h"

namespace {
/// The pointer last shown and its scale (interface thread).
int32_t sShownPointer = -1;
// These two change together, only after a successful switch or when the table is released. The
// pair of -1 and 0.0 stands for nothing shown.
float sShownScale = 0.0f;

// Finds the named file along the data path and loads it into outPicture. The result of the first
// step that fails goes back unchanged, and a file that was opened is closed whether or not its
// picture loaded.
ESResult LoadPointerPicture(const std::string& inFileName, GESurface& outPicture) {
  if (gDataPath == nullptr) return keseNotInitialized;
  FSFileSpec theFile;
  ESResult theResult = gDataPath->FindFile(inFileName, theFile);
  if (theResult != keseOK) return theResult;
  theResult = theFile.Open(kfsOpenRead);
  if (theResult != keseOK) return theResult;
  theResult = outPicture.Load(theFile);
  theFile.Close();
  return theResult;
}

/// Installs the table's reader for node 51.
struct KDMousePointerTableInstaller {
  KDMousePointerTableInstaller() {
    KDSetMousePointerTableHooks({[](FSBasicFile& inFile) { return KDLoadMousePointers(inFile, LoadPointerPicture); },
                                 [] {
                                   KDReleaseMousePointers();
                                   // Forgetting the shown pair along with the table makes the next
                                   // successful switch count as a change, even to the same index
                                   // and scale, so the effect is set again for the newly loaded
                                   // table.
                                   sShownPointer = -1;
                                   sShownScale = 0.0f;
                                 }});
  }
} sMousePointerTableInstaller;
}  // namespace

void KDSetMousePointer(int32_t inIndex, float inScale, int32_t inUnitID) {
  const KDDMousePointers* thePointer = KDFindMousePointer(inIndex);
  bool theSet = false;
  // The sign test has to come before the cast: an mPointerID of -1 would turn into 4294967295.
  if (thePointer != nullptr && thePointer->mPointerID >= 0 && gRasterizer != nullptr) {
    theSet = gRasterizer->SetMousePointer(static_cast<uint32_t>(thePointer->mPointerID)) == keseOK;
  }
  // Must be worked out before the shown pair is overwritten below. With pointer 3 shown at 1.0,
  // asking for 3 at 1.5 is a change, and asking for 3 at 1.5 again is not.
  const bool theChanged = inIndex != sShownPointer || inScale != sShownScale;
  if (theSet) {
    sShownPointer = inIndex;
    sShownScale = inScale;
  }
  if (gFXManager == nullptr) return;
  if (theSet && theChanged) gFXManager->SetPointerEffect(inIndex, inScale);
  gFXManager->SetPointerEffectUnit(inUnitID);
}

int32_t KDGetShownMousePointer() { return sShownPointer; }
