// Database table 51 ("db\dbmousepointer.dat"): the game's mouse pointers by
// position. Each pointer picture is registered with the rasterizers once at
// start-up (node 51); the pointer mode switches the shown pointer by table
// index, the effect manager finds an animated pointer effect named after
// the file, and help texts show one of the pointer's two strings. Filled
// once, read-only until the shutdown releases it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

class FSBasicFile;
class GESurface;

class KDDMousePointers {
 public:
  UWideString mFileName;              ///< as in the record
  int32_t mHelpString = 0;
  int32_t mAlternateHelpString = 0;
  int32_t mPointerID = -1;            ///< the id registered with the rasterizers
};

/// Decodes a pointer picture named by a record.
using KDPointerPictureSource = std::function<ESResult(const std::string& inFileName, GESurface& outPicture)>;

/// Fills the table once (a second call reads nothing): a record with a
/// negative index keeps its position with no pointer. A count the file
/// cannot hold is refused. The result of the file reads.
ESResult KDLoadMousePointers(FSBasicFile& inFile, const KDPointerPictureSource& inPictures = {});
/// The pointer at position inIndex, or null past the end (or none there).
const KDDMousePointers* KDFindMousePointer(int32_t inIndex);
uint32_t KDGetMousePointerCount();
/// Deletes every entry (shutdown).
void KDReleaseMousePointers();
