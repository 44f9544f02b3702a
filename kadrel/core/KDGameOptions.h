// The settings of one game: sixteen player slots, the map, epochs, variant,
// limits, victory and difficulty settings, game speed, rule flags and texts.
// Held by the game state (the game being played), the world (the multiplayer
// set-up) and the stored preferences (the defaults for new games); each
// holder's object carries its own read/write lock.
#pragma once

#include <array>
#include <cstdint>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"
#include "kadrel/core/KDPlayerSlotOptions.h"

class FSBasicFile;
class TSReadWriteLock;
class URandomIntegers;

/// The game kind of a recorded game's playback: the map name is the
/// recording's file name in "Saved Games\\".
inline constexpr int32_t kkdgoRecordedGame = 5;

class KDGameOptions {
 public:
  static constexpr uint32_t kkdgoNumberOfSlots = 16;
  using PlayerSlots = std::array<KDPlayerSlotOptions, kkdgoNumberOfSlots>;

  /// Epoch bounds kept by the epoch setters; starting epoch 10 clears the
  /// civilizations.
  static constexpr int32_t kkdgoFirstEpoch = 5;
  static constexpr int32_t kkdgoLastStartingEpoch = 10;
  static constexpr int32_t kkdgoLastEndingEpoch = 9;
  /// A unit limit that every copy keeps, whatever the world-table bound.
  static constexpr uint32_t kkdgoUnlimitedUnits = 80000;

  KDGameOptions();
  KDGameOptions(const KDGameOptions& inOther);
  ~KDGameOptions();
  /// Validating copy; the lock stays this object's own.
  KDGameOptions& operator=(const KDGameOptions& inOther) {
    if (this != &inOther) Copy(inOther);
    return *this;
  }

  /// Copies another options object, replacing out-of-range values; used for
  /// every transfer between the three option holders.
  void Copy(const KDGameOptions& inOther);
  /// Prepares the options for a new game from the stored preferences.
  void ResetToDefaults();
  /// Clamps to 5..10; with inRepickCivilizations every slot's civilization is
  /// chosen for the epoch (10 clears them all).
  void SetStartingEpoch(int32_t inEpoch, bool inRepickCivilizations);
  /// Clamps to 5..9, and never before the starting epoch unless that is 10.
  void SetEndingEpoch(int32_t inEpoch);
  /// Stores the name, and its index when it names a random-map type.
  void SetMapType(const UWideString& inName);
  /// Side of the square map in tiles for mMapSize (0 for an unknown size).
  void GetMapDimensions(int32_t& outWidth, int32_t& outHeight) const;
  /// mText1 when it is set and marked valid.
  bool GetText1(UWideString& outText) const;

  /// Gives a team to every taking-part slot whose team is random (5).
  static void BalanceTeams(PlayerSlots& ioSlots, URandomIntegers& ioRandom);

  /// Saved-game and set-up stream (current form 2.25). Save stops at the
  /// first failed write. Restore reads the form of the given version; on a
  /// failed read it returns that result and leaves the object unchanged.
  ESResult Save(FSBasicFile& inFile) const;
  ESResult Restore(int32_t inMajor, int32_t inMinor, FSBasicFile& inFile);

  /// Users of the object take it: set-up messages write under it, the UI,
  /// communications and simulation threads read under it. The class's own
  /// operations do not lock. Null only when creation failed.
  TSReadWriteLock* GetLock() const { return mLock; }

  /// Field by field equality of everything but the lock (for tests and
  /// change detection).
  bool HasSameValues(const KDGameOptions& inOther) const;

  PlayerSlots mPlayerSlots;
  UWideString mText1;          ///< streamed
  UWideString mText2;          ///< streamed
  UWideString mText3;          ///< copied, not streamed
  UWideString mMapType;        ///< registry "Map Type"
  UWideString mText4;          ///< streamed
  UWideString mProtectedText;  ///< streamed enciphered
  TSReadWriteLock* mLock = nullptr;
  int32_t mGameSpeed = 1;           ///< 0..3
  int32_t mGameKind = 0;            ///< 0..5; 0 is a random-map game, kkdgoRecordedGame a playback
  int32_t mMapSize = 1;             ///< 0..4
  int32_t mStartingEpoch = 14;      ///< the setter keeps 5..10
  int32_t mEndingEpoch = 13;        ///< the setter keeps 5..9
  int32_t mExtraSetting = 4;        ///< copied, not streamed
  int32_t mGameVariant = 0;         ///< game-variant table index
  int32_t mStartingResources = 0;   ///< starting-resources table index
  int32_t mGameUnitLimit = 50;
  int32_t mWondersForVictory = 1;
  int32_t mDifficultyLevel = 0;     ///< 0..2
  int32_t mDifficultySlider = 0;    ///< 1..10, 0 for none
  int32_t mText1Valid = 0;
  int32_t mRandomMapTypeIndex = 0;  ///< index of mMapType among the random-map types
  uint8_t mVictoryChangeAllowed = 1;
  uint8_t mLockTeams = 0;
  uint8_t mLockSpeed = 0;
  uint8_t mRevealMap = 0;
  uint8_t mCheatCodes = 0;
  uint8_t mRecordGame = 0;
  uint8_t mAllowCustomCivs = 0;
  /// The host's choice that the game's results be reported; carried into the
  /// world's end-of-game block, neither copied nor streamed.
  uint8_t mReportResults = 0;
  uint8_t mFlagA = 1;  ///< neither copied nor streamed
  uint8_t mFlagB = 0;
  uint8_t mFlagC = 0;
  uint8_t mFlagD = 0;
  uint8_t mFlagE = 0;  ///< Copy clears it
  uint8_t mFlagF = 0;
  uint8_t mFlagG = 0;
  uint8_t mFlagH = 0;  ///< streamed from 2.24 on

 private:
  void CreateLock();
};

/// Option ids of the set-up message that changes one field of the
/// multiplayer set-up options.
enum KDMGameOptionsID : int32_t {
  kkdgoGameKind = 0,
  kkdgoMapSize = 1,
  kkdgoMapType = 2,
  kkdgoStartingResources = 3,
  kkdgoStartingEpoch = 4,
  kkdgoEndingEpoch = 5,
  kkdgoGameUnitLimit = 6,
  kkdgoWondersForVictory = 7,
  kkdgoGameVariant = 8,
  kkdgoDifficultyLevel = 9,
  kkdgoGameSpeed = 10,
  kkdgoRecordGame = 11,
  kkdgoAllowCustomCivs = 12,
  kkdgoRevealMap = 13,
  kkdgoLockTeams = 14,
  kkdgoLockSpeed = 15,
  kkdgoCheatCodes = 16,
  kkdgoVictoryChangeAllowed = 17,
  kkdgoDifficultySlider = 19,
  kkdgoFlagD = 20,
  kkdgoClearFlagE = 21,
};
