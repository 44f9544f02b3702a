// Technology events: numbered lists of effects from the game database, and
// running or reversing one effect for a player.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/es/ESResult.h"

class FSBasicFile;
class KDPlayer;
class KDUnit;
class KDUnitClass;

inline constexpr int32_t kkdEventCount = 1500;
inline constexpr uint32_t kkdEffectCount = 2000;
inline constexpr uint32_t kkdEffectRecordSize = 88;
/// An event lists far fewer effects than the effect table holds.
inline constexpr uint32_t kkdMaxEffectsPerEvent = kkdEffectCount;

/// Effect results.
inline constexpr int32_t kkdeDone = 0;
inline constexpr int32_t kkdeNotApplicable = 3;
inline constexpr int32_t kkdeNotRun = 9;

class KDEvent {
 public:
  KDEvent() = default;
  virtual ~KDEvent() = default;
  KDEvent(const KDEvent&) = delete;
  KDEvent& operator=(const KDEvent&) = delete;

  std::unique_ptr<int32_t[]> mEffectIDs;  ///< null when the event has none
  uint32_t mEffectCount = 0;
  int32_t mValue = 0;  ///< kept from the file
};

/// One 88-byte effect record; the file layout is the record's.
struct KDEventEffect {
  int32_t mKept0 = -1;
  int32_t mKept4 = -1;
  float mSetValue = 0.0f;
  float mAddValue = 0.0f;
  float mScaleValue = 0.0f;
  int32_t mUnitClassID = 0;
  int32_t mSecondUnitClassID = 0;
  int32_t mUnitSetIndex = 0;
  int32_t mType = -1;
  int32_t mParameter = -1;
  int32_t mTechnologyID = -1;
  int32_t mAttribute = 58;
  int32_t mSoundObject = -1;
  int32_t mButtonObject = -1;
  int32_t mAreaEffect = -1;
  int32_t mCapabilityIndex = 0;
  int32_t mKept64 = -1;
  uint8_t mRunWhileLoading = 0;
  uint8_t mPadding69[3] = {0, 0, 0};
  int32_t mIntegerValue = -1;
  int32_t mKept76 = -1;
  int32_t mZoneTemplate = -1;
  uint8_t mKept84[3] = {0, 0, 0};
  uint8_t mPadding87 = 0;

  /// Decodes one record from its 88 little-endian bytes.
  void Decode(const uint8_t* inBytes);
  void Encode(uint8_t* outBytes) const;
};

extern std::array<KDEvent, kkdEventCount> gTechnologyEvents;
extern std::array<KDEventEffect, kkdEffectCount> gEventEffects;

/// Reads the effects file (2000 records, no header) and the events file
/// (1500 events). A short file leaves the rest at its defaults; the result
/// is the first failure met, so a broken record is never masked by a later
/// read that succeeds.
ESResult KDLoadEventTables(FSBasicFile& inEvents, FSBasicFile& inEffects);
/// Empties every event and resets every effect to its defaults.
void KDReleaseEventTables();

int32_t KDRunEvent(int32_t inEvent, uint32_t inPlayerNumber, int32_t inTechnologyID, KDPlayer* inPlayer, KDUnit* inUnit);
/// Undoes event inEvent: each of its effects reversed, in list order.
int32_t KDReverseEvent(int32_t inEvent, uint32_t inPlayerNumber, int32_t inTechnologyID, KDPlayer* inPlayer,
                       KDUnit* inUnit);
int32_t KDExecuteEventEffect(uint32_t inEffect, uint32_t inPlayerNumber, int32_t inTechnologyID, KDPlayer* inPlayer,
                             KDUnit* inUnit, KDUnitClass* inUnitClass, bool inUnitOnly);
int32_t KDReverseEventEffect(uint32_t inEffect, uint32_t inPlayerNumber, int32_t inTechnologyID, KDPlayer* inPlayer,
                             KDUnit* inUnit, KDUnitClass* inUnitClass);

/// Type 19 on a record: converts units of one class into another for the
/// player (also used by unit upgrades, which build the record themselves).
int32_t KDRunConversionEffect(const KDEventEffect& inEffect, uint32_t inPlayerNumber, int32_t inTechnologyID,
                              KDUnit* inUnit);
