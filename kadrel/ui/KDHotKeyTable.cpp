// The default hot keys and the user hot-key table.
#include "kadrel/ui/KDHotKeyTable.h"

#include <algorithm>
#include <cstdio>

#include "engine/fs/FSBasicFile.h"
#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISKeyboard.h"
#include "engine/u/UResourceFile.h"
#include "engine/ui/UIForm.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"

namespace {
/// The technologies' own keys: every technology with a key name, for each
/// civilization it is allowed for, in its command group.
void EnterResearchKeys(KDHotKeyTable& ioTable) {
  std::vector<int32_t> theIDs;
  gTechTree.CollectTechIDs(theIDs);
  for (int32_t theID : theIDs) {
    const KDTechTreeNode* theNode = gTechTree.GetDatabaseRecord(theID);
    // A technology without a record, record data or a key name gets no entry, so the table holds
    // only research keys that have a name to be looked up by.
    if (theNode == nullptr || theNode->mData == nullptr || theNode->mData->mHotKeyName.empty()) continue;
    const KDTechTreeNodeData& theData = *theNode->mData;
    // A key string ID below 1 means there is none, and the help text describes the key instead.
    const int32_t theDescription = theData.mHotKeyStringID >= 1 ? theData.mHotKeyStringID : theData.mHelpStringID;
    for (int32_t c = 0; c < static_cast<int32_t>(kkdHotKeyCivilizations); ++c) {
      if (!theNode->AllowsCivilization(c)) continue;
      // Research keys carry no modifiers. SetEntryDetails drops a group outside 0..17, so the
      // group from the data needs no check here.
      ioTable.SetEntryDetails(c, theData.mHotKeyGroup, theData.mHotKeyName,
                              KDHotKeyCombination{0, 0, static_cast<uint32_t>(theData.mHotKey)}, theDescription, 1);
    }
  }
}
}  // namespace

// Reset calls this before it enters the defaults and skips it when the function is empty.
std::function<void(KDHotKeyTable&)> KDHotKeyTable::sResearchKeys = EnterResearchKeys;

namespace {
/// Written by the start-up loader (node 41) once, read afterwards.
std::map<std::string, KDDefaultHotKey> sDefaultHotKeys;

// Indexed by group number, so the order must agree with the kkdHotKey group constants: 0 to 2 are
// the first three names and 17 is the last.
constexpr const char* kGroupNames[kkdHotKeyGroups] = {
    "Game Commands", "Unit Commands", "Villager Build", "Town Center", "House",    "Barracks",
    "Stable",        "Siege Factory", "Tank Factory",   "Dock",        "Airport",  "Granary//Farm",
    "Temple",        "Hospital",      "Wall",           "Tower",       "Fortress", "Special Actions"};

/// The registry value: key code in bits 0-7, modifiers in 8-15, assigned in 16.
constexpr uint32_t kAssignedBit = 1u << 16;

// Default entries are stored under the prefixed name in the default table and the user table
// alike, while research keys go in under their name as it stands. Lookups of a default must
// therefore pass "Global_Build", not "Build".
std::string DefaultKeyName(const std::string& inName) { return "Global_" + inName; }

/// Installs the default table's reader for start-up node 41.
struct KDHotKeyTableInstaller {
  // The static object below exists for this constructor, which hands over the load and clear
  // functions during static initialization.
  KDHotKeyTableInstaller() { KDSetHotKeyTableHooks({KDLoadDefaultHotKeys, KDClearDefaultHotKeys}); }
} sHotKeyTableInstaller;
}  // namespace

// The parameter is unsigned, so a negative group converts to a huge number and also yields "".
const char* KDGetHotKeyGroupName(uint32_t inGroup) { return inGroup < kkdHotKeyGroups ? kGroupNames[inGroup] : ""; }

