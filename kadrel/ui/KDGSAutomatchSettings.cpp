// The automatch settings table.
#include "kadrel/ui/KDGSAutomatchSettings.h"

#include "engine/ui/UIControl.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/random_map/KDRandomMap.h"

namespace {
constexpr uint32_t kNoMapString = 34338;
}  // namespace

// The numbers in a row are the welcome combo, lobby combo, waiting label, lobby label and first
// string. Entry i pairs string mFirstString + i with mValues[i], so the order of the values must
// match the order of the strings. In the kMiddleAgeCiv row, value 4 is entry 2 and shows string
// 34675. The map row has neither, as its entries come from the random-map types.
const std::array<KDGSSettingRow, 6>& KDGSAutomatchSettingRows() {
  static const std::array<KDGSSettingRow, 6> kRows = {{
      {KDGSSetting::kGameVariant, 21, 36, 6, 52, 34750, {0, 1, 3}},
      {KDGSSetting::kMiddleAgeCiv, 19, 38, 2, 53, 34673, {0, 3, 4, 5, 10}},
      {KDGSSetting::kWorldWarCiv, 20, 37, 4, 47, 34666, {0, 6, 7, 8, 9, 11}},
      {KDGSSetting::kPlayers, 25, 59, 14, 61, 34780, {0, 1}},
      {KDGSSetting::kMap, 22, 35, 8, 51, 0, {}},
      {KDGSSetting::kEpoch, 23, 34, 10, 45, 34679, {0, 1}},
  }};
  return kRows;
}

const KDGSSettingRow& KDGSSettingRowOf(KDGSSetting inSetting) {
  for (const KDGSSettingRow& theRow : KDGSAutomatchSettingRows()) {
    if (theRow.mSetting == inSetting) return theRow;
  }
  // A setting without a row falls back to the first one, the game variant's.
  return KDGSAutomatchSettingRows()[0];
}

// Searches the row for the value's position: for kWorldWarCiv, 8 is entry 3, while 5 is not in the
// row and gives entry 0.
int32_t KDGSSelectionOfValue(KDGSSetting inSetting, int32_t inValue) {
  const std::vector<int32_t>& theValues = KDGSSettingRowOf(inSetting).mValues;
  for (size_t i = 0; i < theValues.size(); ++i) {
    if (theValues[i] == inValue) return static_cast<int32_t>(i);
  }
  // A game variant of 2 is shown as the third entry.
  if (inSetting == KDGSSetting::kGameVariant && inValue == 2) return 2;
  return 0;
}

// Not an exact inverse of KDGSSelectionOfValue: a game variant of 2 shows as entry 2, but choosing
// entry 2 stores 3. The 0 for a bad selection is also the first entry's value in each row that has
// values.
int32_t KDGSValueOfSelection(KDGSSetting inSetting, int32_t inSelection) {
  const std::vector<int32_t>& theValues = KDGSSettingRowOf(inSetting).mValues;
  if (inSelection < 0 || static_cast<size_t>(inSelection) >= theValues.size()) return 0;
  return theValues[static_cast<size_t>(inSelection)];
}

uint32_t KDGSLabelString(KDGSSetting inSetting, int32_t inValue) {
  const KDGSSettingRow& theRow = KDGSSettingRowOf(inSetting);
  // Any epoch value other than 0 shows the second string, 34680.
  if (inSetting == KDGSSetting::kEpoch) return inValue == 0 ? theRow.mFirstString : theRow.mFirstString + 1;
  // The stored value itself is the offset, without a table lookup: 1 gives 34781.
  if (inSetting == KDGSSetting::kPlayers) return theRow.mFirstString + static_cast<uint32_t>(inValue);
  // The other settings have gaps in their values, so the offset is the entry, not the value:
  // kMiddleAgeCiv 10 is entry 4 and shows 34677.
  return theRow.mFirstString + static_cast<uint32_t>(KDGSSelectionOfValue(inSetting, inValue));
}

