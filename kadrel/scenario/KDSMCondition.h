// A scenario condition: one yes/no test of the game state that triggers
// combine; the comparison of two player values and the player values by
// code that conditions and effect texts read.
#pragma once

#include <cstdint>
#include <map>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

class FSBasicFile;
class KDScenarioManager;

/// Condition types.
enum KDSMConditionType : int32_t {
  kkdsmcAlwaysTrue = 0,
  kkdsmcObject = 1,
  kkdsmcPlayerResource = 2,
  kkdsmcPlayerResearch = 3,
  kkdsmcPlayerDefeated = 4,
  kkdsmcTriggerAttribute = 5,
  kkdsmcDiplomacy = 6,
  kkdsmcGame = 7,
  kkdsmcGameCounter = 8,
  kkdsmcChatMessage = 9,
  kkdsmcCameraPathPlaying = 10,
  kkdsmcDialogShown = 11,
};

class KDSMCondition {
 public:
  /// Values of mEpochOrTech below this name an epoch, the rest a technology.
  static constexpr int32_t kEpochLimit = 14;

  KDSMCondition() = default;
  virtual ~KDSMCondition() = default;

  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  virtual void RemapObjectIndices(const std::map<int32_t, int32_t>& inMap);
  virtual void MoveObjectIndex(int32_t inA, int32_t inB);
  virtual void RemapTriggerIndices(const std::map<int32_t, int32_t>& inMap);
  virtual void MoveTriggerIndex(int32_t inA, int32_t inB);
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;

  void CopyFrom(const KDSMCondition& inOther) { *this = inOther; }
  /// Evaluates the condition now against the manager's game.
  bool Test(KDScenarioManager& ioManager) const;
  bool RefersToTrigger(int32_t inTrigger) const { return mType == kkdsmcTriggerAttribute && mTrigger == inTrigger; }

  // Saved
  UWideString mName;
  UWideString mDescription;
  UWideString mText;  ///< chat text (type 9)
  int32_t mType = kkdsmcPlayerResource;
  int32_t mComparison = 2;
  int32_t mDifficultyBand = 1;
  int32_t mStance = 0;
  int32_t mValueCode = 2;
  int32_t mOtherValueCode = 2;
  int32_t mEpochOrTech = 0;
  int32_t mThreshold = 0;
  int32_t mObject = 0;
  int32_t mPlayers = 7;
  int32_t mOtherPlayers = 8;
  uint32_t mTimeFrom = 0;  ///< s
  uint32_t mTimeTo = 0;    ///< s
  uint32_t mHour = 0;
  int32_t mTrigger = 0;
  int32_t mNumber = 0;
  uint8_t mTestActive = 0;
  uint8_t mTestFired = 0;
  uint8_t mTestDifficulty = 0;
  uint8_t mTestTime = 0;
  uint8_t mTestHour = 0;
  uint8_t mCompareOthers = 0;

 private:
  bool TestPlayers(KDScenarioManager& ioManager) const;
  bool TestPlayer(KDScenarioManager& ioManager, uint32_t inPlayer) const;
  bool TestAgainstOthers(KDScenarioManager& ioManager, uint32_t inPlayer) const;
  bool TestResearch(uint32_t inPlayer) const;
  bool TestGame(const KDScenarioManager& inManager) const;
  bool TestCounter(const KDScenarioManager& inManager) const;
  bool TestChat(KDScenarioManager& ioManager) const;
};

/// X against Y by comparison operator 0..4 (<, <=, ==, >=, >), both taken
/// as unsigned 32-bit numbers; any other operator is false.
bool KDSMCompareValues(int32_t inX, int32_t inOperator, int32_t inY);
/// A player's value by code; 0 for an empty slot or an unknown code. Code 0
/// draws a code 2..6 from the synchronized generator at every call.
int32_t KDGetPlayerValue(int32_t inPlayer, int32_t inCode);
/// The label the editor shows for a value code.
UWideString KDGetPlayerValueLabel(int32_t inCode);
/// A scenario index after a list was renumbered: the map's value, 0 when it
/// has none.
int32_t KDSMRemapIndex(int32_t inIndex, const std::map<int32_t, int32_t>& inMap);
/// A scenario index after entries inA and inB changed places (inB >= 0), or
/// entry inA was deleted (inB = -1).
int32_t KDSMMoveIndex(int32_t inIndex, int32_t inA, int32_t inB);