// Records are collected in a local table that replaces the default table only after the last one
// was read. Any failure on the way leaves the previous defaults untouched.
ESResult KDLoadDefaultHotKeys(FSBasicFile& inFile) {
  KDTableReader theReader(inFile, KDHotKeyLayout::kTable);
  uint32_t theCount = 0;
  ESResult theResult = theReader.ReadCount(theCount);
  if (theResult != keseOK) return theResult;
  // A count the file cannot hold is damaged data, refused before reading.
  if (static_cast<uint64_t>(theCount) * KDHotKeyLayout::kRecordSize > inFile.GetRemaining()) return keseCorruptData;
  std::map<std::string, KDDefaultHotKey> theTable;
  for (uint32_t i = 0; i < theCount; ++i) {
    KDRecord theRecord(KDHotKeyLayout::kRecordSize);
    theResult = theReader.ReadRecord(theRecord);
    if (theResult != keseOK) return theResult;
    const std::string theName = theRecord.GetText(KDHotKeyLayout::kName);
    const int32_t theKey = theRecord.GetInt32(KDHotKeyLayout::kKey);
    // The record has already been read in full, so skipping it leaves the reader at the start of
    // the next one.
    if (theName.empty() || theKey < 0) continue;
    KDDefaultHotKey theDefault;
    // Up to three modifier keys are merged into one mask; a value of 0 or less is an empty place.
    for (uint32_t m = 0; m < 3; ++m) {
      const int32_t theModifierKey = theRecord.GetInt32(KDHotKeyLayout::kModifierKeys, m);
      if (theModifierKey > 0) theDefault.mCombination.mModifiers |= ISKeyboard::ComputeModifierState(theModifierKey);
    }
    // Keeps the key in the range 0..255 that the registry value has room for; 0x141 would become
    // 0x41.
    theDefault.mCombination.mKey = static_cast<uint32_t>(theKey) & 0xFFu;
    theDefault.mDescription = theRecord.GetInt32(KDHotKeyLayout::kDescription);
    // In the default table mAssigned means "the player may change it": a nonzero fixed byte gives
    // 0, and FillFromDefaults then reserves the combination instead of making an entry.
    theDefault.mAssigned = theRecord.GetByte(KDHotKeyLayout::kFixed) == 0 ? 1 : 0;
    theDefault.mListed = 1;
    theDefault.mGroup = theRecord.GetInt32(KDHotKeyLayout::kGroup);
    theDefault.mOrder = theRecord.GetInt32(KDHotKeyLayout::kOrder);
    // When two records share a name, the later one replaces the earlier.
    theTable[DefaultKeyName(theName)] = theDefault;
  }
  sDefaultHotKeys = std::move(theTable);
  return keseOK;
}

const std::map<std::string, KDDefaultHotKey>& KDGetDefaultHotKeys() { return sDefaultHotKeys; }
void KDClearDefaultHotKeys() { sDefaultHotKeys.clear(); }

std::string KDHotKeyValueName(int32_t inCivilization, int32_t inGroup, const std::string& inName) {
  // Two numbers of at most 11 characters, two underscores and the terminator need 25 bytes, so the
  // prefix is never cut off.
  char thePrefix[32];
  std::snprintf(thePrefix, sizeof thePrefix, "%d_%d_", inCivilization, inGroup);
  return thePrefix + inName;
}

// Map indexes the arrays without a check, so public methods that take a civilization and group
// test them here or through ForGroup first.
bool KDHotKeyTable::InRange(int32_t inCivilization, int32_t inGroup) {
  return inCivilization >= 0 && inCivilization < static_cast<int32_t>(kkdHotKeyCivilizations) && inGroup >= 0 &&
         inGroup < static_cast<int32_t>(kkdHotKeyGroups);
}

// A shared group still has one map per civilization. Sharing means that a change is repeated in
// each of them, not that the maps are one.
bool KDHotKeyTable::IsShared(int32_t inGroup) {
  return inGroup == kkdHotKeyGameCommands || inGroup == kkdHotKeyUnitCommands || inGroup == kkdHotKeyVillagerBuild ||
         inGroup == kkdHotKeySpecialActions;
}

// Visits one map for a civilization's own group and all twelve for a shared one, where
// inCivilization only has to be in range. It passes indices rather than maps, which lets
// SetAssignedInGroup change entries although this method is const. Out of range visits nothing, so
// its callers count 0.
template <class Visit>
void KDHotKeyTable::ForGroup(int32_t inCivilization, int32_t inGroup, Visit&& inVisit) const {
  if (!InRange(inCivilization, inGroup)) return;
  if (!IsShared(inGroup)) {
    inVisit(inCivilization, inGroup);
    return;
  }
  for (int32_t c = 0; c < static_cast<int32_t>(kkdHotKeyCivilizations); ++c) inVisit(c, inGroup);
}

