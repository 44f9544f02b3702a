// The data archive and search paths.
#include "kadrel/core/KDDataPathServices.h"

#include <string>

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSArchive.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ge/GERasterizer.h"
#include "engine/se/SESoundManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"

// Sets up where the game's files are looked for and keeps the result in gDataArchive,
// gExtraArchive and gDataPath, whose references are given up on replacement or release. The order
// of calls matters: KDSetDataSearchPath includes the data archive only if KDOpenDataArchive has
// already opened it, and KDSetSoundSearchPath adds a campaign archive to the gDataPath that exists
// by then.
ESResult KDOpenDataArchive() {
  if (gDataArchive != nullptr) gDataArchive->Dereference();
  gDataArchive = new FSArchive(
      FSFileSpec("", gStartupDirectory + kkdDataFolder, std::string(kkdDataArchiveName) + kkdArchiveExtension));
  const ESResult theResult = gDataArchive->Open();
  // The archive object stays in gDataArchive even after a failed open, which is why the path
  // builders ask GetIsOpen as well as testing for null.
  if (theResult != keseOK) {
    ESDebugOut("KDOpenDataArchive: no data archive (%s); reading the data folder alone\n",
               ESResultName(theResult));
  }
  return theResult;
}

// The new path starts afresh: a campaign archive that KDSetSoundSearchPath added to the old one is
// not carried over.
void KDSetDataSearchPath() {
  FSPath* thePath = new FSPath();
  if (gDataArchive != nullptr && gDataArchive->GetIsOpen()) thePath->AddArchive(gDataArchive, true);
  thePath->AddDirectory("", gStartupDirectory + kkdDataFolder, true);
  if (gDataPath != nullptr) gDataPath->Dereference();
  gDataPath = thePath;
}

void KDSetSoundSearchPath(FSArchive* inArchive) {
  FSPath* thePath = new FSPath();
  if (inArchive != nullptr) {
    // The test keeps a repeated call with the same archive from adding it twice.
    if (gDataPath != nullptr && !gDataPath->GetHasArchive(inArchive)) gDataPath->AddArchive(inArchive, true);
    thePath->AddArchive(inArchive, true);
    // Taken before the old reference is dropped, so that passing the archive already in
    // gExtraArchive cannot free it in between.
    inArchive->AddReference();
    if (gExtraArchive != nullptr) gExtraArchive->Dereference();
    gExtraArchive = inArchive;
  } else if (gExtraArchive != nullptr) {
    gExtraArchive->Dereference();
    gExtraArchive = nullptr;
  }
  // The texture and model managers take the path here too once they exist.
  if (gRasterizer != nullptr) gRasterizer->SetDataPath(gDataPath);
  if (gDataArchive != nullptr && gDataArchive->GetIsOpen()) thePath->AddArchive(gDataArchive, true);
  const std::string theSounds = gStartupDirectory + kkdDataFolder + kkdSoundsFolder;
  // Both quality folders are added either way and only their order changes: 1 puts high before
  // low, any other value low before high.
  const bool theHighFirst = gPreferences.GetData().mUseHighQualitySounds == 1;
  thePath->AddDirectory("", theSounds + (theHighFirst ? kkdHighQualityFolder : kkdLowQualityFolder), true);
  thePath->AddDirectory("", theSounds + (theHighFirst ? kkdLowQualityFolder : kkdHighQualityFolder), true);
  thePath->AddDirectory("", theSounds, true);
  if (gSoundManager != nullptr) gSoundManager->SetSearchPath(thePath);
  thePath->Dereference();
}

void KDReleaseDataPath() {
  if (gDataPath != nullptr) gDataPath->Dereference();
  // Cleared so that a second call does nothing.
  gDataPath = nullptr;
}

void KDReleaseDataArchives() {
  if (gExtraArchive != nullptr) gExtraArchive->Dereference();
  gExtraArchive = nullptr;
  if (gDataArchive != nullptr) gDataArchive->Dereference();
  gDataArchive = nullptr;
}
