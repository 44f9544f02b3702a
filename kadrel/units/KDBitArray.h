// A fixed-size array of bits tested by bit number (word n / 32, bit n % 32):
// the flag, ability and unit-set bits of a unit class.
#pragma once

#include <cstdint>
#include <vector>

class KDBitArray {
 public:
  /// Resizes to inBitCount bits, all clear.
  void Reset(uint32_t inBitCount) {
    mBitCount = inBitCount;
    mWords.assign((inBitCount + 31) / 32, 0);
  }
  uint32_t GetBitCount() const { return mBitCount; }
  /// False for a bit past the end.
  bool Test(uint32_t inBit) const { return inBit < mBitCount && (mWords[inBit / 32] >> (inBit % 32) & 1u) != 0; }
  /// Ignored for a bit past the end.
  void Set(uint32_t inBit, bool inValue = true) {
    if (inBit >= mBitCount) return;
    const uint32_t theMask = 1u << (inBit % 32);
    mWords[inBit / 32] = inValue ? (mWords[inBit / 32] | theMask) : (mWords[inBit / 32] & ~theMask);
  }
  void Clear(uint32_t inBit) { Set(inBit, false); }
  uint32_t GetWord(uint32_t inWord) const { return inWord < mWords.size() ? mWords[inWord] : 0; }
  void Free() {
    mBitCount = 0;
    mWords.clear();
    mWords.shrink_to_fit();
  }

 private:
  uint32_t mBitCount = 0;
  std::vector<uint32_t> mWords;
};
