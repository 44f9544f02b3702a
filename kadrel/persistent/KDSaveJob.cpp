// Writing one saved game to disk.
#include "kadrel/persistent/KDSaveJob.h"

#include <atomic>

#include "engine/fs/FSChunk.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "kadrel/persistent/KDSaveGameTypes.h"

namespace {
// Writes one prepared save so that the old file survives any failure. Execute appends the
// compressed chunks to the header in memory, writes that and the save time to the temporary file,
// and commits by closing it. The report pointer is atomic because it may be installed on a
// different thread from the one running the job.
std::atomic<KDSaveLoadStatusReport> sStatusReport{nullptr};
}  // namespace

void KDSetSaveLoadStatusReport(KDSaveLoadStatusReport inReport) { sStatusReport.store(inReport); }

KDSaveJob::KDSaveJob(std::vector<std::unique_ptr<FSChunk>> inChunks, std::unique_ptr<FSMemoryFile> inMemoryFile,
                     std::unique_ptr<FSFileSpec> inFileSpec, uint32_t inSaveTime, bool inNotify)
    : mChunks(std::move(inChunks)),
      mMemoryFile(std::move(inMemoryFile)),
      mFileSpec(std::move(inFileSpec)),
      mSaveTime(inSaveTime),
      mNotify(inNotify) {}

KDSaveJob::~KDSaveJob() {
  // Never commit an unfinished write: the old file stays whole.
  if (mFileSpec != nullptr) mFileSpec->Discard();
}

ESResult KDSaveJob::Execute() {
  // Stays the result when there are no chunks, or the memory file or target is absent.
  ESResult theResult = kkdsgInvalidFile;
  if (mMemoryFile != nullptr && !mChunks.empty() && mFileSpec != nullptr) {
    theResult = keseOK;
    for (const std::unique_ptr<FSChunk>& theChunk : mChunks) {
      theChunk->CompressData();
      theResult = theChunk->SaveChunkToFile(*mMemoryFile);
      if (theResult != keseOK) break;
    }
    // A failed write is a failed save, and must not replace the old file.
    if (theResult == keseOK) theResult = mMemoryFile->Save(*mFileSpec);
    // The save time must come last, as it is the value that closes the file.
    if (theResult == keseOK) theResult = mFileSpec->Write(mSaveTime);
    if (theResult == keseOK) {
      // Closing performs the replacement, so only a failure here gets kkdslReplaceFailed; the test
      // for 0 below keeps that id from being overwritten.
      theResult = mFileSpec->Close();
      if (theResult != keseOK) mErrorStringID = kkdslReplaceFailed;
    }
  }
  if (theResult != keseOK && mErrorStringID == 0) mErrorStringID = kkdslSaveFailed;
  if (mFileSpec != nullptr) mFileSpec->Discard();  // a no-op once committed
  if (mNotify) {
    // Read once, so the null test and the call use the same pointer even if the report is changed
    // meanwhile.
    const KDSaveLoadStatusReport theReport = sStatusReport.load();
    if (theReport != nullptr) {
      if (theResult == keseOK) {
        theReport(kkdsgStatusSaved, 0);
      } else {
        theReport(kkdsgStatusSaveError, kkdslSaveFailed);
      }
    }
  }
  // The job is spent after one run: a second Execute would find nothing to write and return
  // kkdsgInvalidFile.
  mChunks.clear();
  mMemoryFile.reset();
  mFileSpec.reset();
  return theResult;
}
