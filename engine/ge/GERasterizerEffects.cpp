// The effect-drawing calls of the rasterizer as the headless back-end has
// them: buffers live in memory, states are kept, nothing is drawn.
#include <chrono>

#include "engine/ge/GEModel.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GEVertexBuffer.h"

// Stands in for a drawing device: setters keep their values in members for the getters to read
// back, and draw calls only check their arguments and answer 0 or 1. Buffers are allocated here
// and pass to the caller, with null for zero vertices. Frame timing is separate, publishing a rate
// through an atomic that another thread may read.
GEVertexBuffer* GERasterizer::CreateVertexBuffer(uint32_t inVertices, uint32_t inSlot, uint32_t) {
  return inVertices == 0 ? nullptr : new GEVertexBuffer(inVertices, inSlot);
}

void GERasterizer::SetEffectState(GEEffectState inState, float inValue, uint32_t) {
  // The bound keeps kCount and anything above it from indexing past the array; such a state is
  // ignored.
  if (inState < GEEffectState::kCount) mEffectStates[static_cast<uint32_t>(inState)] = inValue;
}

void GERasterizer::SetEffectFlushState(GEEffectFlushState inState, uint32_t inValue, uint32_t) {
  if (inState < GEEffectFlushState::kCount) mFlushStates[static_cast<uint32_t>(inState)] = inValue;
}

void GERasterizer::SetBlendFactors(uint32_t inSource, uint32_t inDestination, uint32_t) {
  mBlendSource = inSource;
  mBlendDestination = inDestination;
}

bool GERasterizer::HasCapability(uint32_t inWhich, uint32_t) {
  return inWhich == kgeCapabilityDestinationColorSource;
}

void GERasterizer::SetEffectCamera(const UMMatrix&, const UMMatrix&, uint32_t) {}

void GERasterizer::SetEffectLight(const UMVector3&, uint32_t) {}

int32_t GERasterizer::DrawVertexBuffer(GEVertexBuffer* inBuffer, uint32_t inFirstVertex, uint32_t inPrimitives,
                                       GETexture*, uint32_t) {
  // The start is tested first because the unsigned subtraction would wrap if it lay past the
  // capacity. With 10 vertices and start 4, two triangles need 6 and fit, while three need 9 and
  // give 1.
  if (inBuffer == nullptr || inFirstVertex > inBuffer->GetCapacity() ||
      inPrimitives * 3 > inBuffer->GetCapacity() - inFirstVertex) {
    return 1;
  }
  return 0;
}

int32_t GERasterizer::DrawModel(GEModel& inModel, const UMMatrix&, const GEModelDrawState&, uint32_t, uint32_t) {
  return inModel.GetNodeCount() == 0 ? 1 : 0;
}

float GERasterizer::GetFramesPerSecond(uint32_t) const { return mFramesPerSecond.load(std::memory_order_relaxed); }

void GERasterizer::CountFrameForRate() {
  const uint64_t theNow = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
  if (mRateFrames == 0 && mRateStartMicroseconds == 0) mRateStartMicroseconds = theNow;
  ++mRateFrames;
  const uint64_t theElapsed = theNow - mRateStartMicroseconds;
  if (theElapsed >= 1000000) {
    // Dividing by the time really elapsed keeps late frames honest: 90 frames in 1,500,000
    // microseconds store 60.
    mFramesPerSecond.store(static_cast<float>(static_cast<double>(mRateFrames) * 1e6 / static_cast<double>(theElapsed)),
                           std::memory_order_relaxed);
    mRateFrames = 0;
    mRateStartMicroseconds = theNow;
  }
}
