// Length-prefixed frames over a byte stream.
#include "engine/ne/NEFrame.h"

// Packs messages into length-prefixed frames and cuts a received stream back into them. Feed keeps
// an unfinished frame in mPending until later calls complete it.
void NEAppendFrame(std::vector<uint8_t>& ioStream, const uint8_t* inData, uint32_t inSize) {
  for (int i = 0; i < 4; ++i) ioStream.push_back(static_cast<uint8_t>(inSize >> (8 * i)));
  ioStream.insert(ioStream.end(), inData, inData + inSize);
}

bool NEFrameReader::Feed(const uint8_t* inData, size_t inSize, const FrameHandler& inHandler) {
  if (mBroken) return false;
  if (inData != nullptr) mPending.insert(mPending.end(), inData, inData + inSize);
  size_t theAt = 0;
  while (mPending.size() - theAt >= kNEFrameHeaderSize) {
    uint32_t theLength = 0;
    for (int i = 0; i < 4; ++i) theLength |= uint32_t{mPending[theAt + i]} << (8 * i);
    // Checked as soon as the four length bytes are in, so an oversized frame is refused before its
    // body is collected.
    if (theLength == 0 || theLength > mMaxFrame) {
      mBroken = true;
      break;
    }
    if (mPending.size() - theAt - kNEFrameHeaderSize < theLength) break;
    if (!inHandler(mPending.data() + theAt + kNEFrameHeaderSize, theLength)) {
      mBroken = true;
      break;
    }
    theAt += kNEFrameHeaderSize + theLength;
  }
  if (mBroken) {
    mPending.clear();
    return false;
  }
  // Erased once after the loop; the pointers given to inHandler point into mPending and must not
  // be kept.
  mPending.erase(mPending.begin(), mPending.begin() + static_cast<std::ptrdiff_t>(theAt));
  return true;
}
