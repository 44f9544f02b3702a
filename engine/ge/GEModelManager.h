// The cache of loaded models: a model file is read once and shared by
// reference; the manager keeps one reference of its own until RemoveModel
// finds no other holder. Safe to use from several threads.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

class FSPath;
class GEModel;

class GEModelManager {
 public:
  /// The extension added to every model name.
  static constexpr const char* kExtension = ".gem";

  /// Keeps one reference to inRootPath (may be null: nothing is found).
  explicit GEModelManager(FSPath* inRootPath);
  ~GEModelManager();
  GEModelManager(const GEModelManager&) = delete;
  GEModelManager& operator=(const GEModelManager&) = delete;

  /// The model named inName ("models\tank", without extension), with one
  /// reference for the caller, or null when no file holds a valid model or
  /// the name would leave the data folders. inFrameMap lists frames (value
  /// -1) that need not be kept (GEModel::DropFrames); inBumpMapped asks for
  /// the bump-mapped form. Models loaded with another frame map or bump flag
  /// are separate entries.
  GEModel* LoadModel(const UWideString& inName, const std::map<uint32_t, int32_t>& inFrameMap, bool inBumpMapped,
                     bool inLoadFlag = true);
  /// Drops the manager's reference when nobody else holds the model:
  /// keseOK; keseFailed while others hold it; keseNotFound when not cached.
  ESResult RemoveModel(GEModel* inModel);
  /// Drops every model's cache reference.
  void Clear();

  uint32_t GetModelCount() const;
  /// How many model files were read since the manager was made.
  uint32_t GetFileLoadCount() const;
  /// Writes one line per cached model (name and references) to outReport.
  void DumpAllLoadedMedia(std::string& outReport) const;

  /// Thread check of the data pre-loading thread: accepted and ignored here.
  void SetAssertOnThreadID(bool) {}

 private:
  mutable std::mutex mLock;
  FSPath* mRootPath;
  std::map<std::string, GEModel*> mModels;  ///< key: lower-case name, frame map, bump flag
  uint32_t mFileLoads = 0;
};

/// The cache the game makes at start-up on its data path (null before and after).
extern GEModelManager* gModelManager;
