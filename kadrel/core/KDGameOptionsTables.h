// The game-database values that game options are validated against: the
// sizes of the starting-resource and game-variant tables, the world-table
// bounds and the civilization chosen for an epoch. The options read them
// through this face so that the rules can be exercised on small tables.
#pragma once

#include <cstdint>

class KDGameOptionsTables {
 public:
  /// World-table entries whose integer words bound option values.
  static constexpr uint32_t kkdwtUnitLimitEntry = 26;         ///< word 5 default, word 6 maximum
  static constexpr uint32_t kkdwtNewGameUnitLimitEntry = 27;  ///< word 5
  static constexpr uint32_t kkdwtWondersEntry = 77;           ///< word 5 maximum
  /// Zero-based indexes of a world record's sixth and seventh 32-bit words.
  static constexpr uint32_t kkdwtSixthWord = 5;
  static constexpr uint32_t kkdwtSeventhWord = 6;

  virtual ~KDGameOptionsTables() = default;

  virtual uint32_t GetNumberOfStartingResources() const = 0;
  virtual uint32_t GetNumberOfGameVariants() const = 0;
  /// True when the game-variant table holds a record at inIndex.
  virtual bool HasGameVariant(uint32_t inIndex) const = 0;
  /// Word inWord (0..7) of world-table entry inEntry; 0 when the table does
  /// not reach that entry.
  virtual uint32_t GetWorldTableWord(uint32_t inEntry, uint32_t inWord) const = 0;
  /// The civilization a slot holding inCivilization gets for inEpoch: itself
  /// when it is not 0 and its range holds the epoch, else the first that
  /// qualifies, else the number of civilizations.
  virtual int32_t ChooseCivilizationForEpoch(int32_t inCivilization, int32_t inEpoch) const = 0;

  /// The tables in use: the game database's, unless others were installed.
  static const KDGameOptionsTables& Get();
  /// Installs other tables (null restores the game database's).
  static void Install(const KDGameOptionsTables* inTables);
};