// Empties the entries only; the reserved combinations stay.
void KDHotKeyTable::Clear() {
  for (auto& theCivilization : mEntries) {
    for (EntryMap& theMap : theCivilization) theMap.clear();
  }
}

// Copies entries and reservations but not mRegistry, so each table works with its own registry
// object. inOther must be a different table, because this one is emptied first.
void KDHotKeyTable::CopyFrom(const KDHotKeyTable& inOther) {
  Clear();
  mEntries = inOther.mEntries;
  mReservedKeys = inOther.mReservedKeys;
}

void KDHotKeyTable::FillFromDefaults() {
  for (const auto& [theName, theDefault] : sDefaultHotKeys) {
    // Fixed keys never become entries: they are reserved whatever their group, and AddHotKeyToForm
    // finds them through the default table.
    if (theDefault.mAssigned == 0) {
      mReservedKeys[theDefault.mCombination] = theDefault.mDescription;
      continue;
    }
    if (theDefault.mGroup < 0 || theDefault.mGroup >= static_cast<int32_t>(kkdHotKeyGroups)) continue;
    for (uint32_t c = 0; c < kkdHotKeyCivilizations; ++c) {
      KDHotKeyEntry& theEntry = Map(static_cast<int32_t>(c), theDefault.mGroup)[theName];
      // The assignment copies only the KDHotKeyEntry part. Group and order are dropped here, which
      // is why ListEntries looks the order up again by name.
      theEntry = theDefault;
      theEntry.mAssigned = 1;
      theEntry.mListed = 1;
    }
  }
}

// Load has to come last, since it only changes entries that already exist. The defaults follow the
// research keys, so a default wins where both use the same name in the same map.
ESResult KDHotKeyTable::Reset() {
  Clear();
  if (sResearchKeys) sResearchKeys(*this);
  FillFromDefaults();
  return Load();
}

// Walks the table's own names and asks the registry for each, so stored values for names the table
// does not know are ignored. If the key cannot be opened, the entries stay as they were.
ESResult KDHotKeyTable::Load() {
  const ESResult theOpened = mRegistry.CreateKey(kuRegistryCurrentUser, kkdHotKeyRegistryKey);
  if (theOpened != keseOK) return theOpened;
  for (int32_t c = 0; c < static_cast<int32_t>(kkdHotKeyCivilizations); ++c) {
    for (int32_t g = 0; g < static_cast<int32_t>(kkdHotKeyGroups); ++g) {
      for (auto& [theName, theEntry] : Map(c, g)) {
        uint32_t theValue = 0;
        // Group 0 is stored once, under civilization 0.
        if (mRegistry.ReadDWord(KDHotKeyValueName(g == 0 ? 0 : c, g, theName), theValue) != keseOK) continue;
        // Undoes the packing in Save: 0x00010341 gives key 0x41, modifiers 3 (shift and control)
        // and assigned. The input kind is not stored and becomes 0.
        theEntry.mCombination = KDHotKeyCombination{0, (theValue >> 8) & 0xFFu, theValue & 0xFFu};
        // An entry with none of bits 16-23 set is unassigned but keeps its combination, so the
        // list can still show it.
        theEntry.mAssigned = (theValue & 0x00FF0000u) != 0 ? 1 : 0;
      }
    }
  }
  mRegistry.CloseKey();
  return keseOK;
}

