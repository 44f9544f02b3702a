// Packing and unpacking the lasso selections' unit ids.
#include "kadrel/communications/KDMLassoMessages.h"

#include <algorithm>
#include <map>

// Turns a list of unit ids into a compact byte block and back, and wraps that block in a message
// with two option bytes. Pack groups the ids by their middle 16 bits, writes one run per group and
// ends by calling Unpack, so mUnitIDs is rebuilt from the bytes and holds no id that the packing
// dropped. For owner 2 the ids 0x02000005, 0x02000103 and 0x02000007 become the bytes 2, 2, 5, 7,
// 65, 1, 3 with mLength 7, and come back with 0x02000103 last.
void KDPackedUnitIDs::Pack(uint8_t inOwner, const std::vector<uint32_t>& inIDs) {
  std::map<uint16_t, std::vector<uint8_t>> theGroups;  // by middle bits, in increasing order
  for (uint32_t theID : inIDs) theGroups[static_cast<uint16_t>(theID >> 8)].push_back(static_cast<uint8_t>(theID));
  uint32_t theLocation = 0;
  mBytes.fill(0);
  mBytes[theLocation++] = inOwner;
  uint32_t theWritten = 0;
  for (const auto& [theMiddle, theLowBytes] : theGroups) {
    // Cuts the run to what is left of the 63 ids: with 60 written, a group of 5 gives 3, and the
    // next group gets 0 and ends the loop.
    const auto theCount = static_cast<uint8_t>(std::min<size_t>(theLowBytes.size(), kMaxIDs - theWritten));
    if (theCount == 0) break;
    if (theMiddle == 0) {
      mBytes[theLocation++] = theCount;
    } else if (theMiddle < 256) {
      mBytes[theLocation++] = static_cast<uint8_t>(64 + theCount);
      mBytes[theLocation++] = static_cast<uint8_t>(theMiddle);
    } else {
      mBytes[theLocation++] = static_cast<uint8_t>(128 + theCount);
      mBytes[theLocation++] = static_cast<uint8_t>(theMiddle >> 8);
      mBytes[theLocation++] = static_cast<uint8_t>(theMiddle);
    }
    for (uint8_t i = 0; i < theCount; ++i) mBytes[theLocation++] = theLowBytes[i];
    theWritten += theCount;
  }
  // The top bits of kNoRun read as form 3, so Unpack takes it for an empty run and not for 63 ids.
  if (theWritten == 0) mBytes[theLocation++] = kNoRun;
  // 63 ids in runs of at most four header bytes each stay below 256 bytes.
  mLength = static_cast<uint8_t>(theLocation);
  Unpack();
}

void KDPackedUnitIDs::Unpack() {
  mUnitIDs.clear();
  if (mLength == 0) return;
  const uint32_t theOwner = uint32_t{mBytes[0]} << 24;
  uint32_t theLocation = 1;
  while (theLocation < mLength) {
    const uint8_t theHeader = mBytes[theLocation++];
    const uint32_t theForm = theHeader >> 6;
    uint32_t theCount = theHeader & 63u;
    uint32_t theMiddle = 0;
    if (theForm == 1) {
      if (theLocation + 1 > mLength) return;
      theMiddle = mBytes[theLocation++];
    } else if (theForm == 2) {
      if (theLocation + 2 > mLength) return;
      theMiddle = uint32_t{mBytes[theLocation]} << 8 | mBytes[theLocation + 1];
      theLocation += 2;
    } else if (theForm == 3) {
      theCount = 0;
    }
    // An incomplete run is dropped whole, while the runs before it stay in mUnitIDs.
    if (theLocation + theCount > mLength) return;
    for (uint32_t i = 0; i < theCount; ++i) mUnitIDs.push_back(theOwner | theMiddle << 8 | mBytes[theLocation++]);
  }
}

KDMLassoMessage::KDMLassoMessage(uint8_t inType, uint8_t inOwner, const std::vector<uint32_t>& inIDs,
                                 uint8_t inOption1, uint8_t inOption2)
    : KDMessage(inType, false), mOption1(inOption1), mOption2(inOption2) {
  mIDs.Pack(inOwner, inIDs);
}

void KDMLassoMessage::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mIDs);
  ioFields.Field(mOption1);
  ioFields.Field(mOption2);
}
