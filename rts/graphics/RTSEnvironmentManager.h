// The environment cache and the map's two environments blended into the
// working one that the drawing code uses. GetEnvironment and ReleaseAll run
// under the manager's lock (any thread); the slots belong to the graphics
// thread and the world's preparation of a game.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/ts/TSCriticalSection.h"
#include "engine/u/UWideString.h"

class FSPath;
class GEModelManager;
class GERasterizer;
class GETextureManager;
class RTSEnvironment;

class RTSEnvironmentManager {
 public:
  /// Slot 0 is the working environment; 1 and 2 are blended into it.
  static constexpr uint32_t kSlotCount = 3;

  /// Keeps one reference to inDataPath (may be null: nothing is found).
  explicit RTSEnvironmentManager(FSPath* inDataPath);
  ~RTSEnvironmentManager();
  RTSEnvironmentManager(const RTSEnvironmentManager&) = delete;
  RTSEnvironmentManager& operator=(const RTSEnvironmentManager&) = delete;

  /// The cached or newly read environment "environments\<name>.env" of the
  /// data path, or null (empty name, a name that would leave the
  /// environments folder, no file, or a file that does not read). No
  /// reference is added for the caller.
  RTSEnvironment* GetEnvironment(const std::string& inName);
  /// Puts the environment inName into slot 1 or 2: 0, or 3 when it does not
  /// exist (the slot is then emptied).
  int SetEnvironment(uint32_t inSlot, const std::string& inName, GERasterizer* inRasterizer,
                     GEModelManager* inModels, GETextureManager* inTextures, uint32_t inScreen);
  void SetBlendFactor(float inFactor) { mBlendFactor = inFactor; }
  float GetBlendFactor() const { return mBlendFactor; }
  /// Blends slots 1 and 2 into the working environment; true when its
  /// models or textures must be reloaded.
  bool Blend();
  /// Drops every cached environment's cache reference.
  void ReleaseAll();

  RTSEnvironment& GetWorkingEnvironment() { return *mSlots[0]; }
  RTSEnvironment* GetSlot(uint32_t inSlot) const { return inSlot < kSlotCount ? mSlots[inSlot] : nullptr; }
  uint32_t GetCachedCount() const;

  /// Whether an environment name stays inside the environments folder.
  static bool IsSafeName(const std::string& inName);

 private:
  std::map<std::string, RTSEnvironment*> mEnvironments;  ///< one reference each
  FSPath* mDataPath;
  RTSEnvironment* mSlots[kSlotCount] = {nullptr, nullptr, nullptr};
  float mBlendFactor = 0.0f;
  mutable TSCriticalSection mCriticalSection;
};

/// The game's one environment manager: made at start-up, deleted at shutdown.
extern RTSEnvironmentManager* gEnvironmentManager;
