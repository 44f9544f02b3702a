// The recording rasterizer's effect calls: each is written down with its
// values, then the base class keeps the state as the headless back-end does.
#include <cstdio>

#include "engine/ge/GEModel.h"
#include "engine/ge/GERecordingRasterizer.h"
#include "engine/ge/GEVertexBuffer.h"

namespace {

// Six significant digits hide the float's rounding: 0.05f, slightly above 0.05 as a double, still
// gives "0.05", and 1.0f gives "1". This keeps expected texts easy to write.
std::string FormatValue(float inValue) {
  char theText[32];
  std::snprintf(theText, sizeof(theText), "%g", static_cast<double>(inValue));
  return theText;
}

}  // namespace

// The switch affects the record alone. With it off, the effect methods still pass their calls to
// the base class and give the same answers.
void GERecordingRasterizer::RecordEffect(std::string inCall) {
  if (mRecordEffects) Record(std::move(inCall));
}

// The slot comes before the vertex count in the text, the reverse of the parameters: 400 vertices
// in slot 7 give "CreateVertexBuffer 7 400". With buffers set unavailable the request is still
// recorded, but the caller gets null.
GEVertexBuffer* GERecordingRasterizer::CreateVertexBuffer(uint32_t inVertices, uint32_t inSlot, uint32_t inFlag) {
  RecordEffect("CreateVertexBuffer " + std::to_string(inSlot) + " " + std::to_string(inVertices));
  return mBuffersAvailable ? GERasterizer::CreateVertexBuffer(inVertices, inSlot, inFlag) : nullptr;
}

// The state is written as its enum number, so renumbering GEEffectState changes the recorded
// texts.
void GERecordingRasterizer::SetEffectState(GEEffectState inState, float inValue, uint32_t inScreen) {
  RecordEffect("SetEffectState " + std::to_string(static_cast<uint32_t>(inState)) + " " + FormatValue(inValue));
  GERasterizer::SetEffectState(inState, inValue, inScreen);
}

void GERecordingRasterizer::SetEffectFlushState(GEEffectFlushState inState, uint32_t inValue, uint32_t inScreen) {
  RecordEffect("SetEffectFlushState " + std::to_string(static_cast<uint32_t>(inState)) + " " +
               std::to_string(inValue));
  GERasterizer::SetEffectFlushState(inState, inValue, inScreen);
}

void GERecordingRasterizer::SetBlendFactors(uint32_t inSource, uint32_t inDestination, uint32_t inScreen) {
  RecordEffect("SetBlendFactors " + std::to_string(inSource) + " " + std::to_string(inDestination));
  GERasterizer::SetBlendFactors(inSource, inDestination, inScreen);
}

// Exactly one capability matches at a time, the one last set, and the base class is not asked.
bool GERecordingRasterizer::HasCapability(uint32_t inWhich, uint32_t) {
  RecordEffect("HasCapability " + std::to_string(inWhich));
  return inWhich == mCapability;
}

int32_t GERecordingRasterizer::DrawVertexBuffer(GEVertexBuffer* inBuffer, uint32_t inFirstVertex,
                                                uint32_t inPrimitives, GETexture* inTexture, uint32_t inScreen) {
  // A null buffer is written as slot 0: two primitives from vertex 0 without a texture give
  // "DrawVertexBuffer 0 0 2 plain".
  RecordEffect("DrawVertexBuffer " + std::to_string(inBuffer != nullptr ? inBuffer->GetSlot() : 0) + " " +
               std::to_string(inFirstVertex) + " " + std::to_string(inPrimitives) +
               (inTexture != nullptr ? " textured" : " plain"));
  return GERasterizer::DrawVertexBuffer(inBuffer, inFirstVertex, inPrimitives, inTexture, inScreen);
}

int32_t GERecordingRasterizer::DrawModel(GEModel& inModel, const UMMatrix& inTransformation,
                                         const GEModelDrawState& inState, uint32_t inMode, uint32_t inScreen) {
  RecordEffect("DrawModel " + std::to_string(inMode) + " " + std::to_string(inState.mFrame) + " " +
               std::to_string(inState.mNextFrame));
  {
    // The block begins after RecordEffect, which may take the same lock, and ends before the base
    // call, so the lock is not held while the base draws. The model list is filled even when
    // effect recording is off, and grows until ClearCalls.
    std::lock_guard theGuard(mLock);
    mLastModelState = inState;
    mDrawnModels.push_back(DrawnModel{&inModel, inState, inTransformation});
  }
  return GERasterizer::DrawModel(inModel, inTransformation, inState, inMode, inScreen);
}

// Zero counts as a fixed rate; only a negative value, the default, hands over to the measured one.
float GERecordingRasterizer::GetFramesPerSecond(uint32_t inScreen) const {
  return mFixedRate >= 0.0f ? mFixedRate : GERasterizer::GetFramesPerSecond(inScreen);
}

// Before the first draw this is a default state. ClearCalls does not reset it.
GEModelDrawState GERecordingRasterizer::GetLastModelState() const {
  std::lock_guard theGuard(mLock);
  return mLastModelState;
}

// The entries are copies, but each mModel still points at the caller's model, which must be alive
// when it is read.
std::vector<GERecordingRasterizer::DrawnModel> GERecordingRasterizer::GetDrawnModels() const {
  std::lock_guard theGuard(mLock);
  return mDrawnModels;
}
