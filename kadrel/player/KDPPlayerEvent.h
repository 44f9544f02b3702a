// A player's notices: point events at map places (attacks, powers, scenario
// markers) and message events (texts), with lifetimes that count down with
// the game clock, merging of repeats, notification sounds, minimap pings and
// the tile they may show to the player. Simulation state: updated each tick,
// saved, checksummed and dumped.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

class FSBasicFile;
class KDPlayer;

/// Version steps of the event record.
inline constexpr uint32_t kkdsvEventMiniMapMinor = 1;       ///< mMiniMapEffect, from 2.1
inline constexpr uint32_t kkdsvEventNotificationMinor = 21; ///< mNotificationTime, from 2.21

struct KDEventTile {
  int32_t mX = -10000;
  int32_t mY = -10000;
  bool operator==(const KDEventTile&) const = default;
};

class KDPPlayerEvent {
 public:
  static constexpr float kForever = 3.40282347e+38f;

  /// The lifetime a new event of the type gets (ms).
  static float GetLifeTime(int32_t inType);

  virtual ~KDPPlayerEvent() = default;
  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  virtual void RelinkAfterLoad(KDPlayer* inPlayer, uint32_t inMajor, uint32_t inMinor);
  virtual ESResult Persist(FSBasicFile& outFile) const;

  void Reset() { *this = KDPPlayerEvent(); }
  void Set(KDEventTile inTile1, KDEventTile inTile2, int32_t inType, float inLifeTime, float inNotificationTime,
           const UWideString* inText, int32_t inSource, uint8_t inValue);
  void Activate(KDPlayer* inPlayer);
  void PlaceMarker(KDPlayer* inPlayer);
  void RemoveMarker(KDPlayer* inPlayer);
  /// After loading: a marker saved holding its viewer holds it again.
  void RelinkMarker(KDPlayer* inPlayer);
  void Start(KDPlayer* inPlayer);
  void Stop(KDPlayer* inPlayer);
  void Update(KDPlayer* inPlayer, float inElapsed);
  bool HasTimeLeft() const { return mLifeTime > 0 || mNotificationTime > 0; }
  bool ShowsTile() const { return mType == 1 || mType == 20; }

  // Saved, checksummed (types 1 and 20), dumped
  KDEventTile mTile1;
  KDEventTile mTile2;
  UWideString mText;
  int32_t mMiniMapEffect = -1;
  int32_t mType = 0;
  float mLifeTime = 0;          ///< ms left before it may be removed
  float mNotificationTime = 0;  ///< ms left before the ping stops
  int32_t mSource = 0;
  uint8_t mReferenced = 0;      ///< holds one viewer on mTile2 for its player
  uint8_t mValue = 0;           ///< kept, not read
  uint8_t mStopped = 0;
};

class KDPPlayerEventList {
 public:
  static constexpr uint32_t kSoundSlots = 14;
  static constexpr int32_t kAttackSoundCooldown = 5000;  ///< ms between type-1 sounds
  static constexpr uint32_t kKeptMessages = 5;

  /// The sound object id of a notice kind (0..17) for a civilization; civilizations
  /// outside 3..11 hear the first row.
  static int32_t GetCivilizationSound(int32_t inCivilization, int32_t inKind);

  KDPPlayerEventList() = default;
  KDPPlayerEventList(const KDPPlayerEventList&) = delete;
  KDPPlayerEventList& operator=(const KDPPlayerEventList&) = delete;
  virtual ~KDPPlayerEventList() = default;

  void AddEvent(int32_t inType, KDPlayer* inPlayer, const UWideString& inText, int32_t inSource, bool inForce,
                uint8_t inValue);
  void AddPointEvent(KDEventTile inTile1, KDEventTile inTile2, int32_t inType, KDPlayer* inPlayer,
                     const UWideString& inText, bool inForce, uint8_t inValue);
  /// AddEvent with the text of string inStringID of the main table (none
  /// for -1).
  void AddEventByStringID(int32_t inType, KDPlayer* inPlayer, int32_t inStringID, int32_t inSource, bool inForce,
                          uint8_t inValue);
  /// AddPointEvent at one tile (the second is off the map) with the text of
  /// string inStringID.
  void AddEventAtPointByStringID(KDEventTile inTile, int32_t inType, KDPlayer* inPlayer, int32_t inStringID,
                                 bool inForce, uint8_t inValue);
  void Update(KDPlayer* inPlayer, float inElapsed);
  KDPPlayerEvent* GetNextEventToShow();
  void RemoveFirstEventOfType(int32_t inType, KDPlayer* inPlayer);
  /// Every event removed; a null player removes no markers.
  void Clear(KDPlayer* inPlayer);
  void PlaceAllMarkers(KDPlayer* inPlayer);
  void RemoveAllMarkers(KDPlayer* inPlayer);
  void LoadSounds(const KDPlayer* inPlayer);
  void ReleaseSounds() { mSounds.fill(-1); }

  uint32_t GetChecksum() const;
  void DumpOOSInformation(std::string& ioText) const;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  void RelinkAfterLoad(KDPlayer* inPlayer, uint32_t inMajor, uint32_t inMinor);
  ESResult Persist(FSBasicFile& outFile) const;

  const std::deque<std::unique_ptr<KDPPlayerEvent>>& GetPointEvents() const { return mPointEvents; }
  const std::deque<std::unique_ptr<KDPPlayerEvent>>& GetMessageEvents() const { return mMessageEvents; }
  int32_t GetSoundCooldown() const { return mSoundCooldown; }
  /// The sound object id of a notification slot; -1 while none is loaded.
  int32_t GetSoundID(uint32_t inSlot) const { return inSlot < kSoundSlots ? mSounds[inSlot] : -1; }

 private:
  void Notify(KDPlayer* inPlayer, KDPPlayerEvent& inEvent);
  void PlayKind(KDPlayer* inPlayer, int32_t inKind, bool inMaySound);
  void RemoveExpired();

  // Saved: both lists, newest first
  std::deque<std::unique_ptr<KDPPlayerEvent>> mPointEvents;
  std::deque<std::unique_ptr<KDPPlayerEvent>> mMessageEvents;
  // Presentation: what the interface shows next, and the sounds
  KDPPlayerEvent* mLastPointEvent = nullptr;
  std::array<int32_t, kSoundSlots> mSounds{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t mShowCursor = 0;
  // Simulation: counts down with the game clock (not saved)
  int32_t mSoundCooldown = 0;
};