// The stored key is deleted and written anew, so values of names that are no longer in the table
// do not linger.
ESResult KDHotKeyTable::Save() {
  ESResult theFirst = keseOK;
  // Remembers the first failure but lets the loop go on, so one bad value does not keep the others
  // from being stored.
  const auto Note = [&theFirst](ESResult inResult) {
    if (theFirst == keseOK && inResult != keseOK) theFirst = inResult;
  };
  const ESResult theDeleted = mRegistry.DeleteKey(kuRegistryCurrentUser, kkdHotKeyRegistryKey);
  // Nothing stored yet is the normal state before the first save, not a failure.
  if (theDeleted != keseNotFound) Note(theDeleted);
  const ESResult theCreated = mRegistry.CreateKey(kuRegistryCurrentUser, kkdHotKeyRegistryKey);
  if (theCreated != keseOK) return theCreated;
  for (int32_t c = 0; c < static_cast<int32_t>(kkdHotKeyCivilizations); ++c) {
    for (int32_t g = 0; g < static_cast<int32_t>(kkdHotKeyGroups); ++g) {
      // Game commands are the same for every civilization because SetEntry writes them to all, so
      // civilization 0 stands for the rest. Load reads them back under the same "0_0_" names.
      if (g == 0 && c != 0) continue;
      for (const auto& [theName, theEntry] : Map(c, g)) {
        const uint32_t theValue = (theEntry.mCombination.mKey & 0xFFu) |
                                  ((theEntry.mCombination.mModifiers & 0xFFu) << 8) |
                                  (theEntry.mAssigned != 0 ? kAssignedBit : 0);
        Note(mRegistry.WriteDWord(KDHotKeyValueName(c, g, theName), theValue));
      }
    }
  }
  // The store reaches its file only here: a failed write of it loses every key.
  Note(mRegistry.CloseKey());
  return theFirst;
}

bool KDHotKeyTable::Find(int32_t inCivilization, int32_t inGroup, const std::string& inName,
                         KDHotKeyCombination& outCombination) const {
  const KDHotKeyEntry* theEntry = GetEntry(inCivilization, inGroup, inName);
  // An unassigned entry counts as not found although it still has a combination; outCombination is
  // then left alone.
  if (theEntry == nullptr || theEntry->mAssigned == 0) return false;
  outCombination = theEntry->mCombination;
  return true;
}

// The pointer leads into the table's map. Adding entries keeps it valid, but Clear, Reset and
// CopyFrom do not.
const KDHotKeyEntry* KDHotKeyTable::GetEntry(int32_t inCivilization, int32_t inGroup, const std::string& inName) const {
  if (!InRange(inCivilization, inGroup)) return nullptr;
  const EntryMap& theMap = Map(inCivilization, inGroup);
  const auto theFound = theMap.find(inName);
  return theFound != theMap.end() ? &theFound->second : nullptr;
}

void KDHotKeyTable::SetEntry(int32_t inCivilization, int32_t inGroup, const std::string& inName,
                             const KDHotKeyCombination& inCombination) {
  if (!InRange(inCivilization, inGroup)) return;
  // Description and listing stay as they are. An entry created by the lookup has description 0 and
  // is listed.
  const auto Assign = [&](KDHotKeyEntry& ioEntry) {
    ioEntry.mCombination = inCombination;
    ioEntry.mAssigned = 1;
  };
  // Game commands are created where missing, so all twelve maps hold the same name afterwards.
  if (inGroup == kkdHotKeyGameCommands) {
    for (uint32_t c = 0; c < kkdHotKeyCivilizations; ++c) Assign(Map(static_cast<int32_t>(c), inGroup)[inName]);
    return;
  }
  // The other shared groups change only entries that exist. A civilization that lacks a name, such
  // as a technology it is not allowed, must not gain it through another's change.
  if (IsShared(inGroup)) {
    for (uint32_t c = 0; c < kkdHotKeyCivilizations; ++c) {
      EntryMap& theMap = Map(static_cast<int32_t>(c), inGroup);
      const auto theFound = theMap.find(inName);
      if (theFound != theMap.end()) Assign(theFound->second);
    }
    return;
  }
  Assign(Map(inCivilization, inGroup)[inName]);
}

// Writes to the one civilization given, even in a shared group. EnterResearchKeys needs this, as
// it decides for each civilization whether the technology is allowed.
void KDHotKeyTable::SetEntryDetails(int32_t inCivilization, int32_t inGroup, const std::string& inName,
                                    const KDHotKeyCombination& inCombination, int32_t inDescription,
                                    uint8_t inListed) {
  if (!InRange(inCivilization, inGroup)) return;
  KDHotKeyEntry& theEntry = Map(inCivilization, inGroup)[inName];
  theEntry.mCombination = inCombination;
  theEntry.mDescription = inDescription;
  theEntry.mAssigned = 1;
  theEntry.mListed = inListed;
}

void KDHotKeyTable::SetReservedDescription(const KDHotKeyCombination& inCombination, int32_t inDescription) {
  mReservedKeys[inCombination] = inDescription;
}

