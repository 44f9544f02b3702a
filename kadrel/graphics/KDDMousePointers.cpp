// The mouse-pointer table and the shown pointer.
#include "kadrel/graphics/KDDMousePointers.h"

#include <memory>
#include <vector>

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSBasicFile.h"
#include "engine/ge/GEInitialize.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GESurface.h"
#include "kadrel/database/KDDatabaseLayouts.h"

namespace {
/// By record position; a skipped record leaves a null entry.
std::vector<std::unique_ptr<KDDMousePointers>> sMousePointers;

/// Registered with every rasterizer, so that a change of rasterizer keeps
/// the pointers.
void Register(int32_t inID, const GESurface& inPicture, int32_t inHotX, int32_t inHotY) {
  // The same id goes to each rasterizer, so a table entry needs to remember only one.
  for (uint32_t i = 0; i < GEGetRasterizerCount(); ++i) {
    if (GERasterizer* theRasterizer = GEGetRasterizer(i)) {
      theRasterizer->RegisterMousePointer(static_cast<uint32_t>(inID), inPicture, inHotX, inHotY, 1.0f);
    }
  }
}

}  // namespace

ESResult KDLoadMousePointers(FSBasicFile& inFile, const KDPointerPictureSource& inPictures) {
  // A filled table counts as loaded. KDReleaseMousePointers empties it, after which a load reads
  // again.
  if (!sMousePointers.empty()) return keseOK;
  KDTableReader theReader(inFile, KDMousePointerLayout::kTable);
  uint32_t theCount = 0;
  ESResult theResult = theReader.ReadCount(theCount);
  if (theResult != keseOK) return theResult;
  // Widened to 64 bits so that a huge count cannot wrap to a small product and pass. The test
  // comes before any record is read.
  if (static_cast<uint64_t>(theCount) * KDMousePointerLayout::kRecordSize > inFile.GetRemaining()) {
    return keseCorruptData;
  }
  for (uint32_t i = 0; i < theCount; ++i) {
    KDRecord theRecord(KDMousePointerLayout::kRecordSize);
    theResult = theReader.ReadRecord(theRecord);
    // The entries read so far stay in the table, and the caller gets the error.
    if (theResult != keseOK) break;
    if (theRecord.GetInt32(KDMousePointerLayout::kIndex) < 0) {
      // The empty entry holds the place, because pointers are found by record position and the
      // later ones must not move up.
      sMousePointers.emplace_back();
      continue;
    }
    auto thePointer = std::make_unique<KDDMousePointers>();
    thePointer->mHelpString = theRecord.GetInt32(KDMousePointerLayout::kHelpStrings, 0);
    thePointer->mAlternateHelpString = theRecord.GetInt32(KDMousePointerLayout::kHelpStrings, 1);
    const std::string theFileName = theRecord.GetText(KDMousePointerLayout::kFileName);
    thePointer->mFileName = UWideString(theFileName);
    GESurface thePicture;
    // Without a picture source each entry is still made, with its texts but with mPointerID left
    // at -1.
    const ESResult thePictureResult = inPictures ? inPictures(theFileName, thePicture) : keseNotInitialized;
    if (thePictureResult == keseOK) {
      // The table position doubles as the rasterizer id, so ids are unique within the table.
      thePointer->mPointerID = static_cast<int32_t>(i);
      Register(thePointer->mPointerID, thePicture, theRecord.GetInt32(KDMousePointerLayout::kHotSpot, 0),
               theRecord.GetInt32(KDMousePointerLayout::kHotSpot, 1));
    } else {
      // A missing picture is only logged; theResult is untouched and the load goes on.
      ESDebugOut("KDLoadMousePointers: pointer %u (%s): %s\n", i, theFileName.c_str(), ESResultName(thePictureResult));
    }
    sMousePointers.push_back(std::move(thePointer));
  }
  return theResult;
}

const KDDMousePointers* KDFindMousePointer(int32_t inIndex) {
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (inIndex < 0 || static_cast<size_t>(inIndex) >= sMousePointers.size()) return nullptr;
  return sMousePointers[static_cast<size_t>(inIndex)].get();
}

uint32_t KDGetMousePointerCount() { return static_cast<uint32_t>(sMousePointers.size()); }

// Pointers handed out by KDFindMousePointer are invalid after this.
void KDReleaseMousePointers() { sMousePointers.clear(); }
