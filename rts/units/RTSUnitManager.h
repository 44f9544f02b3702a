// The one cache of unit descriptors: a descriptor name becomes a loaded,
// shared RTSUnitDescriptor read from "units\<name>.udf" (or the no-blood
// "units\<name>_nb.udf") on the first request and handed out again until the
// last user releases it.
#pragma once

#include <cstdint>
#include <map>

#include "engine/es/ESResult.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/u/UWideString.h"

class FSPath;
class RTSUnitDescriptor;

class RTSUnitManager {
 public:
  /// Keeps one reference to inRootPath and becomes gRTSUnitManager.
  explicit RTSUnitManager(FSPath* inRootPath);
  ~RTSUnitManager();
  RTSUnitManager(const RTSUnitManager&) = delete;
  RTSUnitManager& operator=(const RTSUnitManager&) = delete;

  /// The descriptor named inName with one reference for the caller, taken
  /// under the cache lock (the caller gives it back with
  /// RTSUnitDescriptor::Release), or null when no file of that name loads.
  /// With inShowBlood false the "_nb" file is preferred. inBloodFlag is kept
  /// in a descriptor made by this call.
  RTSUnitDescriptor* GetDescriptor(const UWideString& inName, bool inShowBlood, bool inBloodFlag);
  /// keseOK removed (and destroyed); keseNotFound not in the cache;
  /// keseFailed still referenced by users. Called by Release.
  ESResult Remove(RTSUnitDescriptor* inDescriptor);
  /// Drops the cache's reference to every descriptor.
  void Clear();

  uint32_t GetDescriptorCount();
  /// How many descriptor files were read since the manager was made.
  uint32_t GetFileLoadCount();

 private:
  FSPath* mRootPath;
  TSCriticalSection mCriticalSection;
  std::map<UWideString, RTSUnitDescriptor*> mDescriptors;  ///< one reference each; names as given
  uint32_t mFileLoads = 0;
};

/// The cache, set by its constructor (descriptors reach it on release).
extern RTSUnitManager* gRTSUnitManager;
/// The cache the game makes at start-up (null before and after).
extern RTSUnitManager* gUnitDescriptorManager;