std::vector<KDGSMapEntry> KDGSMapEntries(uint32_t inTypeCount, const std::function<int32_t(uint32_t)>& inStringID,
                                         const std::function<std::string(uint32_t)>& inDisplayName) {
  std::vector<KDGSMapEntry> theEntries;
  for (uint32_t theType = 0; theType < inTypeCount; ++theType) {
    // Skipped types make entry numbers differ from type numbers. With string ids 5, 0 and 7, the
    // entries are types 0 and 2, so entry 1 means type 2. Use the two conversion functions below
    // instead of mixing the numbers.
    if (inStringID(theType) != 0) theEntries.push_back({theType, inDisplayName(theType)});
  }
  return theEntries;
}

std::vector<KDGSMapEntry> KDGSMapEntries() {
  return KDGSMapEntries(
      KDRandomMap::GetNumberOfTypes(), [](uint32_t inType) { return KDRandomMap::GetTypeStringID(inType); },
      [](uint32_t inType) { return KDRandomMap::GetTypeDisplayName(inType).ToUTF8(); });
}

int32_t KDGSMapSelectionOfType(const std::vector<KDGSMapEntry>& inEntries, int32_t inType) {
  for (size_t i = 0; i < inEntries.size(); ++i) {
    if (static_cast<int32_t>(inEntries[i].mType) == inType) return static_cast<int32_t>(i);
  }
  // A stored -1 therefore selects the first map in the combo, whereas KDGSMapLabel shows the
  // no-map string for it.
  return 0;
}

int32_t KDGSMapTypeOfSelection(const std::vector<KDGSMapEntry>& inEntries, int32_t inSelection) {
  if (inSelection < 0 || static_cast<size_t>(inSelection) >= inEntries.size()) return -1;
  return static_cast<int32_t>(inEntries[static_cast<size_t>(inSelection)].mType);
}

std::string KDGSMapLabel(int32_t inType) {
  // The sign is tested before the cast, so only a valid index reaches GetTypeDisplayName.
  if (inType < 0 || static_cast<uint32_t>(inType) >= KDRandomMap::GetNumberOfTypes()) {
    return KDGetString(kNoMapString).ToUTF8();
  }
  return KDRandomMap::GetTypeDisplayName(static_cast<uint32_t>(inType)).ToUTF8();
}

void KDGSFillSettingCombo(UIListBoxBase& ioCombo, KDGSSetting inSetting, int32_t inValue) {
  // Old lines go first, so a combo can be filled again without doubling its entries.
  ioCombo.DeleteAllEntries();
  if (inSetting == KDGSSetting::kMap) {
    // The lines and the selection come from the same entry list, so the selected index fits what
    // the combo shows.
    const std::vector<KDGSMapEntry> theEntries = KDGSMapEntries();
    for (const KDGSMapEntry& theEntry : theEntries) ioCombo.AppendLine(theEntry.mName);
    ioCombo.SetCurrentSelection(KDGSMapSelectionOfType(theEntries, inValue));
    return;
  }
  const KDGSSettingRow& theRow = KDGSSettingRowOf(inSetting);
  // The number of values sets the number of lines; a value added to a row needs a string at the
  // matching id.
  for (size_t i = 0; i < theRow.mValues.size(); ++i) {
    ioCombo.AppendLine(KDGetString(theRow.mFirstString + static_cast<uint32_t>(i)).ToUTF8());
  }
  ioCombo.SetCurrentSelection(KDGSSelectionOfValue(inSetting, inValue));
}

// Returns a reference into the preference data, so assigning to the result changes the preference
// in place. Nothing here writes the preferences out.
int32_t& KDGSStoredSetting(KDGSSetting inSetting) {
  KDPreferenceData& theData = gPreferences.GetData();
  switch (inSetting) {
    case KDGSSetting::kGameVariant: return theData.mAutomatchGameVariant;
    case KDGSSetting::kMiddleAgeCiv: return theData.mAutomatchMiddleAgeCiv;
    case KDGSSetting::kWorldWarCiv: return theData.mAutomatchWorldWarCiv;
    case KDGSSetting::kPlayers: return theData.mAutomatchNumberOfPlayers;
    case KDGSSetting::kMap: return theData.mAutomatchMapPref;
    case KDGSSetting::kEpoch: return theData.mAutomatchEpochPref;
  }
  // Reached only for a value outside the enum; the fallback is the same as in KDGSSettingRowOf.
  return theData.mAutomatchGameVariant;
}
