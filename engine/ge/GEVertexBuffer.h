// Vertices of drawn effects: the vertex layout, a vertex array the game
// fills once (terrain decals) and a dynamic vertex buffer kept by slot, which
// the game locks for appending or discarding, writes and then hands to the
// rasterizer to draw a range of. The buffer keeps its vertices in memory; a
// back-end copies the range it draws to the device. The graphics thread
// alone writes and draws a buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/um/UMTypes.h"

/// One vertex: position, normal, packed colour (alpha, red, green, blue from
/// the top byte down), four index bytes (a sprite's constant number) and
/// texture coordinates.
struct GEEffectVertex {
  float mX = 0.0f, mY = 0.0f, mZ = 0.0f;
  float mNormalX = 0.0f, mNormalY = 0.0f, mNormalZ = 1.0f;
  uint32_t mColor = 0xFFFFFFFFu;
  uint8_t mIndex[4] = {0, 0, 0, 0};
  float mU = 0.0f, mV = 0.0f;
};

/// A fixed list of vertices the game owns (three per triangle).
class GEVertexArray {
 public:
  explicit GEVertexArray(uint32_t inCount) : mVertices(inCount) {}
  uint32_t GetCount() const { return static_cast<uint32_t>(mVertices.size()); }
  GEEffectVertex* GetVertices() { return mVertices.data(); }
  const GEEffectVertex* GetVertices() const { return mVertices.data(); }
  GEEffectVertex& operator[](uint32_t inIndex) { return mVertices[inIndex]; }

 private:
  std::vector<GEEffectVertex> mVertices;
};

class GEVertexBuffer {
 public:
  /// Sprite transforms an effect program holds: twenty, four registers each,
  /// from register kFirstConstantRegister.
  static constexpr uint32_t kConstantSprites = 20;
  static constexpr uint32_t kFirstConstantRegister = 10;
  static constexpr uint32_t kConstantRegisters = kFirstConstantRegister + 4 * kConstantSprites;

  GEVertexBuffer(uint32_t inCapacity, uint32_t inSlot);
  virtual ~GEVertexBuffer() = default;
  GEVertexBuffer(const GEVertexBuffer&) = delete;
  GEVertexBuffer& operator=(const GEVertexBuffer&) = delete;

  uint32_t GetCapacity() const { return static_cast<uint32_t>(mVertices.size()); }
  uint32_t GetSlot() const { return mSlot; }
  /// A number no other buffer of this run has: a back-end keys its device
  /// copy by it, so that a buffer made at a freed one's address is new.
  uint64_t GetSerial() const { return mSerial; }

  /// inCount vertices from inFirst for writing; with inDiscard the earlier
  /// content is given up (the device may hand out fresh storage). Null when
  /// the range does not fit or the buffer is already locked.
  GEEffectVertex* Lock(uint32_t inFirst, uint32_t inCount, bool inDiscard);
  void Unlock() { mLocked = false; }
  bool IsLocked() const { return mLocked; }
  uint32_t GetLockFirst() const { return mLockFirst; }
  uint32_t GetLockCount() const { return mLockCount; }
  /// Locks that discarded and locks that appended since the buffer was made.
  uint32_t GetDiscardCount() const { return mDiscards; }
  uint32_t GetAppendCount() const { return mAppends; }
  /// True once after a discarding lock: the back-end orphans its storage.
  bool TakeDiscard() {
    const bool theDiscard = mDiscardPending;
    mDiscardPending = false;
    return theDiscard;
  }

  /// A 4 × 4 transform into four registers from inRegister (rows in order);
  /// registers past the program's are ignored.
  void SetConstant(uint32_t inRegister, const UMMatrix& inMatrix);
  /// The transform whose first register is inRegister.
  UMMatrix GetConstant(uint32_t inRegister) const;
  const GEEffectVertex* GetVertices() const { return mVertices.data(); }

 private:
  std::vector<GEEffectVertex> mVertices;
  float mConstants[kConstantRegisters][4] = {};
  uint32_t mSlot;
  uint64_t mSerial;
  uint32_t mLockFirst = 0;
  uint32_t mLockCount = 0;
  uint32_t mDiscards = 0;
  uint32_t mAppends = 0;
  bool mLocked = false;
  bool mDiscardPending = false;
};
