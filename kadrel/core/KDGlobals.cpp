// The global objects, in their order of construction.
#include "kadrel/core/KDGlobals.h"

#include "engine/u/UResourceFile.h"

// A const object at namespace scope is private to its source file by default; the extern
// declaration in the header is what lets other files link to it.
const UWideString gEmptyWideString;
KDViewRectangle g3DViewport;
UWideString gOpenAfterExit;
std::string gStartupDirectory;
uint64_t gPhysicalMemoryBytes = 0;

UResourceFile* gResource = nullptr;
UResourceFile* gDBResource = nullptr;
GEWindow* gMainWindow = nullptr;
GERasterizer* gRasterizer = nullptr;
UIManager* gUIManager = nullptr;
FSPath* gDataPath = nullptr;
FSArchive* gDataArchive = nullptr;
FSArchive* gExtraArchive = nullptr;
TMTimer* sTimer = nullptr;

UWideString KDGetString(uint32_t inID) {
  UWideString theText;
  // With no string table open the text stays empty.
  if (gResource != nullptr) gResource->GetString(inID, theText);
  return theText;
}
