// The list of random-map types a player can choose before a game: one entry
// per installed random-map script, followed by the two built-in entries
// "Random" and "Tourney" that stand for a type drawn when a game opens.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/u/UWideString.h"

class KDRandomMap {
 public:
  struct MapTypes {
    UWideString mName;           ///< script file name without ".rmv"; or a built-in name
    UWideString mDisplayName;    ///< text shown for the type
    UWideString mGeneratorName;  ///< generator module that builds it (empty for built-ins)
    UWideString mHelpText;
    int32_t mStringID = 0;       ///< string-table id of the display name, 0 when none
  };

  /// Result of FindType when no entry has the name.
  static constexpr int32_t kkdrmTypeNotFound = 3;

  /// String ids of the built-in entries' display names and help texts.
  static constexpr int32_t kkdrmRandomNameID = 27007;
  static constexpr int32_t kkdrmRandomHelpID = 26914;
  static constexpr int32_t kkdrmTourneyNameID = 27019;
  static constexpr int32_t kkdrmTourneyHelpID = 26915;

  /// Empties the list and fills it again: the installed scripts' types (read
  /// by the random-map generation code once generator modules exist), then
  /// "Random" and "Tourney". Always 0.
  static int32_t LoadTypes(const UWideString& inPlugInFolder);
  /// Empties the list (shutdown).
  static void ClearTypes();

  static uint32_t GetNumberOfTypes();
  /// The index must be below GetNumberOfTypes(); a bad index is verified and
  /// gives an empty text (or 0).
  static UWideString GetTypeName(uint32_t inIndex);
  static UWideString GetTypeDisplayName(uint32_t inIndex);
  static UWideString GetTypeHelpText(uint32_t inIndex);
  static int32_t GetTypeStringID(uint32_t inIndex);

  /// 0 and the index of the first entry whose name equals inName exactly, or
  /// kkdrmTypeNotFound (outIndex untouched).
  static int32_t FindType(const UWideString& inName, uint32_t& outIndex);
  /// The display name of the first entry named inName, or inName itself.
  static UWideString GetDisplayNameForType(const UWideString& inName);

  /// Appends the two built-in entries. Their display names and help texts
  /// are the string-table texts when a string look-up has been installed
  /// (SetStringLookup), else their names.
  static void AppendBuiltInTypes();

  /// The string table that gives display names and help texts. Start-up
  /// installs it once the string tables are open; null means none.
  using StringLookup = UWideString (*)(int32_t inStringID);
  static void SetStringLookup(StringLookup inLookup);

  /// The list itself, in the order entries were added. Filled at start-up,
  /// read-only afterwards.
  static std::vector<MapTypes> sRandomMapGenerators;

  /// The plug-in folder LoadTypes was given, kept for the generator driver.
  static UWideString sPlugInFolder;

  /// The fixed lists of script types the built-in entries draw from when a
  /// new game is set up.
  static const std::vector<UWideString>& GetRandomTypeNames();
  static const std::vector<UWideString>& GetTourneyTypeNames();

 private:
  static StringLookup sStringLookup;
};
