// The registry of techniques: owns every registered technique until it is
// destroyed, remembers which ones each rasterizer screen can run, and hands
// out one technique per id for a quality setting. Registration happens at
// start-up; lookups come from the thread that applies the options.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class GERasterizer;
class GETechnique;

class GETechniqueManager {
 public:
  GETechniqueManager();
  ~GETechniqueManager();
  GETechniqueManager(const GETechniqueManager&) = delete;
  GETechniqueManager& operator=(const GETechniqueManager&) = delete;

  /// Takes ownership; the technique stays until the manager is destroyed.
  void RegisterTechnique(GETechnique* inTechnique);
  /// Asks every registered technique whether inRasterizer can run it on
  /// inScreen and remembers the answers. Returns how many passed.
  uint32_t ValidateTechniques(GERasterizer* inRasterizer, uint32_t inScreen);
  /// The technique of inID for setting inQuality among those the screen
  /// runs: the one of the lowest level at or above inQuality (the richest
  /// that still serves the setting), else, as a lesser substitute, the one of
  /// the highest level below it; null when the id has no runnable technique.
  /// A screen never validated is validated first.
  GETechnique* GetTechnique(GERasterizer* inRasterizer, uint32_t inScreen, uint32_t inID, uint32_t inQuality);
  uint32_t GetTechniqueCount() const;
  /// The inIndex-th registered technique in registration order, or null.
  GETechnique* GetRegisteredTechnique(uint32_t inIndex) const;

 private:
  using ScreenKey = std::pair<const GERasterizer*, uint32_t>;
  uint32_t ValidateLocked(GERasterizer* inRasterizer, uint32_t inScreen);

  mutable std::mutex mLock;
  std::vector<std::unique_ptr<GETechnique>> mTechniques;  ///< registration order
  std::map<ScreenKey, std::vector<bool>> mRunnable;       ///< per technique, by index
};
