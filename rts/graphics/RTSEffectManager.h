// The effect definition cache: finds, reads and keeps effect definition
// trees by name, so that everything that names one effect shares one tree.
// Roots are kept under their lower-case name, child nodes under the decimal
// text of their address. Any thread; one lock around every change.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/ts/TSCriticalSection.h"
#include "engine/u/UWideString.h"

class FSPath;
class RTSEffect;

class RTSEffectManager {
 public:
  /// Keeps one reference to inDataPath, where "effects\<name>.edf" is found.
  explicit RTSEffectManager(FSPath* inDataPath);
  virtual ~RTSEffectManager();
  RTSEffectManager(const RTSEffectManager&) = delete;
  RTSEffectManager& operator=(const RTSEffectManager&) = delete;

  /// The cached tree named inName (any case), read on a miss; null when
  /// there is no such file or it does not load (nothing is kept then, so the
  /// next call reads the file again). No reference is added for the caller.
  RTSEffect* GetEffect(const UWideString& inName);
  /// A new node entered in the cache, for the file reader (which runs under
  /// GetEffect's lock).
  RTSEffect* CreateChildEffect();
  /// Unlinks and drops every node of a tree that failed to load: the cache's
  /// entries of its nodes go, and each node's first reference is given back.
  void DiscardTree(RTSEffect* inRoot);
  /// 0 and the cache key of inEffect, or 3 when it is not cached.
  int GetEffectName(const RTSEffect* inEffect, UWideString& outName) const;
  /// 0 when the cache held the last reference and dropped it, 5 while others
  /// hold it, 3 when it is not cached.
  int RemoveEffect(RTSEffect* inEffect);
  /// Unlinks every cached node, then drops the cache's references.
  void Clear();

  uint32_t GetCachedCount() const;
  /// One line per cached tree that somebody uses (a user's reference or its
  /// media loaded): its name, references and media uses. Empty when unused.
  std::string DumpUsed() const;

  /// The manager that file readers register child nodes with, or null.
  static RTSEffectManager* GetInstance() { return sInstance; }
  /// The key of a child node: its full address in decimal.
  static UWideString GetChildKey(const RTSEffect* inEffect);

 private:
  void EraseEntryOf(const RTSEffect* inEffect);

  std::map<UWideString, RTSEffect*> mCache;  ///< one reference on each
  FSPath* mDataPath;
  mutable TSCriticalSection mCriticalSection;
  static RTSEffectManager* sInstance;
};

/// The game's one effect definition cache; made at start-up.
extern RTSEffectManager* gEffectClassManager;
