// The editor's script-only save and load.
#include "kadrel/editor/KDSETriggersOnly.h"

#include <vector>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSETriggersReport.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/world/KDWorld.h"

namespace {
// The script is written and read as the scenario file's current version.
constexpr uint32_t kTriggersMajor = 2;
// Save, both Restore calls of a load and RepairPointers take this one pair, so what is written and
// what is expected on reading change together.
constexpr uint32_t kTriggersMinor = 25;
}  // namespace

// The script file is finished and closed before the report is begun. From then on the result is
// settled: a report that cannot be opened or written never turns a good save into a failure.
int32_t KDUIESaveScenarioTriggersOnly::Save(KDScenarioManager& inManager, const std::string& inFolder) {
  FSFileSpec theFile("", inFolder, kSETriggersOnlyFile);
  ESResult theResult = theFile.Open(kfsOpenWrite);
  if (theResult != keseOK) return theResult;
  theResult = inManager.Persist(kTriggersMajor, kTriggersMinor, theFile);
  if (theResult != keseOK) {
    // A half-written script would replace a whole one.
    theFile.Discard();
    return theResult;
  }
  // Closing can fail too, and that counts as a failed save, so the report is written only beside a
  // script that closed properly.
  theResult = theFile.Close();
  if (theResult != keseOK) return theResult;
  int32_t theMapSize = 0;
  // CollectTileTypes fills theMapSize, so it has to run before Write, which needs the side length
  // to turn tile counts into shares. The map comes from the global world, while the script comes
  // from inManager.
  const std::vector<int32_t> theTypes = KDSETriggersReport::CollectTileTypes(gWorld.mMap, theMapSize);
  const std::string theReport = KDSETriggersReport::Write(inManager, theTypes, theMapSize);
  FSFileSpec theReportFile("", inFolder, kSETriggersReportFile);
  if (theReportFile.Open(kfsOpenWrite) == keseOK) {
    if (theReportFile.Write(theReport.data(), static_cast<uint32_t>(theReport.size())) == keseOK) {
      theReportFile.Close();
    } else {
      theReportFile.Discard();
    }
  }
  return keseOK;
}

int32_t KDUIESaveScenarioTriggersOnly::ProcessEvent(UIForm*, uintptr_t) {
  KDScenarioManager* theManager = gWorld.GetScenarioManager();
  if (theManager == nullptr) return keseNotFound;
  return Save(*theManager, gStartupDirectory);
}

int32_t KDUIELoadScenarioTriggersOnly::LoadBytes(KDScenarioManager& ioManager, const std::vector<unsigned char>& inBytes) {
  if (inBytes.empty()) return keseReadFailed;
  // Read into a fresh manager first: only a whole script replaces the
  // current one, which a damaged file would otherwise leave half read.
  FSMemoryFile theTrial(inBytes.data(), static_cast<uint32_t>(inBytes.size()));
  // This manager exists only to prove that the bytes parse; it is dropped on return, and ioManager
  // is not passed to Restore until the trial has succeeded.
  KDScenarioManager theFresh;
  ESResult theResult = theFresh.Restore(kTriggersMajor, kTriggersMinor, theTrial);
  if (theResult == keseOK) {
    // The trial read has already moved through its own stream, so the real read gets a second one
    // over the same bytes, starting at the beginning.
    FSMemoryFile theCopy(inBytes.data(), static_cast<uint32_t>(inBytes.size()));
    theResult = ioManager.Restore(kTriggersMajor, kTriggersMinor, theCopy);
  }
  return theResult;
}

int32_t KDUIELoadScenarioTriggersOnly::Load(KDScenarioManager& ioManager, const std::string& inFolder) {
  FSFileSpec theFile("", inFolder, kSETriggersOnlyFile);
  int32_t theResult = theFile.Open(kfsOpenRead);
  if (theResult == keseOK) {
    std::vector<unsigned char> theBytes(theFile.GetLength());
    // A file of length 0 skips the read and leaves theResult at keseOK; LoadBytes then turns the
    // empty vector into keseReadFailed.
    if (!theBytes.empty()) theResult = theFile.Read(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
    theFile.Close();
    if (theResult == keseOK) theResult = LoadBytes(ioManager, theBytes);
  }
  ioManager.RepairPointers(kTriggersMajor, kTriggersMinor);
  return theResult;
}

int32_t KDUIELoadScenarioTriggersOnly::ProcessEvent(UIForm*, uintptr_t) {
  KDScenarioManager* theManager = gWorld.GetScenarioManager();
  if (theManager == nullptr) return 0;
  const int32_t theResult = Load(*theManager, gStartupDirectory);
  // A missing file is an ordinary case, since no script may have been saved yet, and passes
  // without a message. Other failures show the box if there is a UI manager to show it.
  if (theResult != keseOK && theResult != keseFileNotFound) {
    if (KDUIManager* theUI = KDGetUIManager()) {
      theUI->CreateMessageBox(KDGetString(kSETriggersLoadFailedString).ToUTF8(), 2, nullptr, nullptr, true, nullptr);
    }
  }
  return 0;
}
