// Keyboard shortcuts: the defaults of database table 41 (fixed keys the
// player may not change and assignable ones), and the user table with one
// set of entries per civilization and command group, kept in the registry
// of the current user. The interface thread owns the table in use; the
// custom hot-key screen edits a copy. The default table is written once by
// the start-up loader and only read afterwards.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/URegistry.h"

class FSBasicFile;
class UIEvent;
class UIForm;

inline constexpr uint32_t kkdHotKeyCivilizations = 12;
inline constexpr uint32_t kkdHotKeyGroups = 18;
/// Groups whose changes reach every civilization.
inline constexpr uint32_t kkdHotKeyGameCommands = 0, kkdHotKeyUnitCommands = 1, kkdHotKeyVillagerBuild = 2,
                          kkdHotKeySpecialActions = 17;
/// Where the player's keys are kept, under the current user.
inline constexpr const char* kkdHotKeyRegistryKey = "Software\\Corvanta\\Orvane\\Hot Keys";

struct KDHotKeyCombination {
  int32_t mInputKind = 0;  ///< 0 except when taken from the keyboard's last key
  uint32_t mModifiers = 0; ///< bits 1 shift, 2 control, 4 alt
  uint32_t mKey = 0;       ///< engine key code 0..255
  auto operator<=>(const KDHotKeyCombination&) const = default;
  /// The same modifiers and key, whatever the input kind (conflicts).
  bool SameKey(const KDHotKeyCombination& inOther) const {
    return mModifiers == inOther.mModifiers && mKey == inOther.mKey;
  }
};

struct KDHotKeyEntry {
  KDHotKeyCombination mCombination;
  int32_t mDescription = 0;  ///< string of gDBResource
  uint8_t mAssigned = 1;     ///< 0: shown as unassigned
  uint8_t mListed = 1;       ///< shown on the custom hot-key screen
};

struct KDDefaultHotKey : KDHotKeyEntry {
  int32_t mGroup = 0;
  int32_t mOrder = 0;  ///< list order
};

/// The name of command group inGroup (0..17), or "" past the end.
const char* KDGetHotKeyGroupName(uint32_t inGroup);

/// Reads table 41 into the default table: a count (refused when the file
/// cannot hold that many records), then 136-byte records; a record with an
/// empty name or a negative key is skipped. The result of the file reads.
ESResult KDLoadDefaultHotKeys(FSBasicFile& inFile);
/// The default table, keyed "Global_<name>".
const std::map<std::string, KDDefaultHotKey>& KDGetDefaultHotKeys();
void KDClearDefaultHotKeys();
class KDHotKeyTable {
 public:
  using EntryMap = std::map<std::string, KDHotKeyEntry>;
  using Listed = std::vector<std::pair<std::string, KDHotKeyEntry>>;

  /// Enters the technologies' research keys (the template tree's, unless a
  /// test replaces it).
  static std::function<void(KDHotKeyTable&)> sResearchKeys;

  void Clear();
  void CopyFrom(const KDHotKeyTable& inOther);
  /// Assignable defaults into their group of every civilization; fixed ones
  /// reserve their combination.
  void FillFromDefaults();
  /// The start-up order: empty, research keys, defaults, then the registry.
  ESResult Reset();
  ESResult Load();
  /// Replaces the stored keys; the first failure (a write that failed loses
  /// keys and must not pass for success).
  ESResult Save();

  bool Find(int32_t inCivilization, int32_t inGroup, const std::string& inName, KDHotKeyCombination& outCombination) const;
  void SetEntry(int32_t inCivilization, int32_t inGroup, const std::string& inName,
                const KDHotKeyCombination& inCombination);
  void SetEntryDetails(int32_t inCivilization, int32_t inGroup, const std::string& inName,
                       const KDHotKeyCombination& inCombination, int32_t inDescription, uint8_t inListed);
  void SetReservedDescription(const KDHotKeyCombination& inCombination, int32_t inDescription);
  bool IsReserved(const KDHotKeyCombination& inCombination) const;
  bool FindAssignedDescription(const KDHotKeyCombination& inCombination, std::string& outText) const;
  uint32_t CountAssigned(int32_t inCivilization, int32_t inGroup, const KDHotKeyCombination& inCombination,
                         std::string& outText) const;
  uint32_t SetAssignedForCombination(const KDHotKeyCombination& inCombination, uint8_t inValue);
  uint32_t SetAssignedInGroup(const KDHotKeyCombination& inCombination, int32_t inCivilization, int32_t inGroup,
                              uint8_t inValue);
  bool HasUnassigned(int32_t inCivilization, int32_t inGroup) const;
  Listed ListEntries(int32_t inCivilization, int32_t inGroup) const;
  bool GetListedName(int32_t inCivilization, int32_t inGroup, int32_t inLine, std::string& outName) const;
  void BuildListLines(int32_t inCivilization, int32_t inGroup, std::vector<std::string>& outLines) const;
  /// The display text "(Shift-Ctrl-A)"; unchanged for a key the keyboard
  /// does not know.
  static void GetKeyText(const KDHotKeyCombination& inCombination, std::string& ioText);
  /// Binds a command key on inForm; the four events (one reference each, may
  /// be null) pass to the form when bound and are released otherwise.
  bool AddHotKeyToForm(int32_t inCivilization, int32_t inGroup, const std::string& inName, UIForm* inForm,
                       const std::array<UIEvent*, 4>& inEvents, uint32_t inValue) const;

  /// The entry (null when absent or out of range); tests and the screen.
  const KDHotKeyEntry* GetEntry(int32_t inCivilization, int32_t inGroup, const std::string& inName) const;
  const std::map<KDHotKeyCombination, int32_t>& GetReservedKeys() const { return mReservedKeys; }

 private:
  static bool InRange(int32_t inCivilization, int32_t inGroup);
  static bool IsShared(int32_t inGroup);
  EntryMap& Map(int32_t inCivilization, int32_t inGroup) { return mEntries[inCivilization][inGroup]; }
  const EntryMap& Map(int32_t inCivilization, int32_t inGroup) const { return mEntries[inCivilization][inGroup]; }
  /// Calls inVisit for the maps a group-limited count or change covers.
  template <class Visit>
  void ForGroup(int32_t inCivilization, int32_t inGroup, Visit&& inVisit) const;

  std::map<KDHotKeyCombination, int32_t> mReservedKeys;
  std::array<std::array<EntryMap, kkdHotKeyGroups>, kkdHotKeyCivilizations> mEntries;
  URegistry mRegistry;
};

/// The value name of an entry in the registry ("0_3_Global_Build").
std::string KDHotKeyValueName(int32_t inCivilization, int32_t inGroup, const std::string& inName);
