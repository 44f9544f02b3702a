// The one-key quick save and quick load: the whole game written to, or read
// from, "KDQuickSave" + the action's extension in the start-up directory, as
// a saved game. Sound is silenced and a running game of this host paused
// around either. Interface thread, world write lock (the action runner's).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"
#include "kadrel/ui/KDAction.h"

class FSMemoryFile;

/// The game the quick action brackets: whether it is paused, whether this
/// machine hosts it, and pausing it for player 254. The game's own by
/// default; tests record.
class KDQuickSaveLoadLink {
 public:
  virtual ~KDQuickSaveLoadLink() = default;
  virtual bool IsPaused() const;
  virtual bool IsServer() const;
  virtual void Pause(bool inPause);
};

class KDAQuickSaveLoad : public KDAction {
 public:
  explicit KDAQuickSaveLoad(const UWideString& inExtension);
  ~KDAQuickSaveLoad() override;
  void Perform() override;
  void Undo() override {}

  UWideString GetFileName() const;
  /// The result of the last Perform and, on failure, the text shown.
  ESResult GetLastResult() const { return mLastResult; }
  const UWideString& GetLastError() const { return mLastError; }

  static void SetLink(KDQuickSaveLoadLink* inLink);
  static KDQuickSaveLoadLink& GetLink();

  uint8_t mLoad = 0;   ///< 1 load, 0 save
  uint8_t mWrite = 0;  ///< a save really writes

 protected:
  /// After a load that worked (the editor sets its minimap up here).
  virtual void AfterSuccessfulLoad() {}
  /// After a read that failed once the file's checks had passed, when the
  /// running game may be partly replaced. Returns the text shown (by
  /// default the reader's own, inError).
  virtual UWideString AfterFailedRead(const UWideString& inError) { return inError; }

 private:
  void Load();
  void Save();
  void Report(const UWideString& inText);

  UWideString mExtension;
  std::unique_ptr<FSMemoryFile> mMemoryFile;  ///< a save in progress
  ESResult mLastResult = keseOK;
  UWideString mLastError;
};
