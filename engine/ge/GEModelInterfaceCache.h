// Hands out a model's optimized interface for a (rasterizer, screen) pair:
// made on the first request, the same one for every later request. Any
// thread may ask; the cache's own lock guards its table.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/ts/TSCriticalSection.h"

class GEModel;
class GEOptimizedModelInterface;
class GERasterizer;

class GEModelInterfaceCache {
 public:
  explicit GEModelInterfaceCache(GEModel* inModel) : mModel(inModel) {}
  /// Gives back the cache's reference on every interface it holds.
  ~GEModelInterfaceCache();
  GEModelInterfaceCache(const GEModelInterfaceCache&) = delete;
  GEModelInterfaceCache& operator=(const GEModelInterfaceCache&) = delete;

  /// The interface of the pair, carrying one reference for the caller, who
  /// gives it back with Dereference (outside any lock of ours is fine).
  GEOptimizedModelInterface* GetInterface(GERasterizer* inRasterizer, uint32_t inScreenNumber);

  /// What the table holds, for inspection: the length of the rasterizer's
  /// list (0 when it has none) and the entry of a pair (null when none).
  uint32_t GetListLength(GERasterizer* inRasterizer);
  GEOptimizedModelInterface* PeekEntry(GERasterizer* inRasterizer, uint32_t inScreenNumber);

 private:
  /// Makes the pair's interface and stores it; called with the lock held.
  GEOptimizedModelInterface* CreateCachedInterface(GERasterizer* inRasterizer, uint32_t inScreenNumber);

  /// Per rasterizer, one entry per screen it had when first seen; the table
  /// only grows and an entry, once set, is never replaced.
  std::map<GERasterizer*, std::vector<GEOptimizedModelInterface*>> mInterfaces;
  GEModel* mModel;
  TSCriticalSection mLock;
};
