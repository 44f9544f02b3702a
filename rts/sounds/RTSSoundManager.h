// The sound-definition cache: reads "sounds\<name>.sdf" through the data
// path on first request and keeps the definition by name until its last
// user releases it. Any thread; one lock around the map.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/ts/TSCriticalSection.h"
#include "engine/u/UWideString.h"

class FSPath;
class RTSSound;

class RTSSoundManager {
 public:
  /// Keeps one reference to inDataPath. The newest manager is the class's
  /// instance.
  explicit RTSSoundManager(FSPath* inDataPath);
  ~RTSSoundManager();
  RTSSoundManager(const RTSSoundManager&) = delete;
  RTSSoundManager& operator=(const RTSSoundManager&) = delete;

  /// The cached or newly read definition, or null (no file, or one that does
  /// not read). No reference is added for the caller.
  RTSSound* GetSound(const UWideString& inName);
  /// True with the name inSound is cached under.
  bool FindName(const RTSSound* inSound, UWideString& outName) const;
  /// 0 removed, 5 still in use, 3 not cached.
  int Remove(RTSSound* inSound);
  void ClearAll();

  uint32_t GetCachedCount() const;
  /// One line per definition with users of its sample or its reference:
  /// its name, user count and references. Empty when nobody uses one.
  std::string DumpUsed() const;

  static RTSSoundManager* GetInstance() { return sInstance; }

 private:
  std::map<UWideString, RTSSound*> mSounds;  ///< one reference on each
  FSPath* mDataPath;
  mutable TSCriticalSection mCriticalSection;
  static RTSSoundManager* sInstance;
};

/// The game's one sound-definition cache; made by the sound start-up node.
extern RTSSoundManager* gSoundDefinitionManager;
