// Bundle recording and bounded playback.
#include "engine/ne/NERecordPlayback.h"

#include "engine/ne/NEEngineMessages.h"
#include "engine/ne/NEFrame.h"

// Writes turn bundles to a file as length-prefixed frames and reads them back one at a time.
// RecordMode and PlaybackMode each stop what ran before, open the file and set the state that
// RecordBundle or NextBundle requires. One lock guards the file and the state, so the calls may
// come from different threads. ReadOneBundle applies the same checks to a recording already in
// memory.
NERecordPlayback::~NERecordPlayback() { Stop(); }

void NERecordPlayback::Stop() {
  std::lock_guard<std::mutex> theGuard(mLock);
  if (mFile != nullptr) std::fclose(mFile);
  mFile = nullptr;
  mState = kIdle;
}

int32_t NERecordPlayback::GetState() const {
  std::lock_guard<std::mutex> theGuard(mLock);
  return mState;
}

ESResult NERecordPlayback::RecordMode(const std::string& inPath, bool inAppend) {
  // Stop takes the same lock, which is not recursive, so it has to return before the guard below.
  Stop();
  std::lock_guard<std::mutex> theGuard(mLock);
  mFile = std::fopen(inPath.c_str(), inAppend ? "ab" : "wb");
  if (mFile == nullptr) return keseFileNotFound;
  mState = kRecording;
  return keseOK;
}

void NERecordPlayback::RecordBundle(const std::vector<uint8_t>& inBundle) {
  std::lock_guard<std::mutex> theGuard(mLock);
  if (mState != kRecording || mFile == nullptr || inBundle.empty()) return;
  std::vector<uint8_t> theFrame;
  NEAppendFrame(theFrame, inBundle.data(), static_cast<uint32_t>(inBundle.size()));
  std::fwrite(theFrame.data(), 1, theFrame.size(), mFile);
  // Flushed after each bundle, so that a process that ends abruptly leaves the earlier bundles in
  // the file.
  std::fflush(mFile);
}

ESResult NERecordPlayback::PlaybackMode(const std::string& inPath, uint32_t inPosition) {
  Stop();
  std::lock_guard<std::mutex> theGuard(mLock);
  mFile = std::fopen(inPath.c_str(), "rb");
  if (mFile == nullptr) return keseFileNotFound;
  // Seeking past the end succeeds; such a position shows only when NextBundle reads too little.
  if (std::fseek(mFile, static_cast<long>(inPosition), SEEK_SET) != 0) {
    std::fclose(mFile);
    mFile = nullptr;
    return keseCorruptData;
  }
  mState = kPlayingBack;
  return keseOK;
}

NEMessage* NERecordPlayback::NextBundle() {
  std::lock_guard<std::mutex> theGuard(mLock);
  if (mState != kPlayingBack || mFile == nullptr) return nullptr;
  uint8_t theHeader[kNEFrameHeaderSize];
  NEMessage* theBundle = nullptr;
  if (std::fread(theHeader, 1, sizeof theHeader, mFile) == sizeof theHeader) {
    uint32_t theLength = 0;
    for (int i = 0; i < 4; ++i) theLength |= uint32_t{theHeader[i]} << (8 * i);
    // Checked before the allocation, so a damaged length cannot ask for a huge buffer; the lower
    // bound also makes theData[1] readable.
    if (theLength >= NEMessage::kHeaderSize && theLength <= kNEMaxFrameSize) {
      std::vector<uint8_t> theData(theLength);
      if (std::fread(theData.data(), 1, theLength, mFile) == theLength && theData[1] == kNEMPlayerInput) {
        theBundle = NEMessage::sConstructors[kNEMPlayerInput] != nullptr
                        ? NEMessage::sConstructors[kNEMPlayerInput](theData.data(), theLength)
                        : nullptr;
      }
    }
  }
  if (theBundle == nullptr) {
    std::fclose(mFile);
    mFile = nullptr;
    mState = kPlaybackDone;
  }
  return theBundle;
}

NEMessage* NERecordPlayback::ReadOneBundle(const uint8_t* inData, size_t inSize, size_t& ioAt) {
  if (inSize < kNEFrameHeaderSize) return nullptr;
  uint32_t theLength = 0;
  for (int i = 0; i < 4; ++i) theLength |= uint32_t{inData[i]} << (8 * i);
  // The length is compared with what remains after the frame header; the size test above keeps
  // that subtraction from wrapping.
  if (theLength < NEMessage::kHeaderSize || theLength > kNEMaxFrameSize || theLength > inSize - kNEFrameHeaderSize) {
    return nullptr;
  }
  const uint8_t* theFrame = inData + kNEFrameHeaderSize;
  if (theFrame[1] != kNEMPlayerInput || NEMessage::sConstructors[kNEMPlayerInput] == nullptr) return nullptr;
  NEMessage* theBundle = NEMessage::sConstructors[kNEMPlayerInput](theFrame, theLength);
  // ioAt moves only past a bundle that was built, so a refused frame leaves the position
  // unchanged.
  if (theBundle != nullptr) ioAt += kNEFrameHeaderSize + theLength;
  return theBundle;
}
