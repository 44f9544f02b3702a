// The dialog line's record in scenario files and saved games.
#include "kadrel/scenario/KDSMDialogMessage.h"

#include "kadrel/scenario/KDSMRecordFile.h"

// Loads and saves one dialog line; Restore and Persist name the same members in the same order,
// which is the stored layout, so change both together.
ESResult KDSMDialogMessage::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  KDSMRecordReader io(inFile);
  io(mText)(mSpeakerClass)(mSound)(mDuration)(mSpeakerUnit)(mCameraValue)(mCinematic);
  return io.Result();
}

ESResult KDSMDialogMessage::Persist(uint32_t, uint32_t, FSBasicFile& outFile) const {
  KDSMRecordWriter io(outFile);
  io(mText)(mSpeakerClass)(mSound)(mDuration)(mSpeakerUnit)(mCameraValue)(mCinematic);
  return io.Result();
}
