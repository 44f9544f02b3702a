// The dynamic vertex buffer's memory side: locks and shader constants.
#include "engine/ge/GEVertexBuffer.h"

#include <atomic>

namespace {

// Numbers the buffers from 1 with an atomic counter, hands out one checked vertex range at a time,
// and keeps shader constants as rows of four floats.
std::atomic<uint64_t> sNextSerial{1};

}  // namespace

GEVertexBuffer::GEVertexBuffer(uint32_t inCapacity, uint32_t inSlot)
    : mVertices(inCapacity), mSlot(inSlot), mSerial(sNextSerial.fetch_add(1)) {}

GEEffectVertex* GEVertexBuffer::Lock(uint32_t inFirst, uint32_t inCount, bool inDiscard) {
  // Compared with the space left after inFirst, since the sum inFirst + inCount could wrap around
  // and pass.
  if (mLocked || inFirst > GetCapacity() || inCount > GetCapacity() - inFirst) return nullptr;
  mLocked = true;
  mLockFirst = inFirst;
  mLockCount = inCount;
  if (inDiscard) {
    ++mDiscards;
    // Stays set until TakeDiscard clears it, so several discards before that call are reported
    // once.
    mDiscardPending = true;
  } else {
    ++mAppends;
  }
  return mVertices.data() + inFirst;
}

void GEVertexBuffer::SetConstant(uint32_t inRegister, const UMMatrix& inMatrix) {
  for (uint32_t theRow = 0; theRow < 4; ++theRow) {
    // A matrix near the end is cut by rows: of 90 registers, one starting at 88 stores only its
    // first two.
    if (inRegister + theRow >= kConstantRegisters) return;
    for (uint32_t theColumn = 0; theColumn < 4; ++theColumn) {
      mConstants[inRegister + theRow][theColumn] = inMatrix.m[theRow][theColumn];
    }
  }
}

UMMatrix GEVertexBuffer::GetConstant(uint32_t inRegister) const {
  UMMatrix theMatrix;
  for (uint32_t theRow = 0; theRow < 4 && inRegister + theRow < kConstantRegisters; ++theRow) {
    for (uint32_t theColumn = 0; theColumn < 4; ++theColumn) {
      theMatrix.m[theRow][theColumn] = mConstants[inRegister + theRow][theColumn];
    }
  }
  return theMatrix;
}