// A key reserved without modifiers is reserved with any of them: if plain 0x41 is fixed, shift
// with 0x41 is taken too. The reverse does not hold, as reserving shift with 0x41 leaves plain
// 0x41 free.
bool KDHotKeyTable::IsReserved(const KDHotKeyCombination& inCombination) const {
  return mReservedKeys.count(KDHotKeyCombination{0, 0, inCombination.mKey}) != 0 ||
         mReservedKeys.count(inCombination) != 0;
}

// Searches every civilization and group and stops at the first assigned match; outText is
// unchanged when there is none.
bool KDHotKeyTable::FindAssignedDescription(const KDHotKeyCombination& inCombination, std::string& outText) const {
  for (const auto& theCivilization : mEntries) {
    for (const EntryMap& theMap : theCivilization) {
      for (const auto& [theName, theEntry] : theMap) {
        if (theEntry.mAssigned != 0 && theEntry.mCombination.SameKey(inCombination)) {
          outText = KDGetDBText(theEntry.mDescription);
          return true;
        }
      }
    }
  }
  return false;
}

// In a shared group one command is counted once per civilization that has it, so a single game
// command can give 12.
uint32_t KDHotKeyTable::CountAssigned(int32_t inCivilization, int32_t inGroup, const KDHotKeyCombination& inCombination,
                                      std::string& outText) const {
  uint32_t theCount = 0;
  ForGroup(inCivilization, inGroup, [&](int32_t inC, int32_t inG) {
    for (const auto& [theName, theEntry] : Map(inC, inG)) {
      if (theEntry.mAssigned == 0 || !theEntry.mCombination.SameKey(inCombination)) continue;
      // The count is tested before it grows, so only the first match supplies the text; with no
      // match outText is untouched.
      if (theCount++ == 0) outText = KDGetDBText(theEntry.mDescription);
    }
  });
  return theCount;
}

// Matches entries whatever their present state, so it can assign as well as unassign. The result
// counts matches, including those that already had inValue.
uint32_t KDHotKeyTable::SetAssignedForCombination(const KDHotKeyCombination& inCombination, uint8_t inValue) {
  uint32_t theCount = 0;
  for (auto& theCivilization : mEntries) {
    for (EntryMap& theMap : theCivilization) {
      for (auto& [theName, theEntry] : theMap) {
        if (!theEntry.mCombination.SameKey(inCombination)) continue;
        theEntry.mAssigned = inValue;
        ++theCount;
      }
    }
  }
  return theCount;
}

// The same change as SetAssignedForCombination, limited to the maps ForGroup visits.
uint32_t KDHotKeyTable::SetAssignedInGroup(const KDHotKeyCombination& inCombination, int32_t inCivilization,
                                           int32_t inGroup, uint8_t inValue) {
  uint32_t theCount = 0;
  ForGroup(inCivilization, inGroup, [&](int32_t inC, int32_t inG) {
    for (auto& [theName, theEntry] : Map(inC, inG)) {
      if (!theEntry.mCombination.SameKey(inCombination)) continue;
      theEntry.mAssigned = inValue;
      ++theCount;
    }
  });
  return theCount;
}

// Looks at the given civilization's map alone, also for shared groups, and counts entries that are
// not listed.
bool KDHotKeyTable::HasUnassigned(int32_t inCivilization, int32_t inGroup) const {
  if (!InRange(inCivilization, inGroup)) return false;
  const EntryMap& theMap = Map(inCivilization, inGroup);
  return std::any_of(theMap.begin(), theMap.end(), [](const auto& inPair) { return inPair.second.mAssigned == 0; });
}

// Returns copies, so the list stays usable when the table changes afterwards.
KDHotKeyTable::Listed KDHotKeyTable::ListEntries(int32_t inCivilization, int32_t inGroup) const {
  Listed theList;
  if (!InRange(inCivilization, inGroup)) return theList;
  for (const auto& theEntry : Map(inCivilization, inGroup)) {
    if (theEntry.second.mListed != 0) theList.push_back(theEntry);
  }
  // Names without a default, such as research keys, get order 0.
  const auto OrderOf = [](const std::string& inName) {
    const auto theFound = sDefaultHotKeys.find(inName);
    return theFound != sDefaultHotKeys.end() ? theFound->second.mOrder : 0;
  };
  // Equal orders keep the map's name order because the sort is stable. With A (no default),
  // Global_B (order 5) and Global_C (order 2) the list is A, Global_C, Global_B.
  std::stable_sort(theList.begin(), theList.end(),
                   [&](const auto& inLeft, const auto& inRight) { return OrderOf(inLeft.first) < OrderOf(inRight.first); });
  return theList;
}

