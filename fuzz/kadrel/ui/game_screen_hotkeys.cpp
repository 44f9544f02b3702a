// Fuzzes the game screen's key bindings with the user's stored hot keys:
// any stored value (key, modifier bits, assigned bit) for any of the named
// commands, in any group mode, must bind only real keys with the three
// modifier keys, bind each named command the table finds on its own key,
// and bind the same list again when the screen rebinds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISKeyboard.h"
#include "engine/u/URegistry.h"
#include "fuzz/FuzzGameForm.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/ui/KDHotKeyTable.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
/// The named commands of the game screen with their command group.
struct FZNamed {
  const char* mName;
  int32_t mGroup;
};
constexpr FZNamed kFZNamed[] = {
    {"Immediate Unload", 1},     {"Next Player Event", 0},      {"Swap Selected Key", 0},
    {"Idle Military Select", 0}, {"Idle Military Add Select", 0}, {"Citizen Select", 0},
    {"Citizen Add Select", 0},   {"All idle Citizens", 0},      {"All idle Military", 0},
    {"Barracks Select", 0},      {"Town Center Select", 0},     {"Hero Select", 0},
    {"Bomber Select", 13},       {"Fighter All Select", 13},    {"Attack Move", 1},
    {"Camera Center", 0},        {"Flare", 0},                  {"Toggle Tech Tree", 0},
    {"Alliances & Tribute screen", 0}, {"Toggle Objectives", 0}, {"Building Rotate", 0},
    {"Special Action Cast", 0},
};

/// The default table of the named commands, each on a key of its own.
void FZLoadDefaults() {
  namespace L = KDHotKeyLayout;
  std::vector<KDRecord> theRecords;
  int32_t theKey = 16;
  for (const FZNamed& theNamed : kFZNamed) {
    KDRecord theRecord(L::kRecordSize);
    theRecord.SetText(L::kName.mOffset, L::kName.mCount, theNamed.mName);
    theRecord.SetInt32(L::kKey.mOffset, theKey++);
    theRecord.SetInt32(L::kGroup.mOffset, theNamed.mGroup);
    theRecords.push_back(theRecord);
  }
  FSMemoryFile theFile;
  KDWriteTable(theFile, L::kTable, theRecords);
  theFile.SetPosition(0);
  KDLoadDefaultHotKeys(theFile);
}

/// The interface object, the registry and the defaults, made once for the
/// run.
struct FZSetting {
  FZSetting() {
    std::string theTemplate = (std::filesystem::temp_directory_path() / "fuzzgamekeysXXXXXX").string();
    if (::mkdtemp(theTemplate.data()) != nullptr) URegistry::SetFolders(theTemplate + "/user", theTemplate + "/machine");
    KDHotKeyTable::sResearchKeys = nullptr;
    FZLoadDefaults();
    gUserInterfaceThread = new KDUserInterface;
  }
};

bool FZIsModifier(uint32_t inKey) {
  return inKey == kuiNoKey || inKey == kgeKeyControl || inKey == kgeKeyShift || inKey == kgeKeyAlt;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize < 1 || inSize > 4096) return 0;
  static const FZSetting* const sSetting = new FZSetting;
  (void)sSetting;
  // Four bytes a stored value, over the named commands in order.
  {
    URegistry theRegistry;
    theRegistry.DeleteKey(kuRegistryCurrentUser, kkdHotKeyRegistryKey);
    theRegistry.CreateKey(kuRegistryCurrentUser, kkdHotKeyRegistryKey);
    size_t theAt = 1;
    for (const FZNamed& theNamed : kFZNamed) {
      if (theAt + 4 > inSize) break;
      uint32_t theValue = 0;
      std::memcpy(&theValue, inData + theAt, 4);
      theAt += 4;
      theRegistry.WriteDWord(KDHotKeyValueName(0, theNamed.mGroup, std::string("Global_") + theNamed.mName), theValue);
    }
    theRegistry.CloseKey();
  }
  KDHotKeyTable& theTable = gUserInterfaceThread->GetHotKeyTable();
  theTable.Reset();

  KDUIFMainGame theForm(&fuzz::GameFormManager(), fuzz::GameFormRecord());
  theForm.SetHotKeyGroupMode(inData[0] % 4);
  theForm.BindGameHotKeys();
  const std::vector<std::string> theFirst = theForm.GetHotKeyListing();
  for (uint32_t i = 0; i < theForm.GetHotKeyCount(); ++i) {
    const UIHotKey& theHotKey = theForm.GetHotKeyAt(i);
    if (theHotKey.GetKey() > 0xFFu) std::abort();
    for (const uint32_t theModifier : theHotKey.GetModifiers()) {
      if (!FZIsModifier(theModifier)) std::abort();
    }
  }
  // Each command the table finds is bound on its key and modifiers.
  for (const FZNamed& theNamed : kFZNamed) {
    KDHotKeyCombination theCombination;
    if (!theTable.Find(0, theNamed.mGroup, std::string("Global_") + theNamed.mName, theCombination)) continue;
    std::string theLine = "key " + std::to_string(theCombination.mKey);
    if ((theCombination.mModifiers & kisModifierShift) != 0) theLine += " mod " + std::to_string(kgeKeyShift);
    if ((theCombination.mModifiers & kisModifierControl) != 0) theLine += " mod " + std::to_string(kgeKeyControl);
    if ((theCombination.mModifiers & kisModifierAlt) != 0) theLine += " mod " + std::to_string(kgeKeyAlt);
    if (std::none_of(theFirst.begin(), theFirst.end(),
                     [&](const std::string& inLine) { return inLine.rfind(theLine + " group ", 0) == 0; })) {
      std::abort();
    }
  }
  // A rebind (the player changed keys, or the civilization) lists the same,
  // group 2's "_Immediate Unload" included: never twice.
  theForm.BindGameHotKeys();
  if (theForm.GetHotKeyListing() != theFirst) std::abort();
  return 0;
}
