// The quick save and load of the game screen.
#include "kadrel/ui/KDUIEQuickSaveLoad.h"

#include <cstdio>
#include <string>

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSFile.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/ui/KDUIESaveLoadEvents.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceLocks.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Saves and loads the running game without a dialog. A quick save builds a file name from the
// time, remembers it in the preferences and asks every machine to save under it; a quick load
// looks a remembered name up in the save folder and posts the file to the interface thread. Only
// the host gets this far, while a client in a game is shown a message.
constexpr const char* kQSFolder = "Saved Games\\";
constexpr const char* kQSExtension = ".kds";

void QSShowWhite(uint32_t inString) {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostWhiteGameMessage(KDGetString(inString), 0);
}

void QSQuickSave() {
  TMTimeOfDay theTime;
  TMGetTimeOfDay(theTime);
  const UWideString theName = KDQuickSaveName(KDGetString(kkdqsNameString), theTime);
  // Quick load finds the file by this stored name alone, so it must be the same name the message
  // carries.
  gPreferences.GetData().mLastQuickSave = theName;
  gPreferences.SaveToRegistry();
  KDSaveChannel& theChannel = KDGetSaveChannel();
  auto* const theMessage = new KDMLoadOrSaveGame(theName, TMGetTime(), false, true, theChannel.GetRequestValue(), false);
  ESResult theResult = keseOK;
  {
    // The host's simulation answers under the world write lock: waiting
    // with a read hold would stand the game until the wait ran out.
    KDWorldReadRelease theRelease(gWorld.GetLock());
    theResult = theChannel.SendToAllAndWait(*theMessage);
  }
  theMessage->Dereference();
  if (theResult != keseOK) {
    ESDebugOut("KDUIEMGInGameLoadAndSave: the save was not answered by every machine (%d)\n", theResult);
  } else {
    ESDebugOut("KDUIEMGInGameLoadAndSave: every machine saved \"%s\"\n", theName.ToUTF8().c_str());
  }
}

void QSQuickLoad(uint32_t inMode) {
  const KDPreferenceData& theData = gPreferences.GetData();
  const UWideString theName =
      inMode == KDUIEMGInGameLoadAndSave::kLoadQuickSave ? theData.mLastQuickSave : theData.mLastAutoSave;
  if (KDGetSaveChannel().IsMultiplayer()) {
    QSShowWhite(kkdqsMultiplayerLoadString);
    return;
  }
  FSFileSpec theSpec;
  // The empty name is tested first, so a player who has never saved gets the message without a
  // file search.
  if (theName.IsEmpty() || KDFindFileInDataPath(theName, UWideString(kQSFolder), theSpec) != keseOK) {
    KDShowMessageBox(KDGetString(kkdqsNotFoundString).ToUTF8());
    return;
  }
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostLoadGameFile(theSpec);
}
}  // namespace

UWideString KDQuickSaveName(const UWideString& inPrefix, const TMTimeOfDay& inTime) {
  std::string thePrefix = inPrefix.ToUTF8();
  for (size_t i = 0; i < thePrefix.size(); ++i) {
    char& theCharacter = thePrefix[i];
    // Path separators and colons would change where the file lands, and a leading dot is replaced
    // too: ".a/b" becomes "_a_b". Working on single bytes is fine, as these ASCII values never
    // occur inside a longer UTF-8 character.
    if (theCharacter == '/' || theCharacter == '\\' || theCharacter == ':' || (i == 0 && theCharacter == '.')) {
      theCharacter = '_';
    }
  }
  char theStamp[64];
  // The month counts from 0. Zero-padded parts from year to second make names with one prefix sort
  // by time, as in " 2024.03.07 - 09h.05m.02s.kds".
  std::snprintf(theStamp, sizeof(theStamp), " %4d.%02d.%02d - %02dh.%02dm.%02ds%s", inTime.mYear, inTime.mMonth + 1,
                inTime.mDay, inTime.mHour, inTime.mMinute, inTime.mSecond, kQSExtension);
  return UWideString(thePrefix + theStamp);
}

int32_t KDUIEMGInGameLoadAndSave::ProcessEvent(UIForm*, uintptr_t) {
  KDSaveChannel& theChannel = KDGetSaveChannel();
  // A host whose request value is 0 does nothing here.
  if (theChannel.IsHost() && theChannel.GetRequestValue() != 0) {
    if (mMode == kQuickSave) {
      QSQuickSave();
    } else {
      QSQuickLoad(mMode);
    }
  } else if (theChannel.IsClientInGame()) {
    QSShowWhite(kkdqsClientString);
  }
  return kuieDone;
}
