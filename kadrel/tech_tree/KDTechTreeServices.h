// What the technology code reads of the world, the game variant and the
// civilization table, and what it asks of the user interface, in one place:
// the world and interface components own these values; until they carry
// them, the tree reads them here.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/u/UWideString.h"
#include "kadrel/database/KDCivilizationTables.h"

class KDPlayer;

/// The game variant's technology factors (1.0 when the variant has none).
struct KDTechCostRules {
  float mEpochFactor = 1.0f;        ///< every epoch-choice technology
  float mFirstEpochFactor = 1.0f;   ///< in the start epoch
  float mSecondEpochFactor = 1.0f;  ///< one epoch after it
  std::array<float, 7> mGrantFactors{1, 1, 1, 1, 1, 1, 1};  ///< one-time technologies, by resource
  int32_t mUnitCostSet = -1;        ///< unit set whose unit technologies cost more; -1 none
  float mUnitSetCostFactor = 1.0f;
  int32_t mGrantValue = 1;          ///< charges of one grant of a one-time technology
};
inline KDTechCostRules gTechCostRules;

/// Null, or a lookup that stands in for the civilization table (tests);
/// answers null for a civilization without an entry.
inline const KDCivilizationEntry* (*gCivilizationEntryLookup)(int32_t inCivilization) = nullptr;
/// The civilization's entry: the stand-in's when one is installed, else the
/// civilization table's record of that number; null without one.
const KDCivilizationEntry* KDGetCivilizationTableEntry(int32_t inCivilization);

/// Requests to the user-interface thread. Each is posted, never run on the
/// simulation thread.
class KDTechInterfacePosts {
 public:
  virtual ~KDTechInterfacePosts() = default;
  virtual void PostShowCivilizationName() {}
  virtual void PostRefreshTechButtons() {}
  virtual void PostRefreshGameStatus() {}
  virtual void PostForwardPreload(int32_t /*inTechnologyID*/) {}
  /// The game screen drops pointer modes 6 and 11 (which aim with a class
  /// that a conversion just replaced) when it handles this message.
  virtual void PostLeaveReplacedClassPointerMode() {}
  /// A coloured game message: a first and a second text, shown inDuration ms.
  virtual void PostGameMessage(float /*inRed*/, float /*inGreen*/, float /*inBlue*/, const UWideString& /*inText*/,
                               const UWideString& /*inExtraText*/, uint32_t /*inDuration*/, int32_t /*inMode*/,
                               uint32_t /*inValue*/) {}
  /// The diplomacy screen shows the stances and outcomes again.
  virtual void PostRefreshDiplomacy() {}
  virtual void PostRefreshGameStatusLocked() {}
};
/// Null while nothing shows (tests, dedicated runs).
inline KDTechInterfacePosts* gTechInterfacePosts = nullptr;

// The world's flags and players as the technology code sees them.
bool KDTechWorldIsLoading();
bool KDTechWorldInGame();
bool KDTechIsLocalPlayer(const KDPlayer* inPlayer);
/// The world's player of that number, or null.
KDPlayer* KDTechWorldPlayer(uint32_t inNumber);
