// The six automatch settings as the online forms show and edit them: one
// table of combo entries (string ids), stored values and the controls of the
// welcome form (49), the chat lobby's automatch tab (50) and the waiting
// form (71). Interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class UIListBoxBase;

enum class KDGSSetting : uint8_t { kGameVariant, kMiddleAgeCiv, kWorldWarCiv, kPlayers, kMap, kEpoch };

struct KDGSSettingRow {
  KDGSSetting mSetting;
  uint32_t mWelcomeCombo, mLobbyCombo, mWaitingLabel, mLobbyLabel;
  uint32_t mFirstString;        ///< entry i shows string mFirstString + i (not the map)
  std::vector<int32_t> mValues;  ///< value stored for entry i (not the map)
};

/// The six rows, in the order an automatch start stores them.
const std::array<KDGSSettingRow, 6>& KDGSAutomatchSettingRows();
const KDGSSettingRow& KDGSSettingRowOf(KDGSSetting inSetting);

/// The entry that shows stored value inValue: the entry of that value (a
/// game variant of 2 shows the third entry), else entry 0. Not the map.
int32_t KDGSSelectionOfValue(KDGSSetting inSetting, int32_t inValue);
/// The value stored for entry inSelection (0 when out of range). Not the map.
int32_t KDGSValueOfSelection(KDGSSetting inSetting, int32_t inSelection);
/// The string a label shows for stored value inValue. Not the map.
uint32_t KDGSLabelString(KDGSSetting inSetting, int32_t inValue);

/// One entry of the map combo: the random-map type it stands for.
struct KDGSMapEntry {
  uint32_t mType;
  std::string mName;
};
/// The map combo's entries: in type order, each type whose display-name
/// string id is not 0.
std::vector<KDGSMapEntry> KDGSMapEntries(uint32_t inTypeCount, const std::function<int32_t(uint32_t)>& inStringID,
                                         const std::function<std::string(uint32_t)>& inDisplayName);
/// The same over the loaded random-map types.
std::vector<KDGSMapEntry> KDGSMapEntries();
/// The entry of type inType, else entry 0.
int32_t KDGSMapSelectionOfType(const std::vector<KDGSMapEntry>& inEntries, int32_t inType);
/// The type of entry inSelection, or -1 when there is none.
int32_t KDGSMapTypeOfSelection(const std::vector<KDGSMapEntry>& inEntries, int32_t inSelection);
/// The map label's text: the type's display name, or string 34338 when the
/// stored index is no type.
std::string KDGSMapLabel(int32_t inType);

/// Fills inCombo with inSetting's entries and selects the one of inValue.
void KDGSFillSettingCombo(UIListBoxBase& ioCombo, KDGSSetting inSetting, int32_t inValue);
/// The preference that stores inSetting (until the online object keeps its own copy).
int32_t& KDGSStoredSetting(KDGSSetting inSetting);