// inLine counts from 0 in the same order as BuildListLines, so a line on the screen leads back to
// its entry as long as the table has not changed in between.
bool KDHotKeyTable::GetListedName(int32_t inCivilization, int32_t inGroup, int32_t inLine, std::string& outName) const {
  const Listed theList = ListEntries(inCivilization, inGroup);
  if (inLine < 0 || static_cast<size_t>(inLine) >= theList.size()) return false;
  outName = theList[static_cast<size_t>(inLine)].first;
  return true;
}

void KDHotKeyTable::BuildListLines(int32_t inCivilization, int32_t inGroup, std::vector<std::string>& outLines) const {
  outLines.clear();
  for (const auto& [theName, theEntry] : ListEntries(inCivilization, inGroup)) {
    // Must start empty for each entry: GetKeyText leaves it alone for an unknown key, and the
    // previous line's key would show otherwise.
    std::string theKeyText;
    GetKeyText(theEntry.mCombination, theKeyText);
    // An unassigned entry still shows its old key, with a colour code in front of it.
    outLines.push_back(KDGetDBText(theEntry.mDescription) + "/ar" + (theEntry.mAssigned == 0 ? "/r255/g0/b0#" : "") +
                       theKeyText + "/fd");
  }
}

void KDHotKeyTable::GetKeyText(const KDHotKeyCombination& inCombination, std::string& ioText) {
  const std::string theKeyName = GEGetKeyName(inCombination.mKey);
  if (theKeyName.empty()) return;
  std::string theText = "(";
  const std::pair<uint32_t, uint32_t> kModifierStrings[] = {
      {kisModifierShift, 31528}, {kisModifierControl, 31529}, {kisModifierAlt, 31530}};
  // The order of the array fixes the order of the text: modifiers 5 give shift, then alt, then the
  // key, whatever was pressed first.
  for (const auto& [theBit, theString] : kModifierStrings) {
    if ((inCombination.mModifiers & theBit) != 0) theText += KDGetString(theString).ToUTF8() + "-";
  }
  ioText = theText + theKeyName + ")";
}

bool KDHotKeyTable::AddHotKeyToForm(int32_t inCivilization, int32_t inGroup, const std::string& inName, UIForm* inForm,
                                    const std::array<UIEvent*, 4>& inEvents, uint32_t inValue) const {
  KDHotKeyCombination theCombination;
  bool theFromUser = Find(inCivilization, inGroup, inName, theCombination);
  bool theBound = theFromUser;
  // Fixed keys have no entry in the user table, so they are taken from the defaults. The
  // IsReserved test keeps an assignable key that the player has unassigned from coming back
  // through its default.
  if (!theBound) {
    const auto theDefault = sDefaultHotKeys.find(inName);
    if (theDefault != sDefaultHotKeys.end() && IsReserved(theDefault->second.mCombination)) {
      theCombination = theDefault->second.mCombination;
      theBound = true;
    }
  }
  if (theBound && inForm != nullptr) {
    // The form takes each modifier as a key of its own, with kuiNoKey for one that is not part of
    // the combination.
    const auto Modifier = [&](uint32_t inBit, uint32_t inKey) {
      return (theCombination.mModifiers & inBit) != 0 ? inKey : kuiNoKey;
    };
    inForm->AddHotKey(theCombination.mKey, Modifier(kisModifierShift, kgeKeyShift),
                      Modifier(kisModifierControl, kgeKeyControl), Modifier(kisModifierAlt, kgeKeyAlt), inEvents[0],
                      inEvents[1], inEvents[2], inEvents[3], inValue, true);
  }
  // The form holds its own references: the caller's go either way.
  for (UIEvent* theEvent : inEvents) {
    if (theEvent != nullptr) theEvent->Dereference();
  }
  // True only when the user table supplied the key; a fixed key returns false even though it was
  // bound.
  return theFromUser;
}
