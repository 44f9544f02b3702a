// A sound definition: the sample file a sound plays and how (volume, load
// count, category, looping), read from a ".sdf" file and kept by the
// sound-definition manager. The sample is loaded into the engine's sound
// manager from the first AcquireSample to the last ReleaseSample. Any thread.
#pragma once

#include <cstdint>

#include "engine/u/UReferenceCounter.h"
#include "engine/u/UWideString.h"
#include "rts/sounds/RTSDefinitionResults.h"

class FSBasicFile;
class FSFile;
class SESoundManager;
class TSCriticalSection;

/// "SSTR" on disk.
inline constexpr uint32_t kRTSSoundMagic = 0x52545353;
inline constexpr uint32_t kRTSSoundLastVersion = 1;

class RTSSound : public UReferenceCounter {
 public:
  RTSSound() = default;

  void SetDefaults();
  /// Reads a ".sdf" file, open for reading or closed (then opened and closed
  /// here): 0, 9 for a file open in another mode, a wrong magic or version,
  /// else the failing read's result.
  int ReadFile(FSFile& inFile);
  /// The same from any stream positioned at the magic.
  int ReadFile(FSBasicFile& inFile);
  /// Writes the file form of version inVersion (0 or 1).
  ESResult WriteFile(FSBasicFile& outFile, uint32_t inVersion) const;

  /// One more user of the sample; the first loads it, later ones wait for
  /// that load. 0 when the sample is loaded, 3 when it cannot be (the use is
  /// counted either way and is given back with ReleaseSample).
  int AcquireSample(SESoundManager* inSoundManager);
  /// One user fewer; the last unloads the sample. Always 0.
  int ReleaseSample(SESoundManager* inSoundManager);
  /// Gives back a user's reference; with only the cache's left, the cache
  /// drops the definition. 0, or the reference count when nothing was done.
  int Release();

  int32_t GetUserCount() const;

  UWideString mSampleName;
  float mVolume = 1.0f;
  int32_t mSampleID = -1;  ///< in the engine's sound manager; −1 not loaded
  uint32_t mLoadCount = 1;
  uint32_t mCategory = 0;
  uint32_t mReserved = 0;
  int32_t mUserCount = 0;  ///< under the users' lock
  uint8_t mLooping = 0;
  uint8_t mSecondFlag = 0;
  uint8_t mLoading = 0;    ///< under the users' lock

  /// Guards the user count and loading flag of every definition.
  static TSCriticalSection sUsersLock;
};
