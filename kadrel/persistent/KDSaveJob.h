// One saved game to write: the header already in a memory file, the
// sections serialised into chunks, and the target file opened for writing
// (a temporary file beside the target, renamed over it when complete).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/es/ESResult.h"

class FSChunk;
class FSFileSpec;
class FSMemoryFile;

/// Shows a save's outcome on the game screen: the status text and, for a
/// failure, the string id of the white game message (0 for none). Called on
/// the thread that runs the job; the user interface installs it.
using KDSaveLoadStatusReport = void (*)(const char* inStatusText, uint32_t inMessageStringID);
void KDSetSaveLoadStatusReport(KDSaveLoadStatusReport inReport);

inline constexpr const char* kkdsgStatusSaved = "Game saved.  ";
inline constexpr const char* kkdsgStatusSaveError = "Error saving game.  Please report this bug.";

class KDSaveJob {
 public:
  KDSaveJob(std::vector<std::unique_ptr<FSChunk>> inChunks, std::unique_ptr<FSMemoryFile> inMemoryFile,
            std::unique_ptr<FSFileSpec> inFileSpec, uint32_t inSaveTime, bool inNotify);
  /// A job destroyed unrun discards its temporary file: the target keeps
  /// what it held before.
  ~KDSaveJob();
  KDSaveJob(const KDSaveJob&) = delete;
  KDSaveJob& operator=(const KDSaveJob&) = delete;

  /// Compresses and appends every chunk to the memory file, writes it and the
  /// save-time trailer to the temporary file and renames that over the
  /// target. kkdsgInvalidFile when there is nothing to write. Any failure
  /// leaves the target as it was; with notify the outcome is shown.
  ESResult Execute();

  /// The string id of the failure's text (10048 when the old file could not
  /// be replaced, 10050 for any other failure), 0 after success.
  uint32_t GetErrorStringID() const { return mErrorStringID; }

 private:
  std::vector<std::unique_ptr<FSChunk>> mChunks;  ///< in file order
  std::unique_ptr<FSMemoryFile> mMemoryFile;      ///< holds the header
  std::unique_ptr<FSFileSpec> mFileSpec;          ///< open for writing
  uint32_t mSaveTime;                             ///< engine clock, ms; the trailer
  bool mNotify;
  uint32_t mErrorStringID = 0;
};
