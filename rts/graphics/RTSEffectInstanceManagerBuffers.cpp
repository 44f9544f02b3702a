// The process-wide parts of effect drawing: the pools of packages and
// batches, and the eight vertex-buffer slots that every manager's batches
// write into (render kinds use two of them through a fixed table), with the
// writers of sprites, quads and decal vertices. The thread that draws alone
// touches the slots.
#include <cmath>

#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GETransformation.h"
#include "engine/ge/GEVertexBuffer.h"
#include "rts/graphics/RTSEffectInstance.h"
#include "rts/graphics/RTSEffectInstanceManager.h"
#include "rts/graphics/RTSEffectInstancePackage.h"

namespace {

/// What each render kind uses.
struct KindRow {
  // Several kinds share a slot: 0, 1, 2, 6 and 7 write into slot 3, and 3, 4 and 5 into slot 7.
  // They then also share its lock, queued counts and texture, so one kind's batch has to be
  // flushed before another kind begins its own.
  uint32_t mSlot;
  uint32_t mAddressing;
  float mMipMapBias;
  // FlushVertices passes these for transform, lighting and depth test, in that order, just before
  // it draws.
  uint32_t mFlushA, mFlushB, mFlushC;
  // Picks the row of both kNormals and sLight; kind 5 alone uses set 0.
  uint32_t mNormalSet;
};
constexpr KindRow kKinds[RTSEffectInstanceManager::kRenderKinds] = {
    {3, 0, -1.0f, 2, 2, 1, 1}, {3, 0, -1.0f, 2, 2, 1, 1}, {3, 0, -1.0f, 2, 2, 1, 1}, {7, 2, 0.0f, 0, 2, 1, 1},
    {7, 2, 0.0f, 0, 2, 1, 1},  {7, 2, 0.0f, 0, 0, 0, 0},  {3, 2, 0.0f, 1, 2, 1, 1},  {3, 2, 0.0f, 1, 2, 1, 1}};

/// Capacity and lock size of the two slots in use; sprites lock twenty at a
/// time so that their transforms fit the program's constants.
uint32_t SlotCapacity(uint32_t inSlot) { return inSlot == 3 ? 30720 : (inSlot == 7 ? 3072 : 0); }
// The 120 vertices of slot 7 are twenty sprites of six vertices. Slot 3 may lock its whole buffer,
// so there the announced vertex count decides the size.
uint32_t SlotLockSize(uint32_t inSlot) { return inSlot == 3 ? 30720 : (inSlot == 7 ? 120 : 0); }

struct Slot {
  GEVertexBuffer* mBuffer = nullptr;
  GETexture* mTexture = nullptr;  ///< one reference
  GEEffectVertex* mWrite = nullptr;  ///< the locked range, while locked
  uint32_t mFirstPrimitive = 0;
  // Where the current batch starts in the buffer. A flush moves it past the vertices drawn, and
  // BeginWrite sets it back to 0 when the next range does not fit behind it.
  uint32_t mFirstVertex = 0;
  // Vertices in the locked range. A flush without restart leaves the number standing, so mWrite is
  // what tells whether writing is possible.
  uint32_t mLocked = 0;
  // Vertices announced to BeginWrite but not yet queued; a flush with restart locks again for this
  // many.
  uint32_t mToCome = 0;
  uint32_t mPrimitivesQueued = 0;
  uint32_t mVerticesQueued = 0;
  // Counted apart from the vertices, because quads and decals queue vertices without taking a
  // constant.
  uint32_t mSpritesQueued = 0;
  bool mMade = false;
};

Slot sSlots[RTSEffectInstanceManager::kVertexSlots];

/// The corners of the unit quad, their texture coordinates and the two sets
/// of corner normals (flat, rounded); each set has a light direction.
constexpr float kCorners[4][3] = {{-0.5f, 0.0f, 0.5f}, {0.5f, 0.0f, 0.5f}, {0.5f, 0.0f, -0.5f}, {-0.5f, 0.0f, -0.5f}};
// Goes corner by corner with kCorners: the corner at x -0.5, z 0.5 has (0, 0) and the one at x
// 0.5, z -0.5 has (1, 1), so v grows as z falls.
constexpr float kCoordinates[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
// About 1 / sqrt(3), which gives the rounded normals length one: 3 * 0.57735 * 0.57735 is close to
// 1.
constexpr float kA = 0.57735f;
constexpr float kNormals[2][4][3] = {{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}},
                                     {{-kA, kA, kA}, {kA, kA, kA}, {kA, kA, -kA}, {-kA, kA, -kA}}};
// Two triangles along the diagonal from corner 0 to corner 2. There is no index buffer, so both
// corners are written twice and a quad takes six vertices.
constexpr uint32_t kTriangleCorners[6] = {0, 1, 2, 0, 2, 3};
// SetSpriteLight changes set 1 only; set 0 keeps the direction given here.
float sLight[2][3] = {{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}};

UMemoryPool<RTSEffectInstancePackage> sPackagePool;
UMemoryPool<RTSEIMEffectSet> sSetPool;
UMemoryPool<RTSEIMEffectSetContainer> sContainerPool;

bool KindInRange(int32_t inKind) {
  return inKind >= 0 && inKind < static_cast<int32_t>(RTSEffectInstanceManager::kRenderKinds);
}

// The table is indexed unchecked, so inKind must have passed KindInRange.
Slot& SlotOf(int32_t inKind) { return sSlots[kKinds[inKind].mSlot]; }

/// The place of the next queued vertex, or null when the slot is not locked.
GEEffectVertex* NextVertex(Slot& ioSlot) {
  return ioSlot.mWrite == nullptr ? nullptr : ioSlot.mWrite + ioSlot.mVerticesQueued;
}

void Queue(Slot& ioSlot, uint32_t inVertices, uint32_t inPrimitives) {
  ioSlot.mVerticesQueued += inVertices;
  ioSlot.mPrimitivesQueued += inPrimitives;
  // The count is unsigned: with 4 still to come and 6 written it has to stop at 0 instead of
  // wrapping to a huge number that the next lock would use.
  ioSlot.mToCome -= std::min(ioSlot.mToCome, inVertices);
}

}  // namespace

UMemoryPool<RTSEffectInstancePackage>& RTSEffectInstanceManager::GetPackagePool() { return sPackagePool; }
UMemoryPool<RTSEIMEffectSet>& RTSEffectInstanceManager::GetSetPool() { return sSetPool; }
UMemoryPool<RTSEIMEffectSetContainer>& RTSEffectInstanceManager::GetContainerPool() { return sContainerPool; }

void RTSEffectInstanceManager::InitializePools(uint32_t inPackagesPerBlock, uint32_t inPackageBlocks,
                                               uint32_t inPackageFirst, uint32_t inSetsPerBlock,
                                               uint32_t inSetBlocks, uint32_t inSetFirst,
                                               uint32_t inContainersPerBlock, uint32_t inContainerBlocks,
                                               uint32_t inContainerFirst) {
  // A pool with objects in use keeps its blocks (Initialize refuses).
  sPackagePool.Initialize(inPackagesPerBlock, inPackageBlocks, inPackageFirst);
  sSetPool.Initialize(inSetsPerBlock, inSetBlocks, inSetFirst);
  sContainerPool.Initialize(inContainersPerBlock, inContainerBlocks, inContainerFirst);
}

void RTSEffectInstanceManager::DestroyPools() {
  sPackagePool.ReleaseIfEmpty();
  sSetPool.ReleaseIfEmpty();
  sContainerPool.ReleaseIfEmpty();
}

// Starts from empty slots, so a second call replaces the buffers, and a null rasterizer leaves
// none at all.
void RTSEffectInstanceManager::CreateVertexBuffers(GERasterizer* inRasterizer, uint32_t inFlag) {
  ReleaseVertexBuffers();
  if (inRasterizer == nullptr) return;
  for (const KindRow& theRow : kKinds) {
    Slot& theSlot = sSlots[theRow.mSlot];
    // Eight rows name only two slots, so later rows usually find their buffer made. If creation
    // failed, the next row with the same slot tries again.
    if (theSlot.mBuffer != nullptr) continue;
    theSlot.mBuffer = inRasterizer->CreateVertexBuffer(SlotCapacity(theRow.mSlot), theRow.mSlot, inFlag);
    theSlot.mMade = theSlot.mBuffer != nullptr;
  }
}

void RTSEffectInstanceManager::ReleaseVertexBuffers() {
  for (Slot& theSlot : sSlots) {
    delete theSlot.mBuffer;
    if (theSlot.mTexture != nullptr) theSlot.mTexture->Dereference();
    // A fresh Slot also clears mMade and the counts, so nothing refers to the deleted buffer or
    // the released texture.
    theSlot = Slot{};
  }
}

// Drops whatever is queued without drawing it. Buffers and bound textures stay, and with the first
// vertex at 0 the next BeginWrite starts the buffer over.
void RTSEffectInstanceManager::ResetVertexBuffers() {
  for (Slot& theSlot : sSlots) {
    if (theSlot.mBuffer != nullptr && theSlot.mBuffer->IsLocked()) theSlot.mBuffer->Unlock();
    theSlot.mWrite = nullptr;
    theSlot.mFirstPrimitive = theSlot.mFirstVertex = theSlot.mLocked = theSlot.mToCome = 0;
    theSlot.mPrimitivesQueued = theSlot.mVerticesQueued = theSlot.mSpritesQueued = 0;
  }
}

GEVertexBuffer* RTSEffectInstanceManager::GetVertexBuffer(int32_t inKind) {
  return KindInRange(inKind) ? SlotOf(inKind).mBuffer : nullptr;
}

// Makes room for inVertices, drawing the queued batch if the locked range is too short. On false
// the caller must write nothing. Writes beyond the announced count are refused: after 120
// announced and 120 written nothing is to come, so the relock has size 0 and mWrite stays null.
bool RTSEffectInstanceManager::ReserveVertices(GERasterizer* inRasterizer, int32_t inKind, uint32_t inVertices,
                                               uint32_t, uint32_t inScreen) {
  if (!KindInRange(inKind)) return false;
  Slot& theSlot = SlotOf(inKind);
  // More than the whole buffer could never fit, however often it is flushed.
  if (theSlot.mBuffer == nullptr || inVertices > theSlot.mBuffer->GetCapacity()) return false;
  if (theSlot.mLocked < theSlot.mVerticesQueued + inVertices) FlushVertices(inRasterizer, inKind, inScreen, true);
  // Whatever the flush left, a write needs a locked range with room.
  return theSlot.mWrite != nullptr && theSlot.mLocked >= theSlot.mVerticesQueued + inVertices;
}

// Binds the texture for the coming batch and locks a range for it. BeginWrite zeroes the queued
// counts, so vertices meant for the previous texture must be flushed first. A null texture is
// accepted and simply unbinds the old one.
void RTSEffectInstanceManager::BindTexture(GETexture* inTexture, int32_t inKind, uint32_t inVertices) {
  if (!KindInRange(inKind)) return;
  Slot& theSlot = SlotOf(inKind);
  if (theSlot.mBuffer == nullptr) return;
  // The new reference comes before the old one is given back, so binding the same texture again
  // cannot free it in between.
  if (inTexture != nullptr) inTexture->Reference();
  if (theSlot.mTexture != nullptr) theSlot.mTexture->Dereference();
  theSlot.mTexture = inTexture;
  BeginWrite(inKind, inVertices);
}

// Locks the next range and remembers the full announced count, which may exceed the lock. With 300
// vertices announced on slot 7, the flushes in between lead to locks of 120, 120 and 60.
void RTSEffectInstanceManager::BeginWrite(int32_t inKind, uint32_t inVertices) {
  // Kinds 6 and 7 never lock for themselves; they can write only while slot 3 is locked through
  // kind 0, 1 or 2.
  if (!KindInRange(inKind) || inKind == 6 || inKind == 7) return;
  Slot& theSlot = SlotOf(inKind);
  if (theSlot.mBuffer == nullptr) return;
  if (theSlot.mBuffer->IsLocked()) theSlot.mBuffer->Unlock();
  const uint32_t theLock = std::min(SlotLockSize(kKinds[inKind].mSlot), inVertices);
  const uint32_t theCapacity = theSlot.mBuffer->GetCapacity();
  // Appends behind the vertices already drawn if the range fits. In slot 7 a lock of 120 still
  // fits at 2952 (3072 - 2952 = 120), but at 3000 only 72 are left and writing starts over at 0.
  // The middle test keeps the unsigned subtraction from wrapping.
  const bool theAppend = theSlot.mFirstVertex != 0 && theSlot.mFirstVertex <= theCapacity &&
                         theLock <= theCapacity - theSlot.mFirstVertex;
  if (!theAppend) theSlot.mFirstVertex = theSlot.mFirstPrimitive = 0;
  theSlot.mWrite = theLock == 0 ? nullptr : theSlot.mBuffer->Lock(theSlot.mFirstVertex, theLock, !theAppend);
  theSlot.mLocked = theSlot.mWrite != nullptr ? theLock : 0;
  theSlot.mToCome = inVertices;
  theSlot.mPrimitivesQueued = theSlot.mVerticesQueued = theSlot.mSpritesQueued = 0;
}

// Draws the queued batch with the slot's texture. With inRestart it then locks a range for the
// vertices still to come; without it the slot ends unlocked, and writes are refused until the next
// BeginWrite. inRasterizer must not be null when anything is queued.
void RTSEffectInstanceManager::FlushVertices(GERasterizer* inRasterizer, int32_t inKind, uint32_t inScreen,
                                             bool inRestart) {
  if (!KindInRange(inKind)) return;
  Slot& theSlot = SlotOf(inKind);
  if (theSlot.mBuffer == nullptr) return;
  if (theSlot.mPrimitivesQueued != 0 && theSlot.mVerticesQueued != 0) {
    // The range is unlocked before the draw reads from it, and the write pointer is dropped
    // because it is no longer valid.
    theSlot.mBuffer->Unlock();
    theSlot.mWrite = nullptr;
    const KindRow& theRow = kKinds[inKind];
    inRasterizer->SetEffectFlushState(GEEffectFlushState::kTransform, theRow.mFlushA, inScreen);
    inRasterizer->SetEffectFlushState(GEEffectFlushState::kLighting, theRow.mFlushB, inScreen);
    inRasterizer->SetEffectFlushState(GEEffectFlushState::kDepthTest, theRow.mFlushC, inScreen);
    inRasterizer->SetEffectFlushState(GEEffectFlushState::kPrimitive, 1, inScreen);
    inRasterizer->SetEffectFlushState(GEEffectFlushState::kStages, 2, inScreen);
    inRasterizer->DrawVertexBuffer(theSlot.mBuffer, theSlot.mFirstVertex, theSlot.mPrimitivesQueued,
                                   theSlot.mTexture, inScreen);
    // Advances by what was written, not by what was locked, so the unused rest of the range is
    // available to the next lock.
    theSlot.mFirstVertex += theSlot.mVerticesQueued;
    theSlot.mFirstPrimitive += theSlot.mPrimitivesQueued;
    // Clearing the sprite count lets the next batch fill the constants from the first register
    // again.
    theSlot.mPrimitivesQueued = theSlot.mVerticesQueued = theSlot.mSpritesQueued = 0;
    if (inRestart) BeginWrite(inKind, theSlot.mToCome);
  } else if (!inRestart && theSlot.mBuffer->IsLocked()) {
    theSlot.mBuffer->Unlock();
    theSlot.mWrite = nullptr;
  }
}

// FlushVertices draws with the slot's texture, so the batch has to be flushed before this call.
void RTSEffectInstanceManager::ReleaseBoundTexture(int32_t inKind) {
  if (!KindInRange(inKind)) return;
  Slot& theSlot = SlotOf(inKind);
  if (theSlot.mTexture != nullptr) theSlot.mTexture->Dereference();
  theSlot.mTexture = nullptr;
}

// Sets the stage modes on the texture itself, not on the slot, and does nothing until the kind's
// buffer has been made.
void RTSEffectInstanceManager::SetTextureStages(GETexture* inTexture, int32_t inKind, int32_t inPhase) {
  if (!KindInRange(inKind) || inTexture == nullptr || !SlotOf(inKind).mMade) return;
  // A stage operation packs its code and two arguments a byte each.
  auto thePack = [](uint32_t inOperation, uint32_t inFirst, uint32_t inSecond) {
    return inOperation | (inFirst << 8) | (inSecond << 16);
  };
  const KindRow& theRow = kKinds[inKind];
  inTexture->SetStageAlphaMode(0, thePack(5, 2, 2));
  // Phase 2 differs only in the second colour argument: thePack(5, 2, 5) gives 0x050205 instead of
  // 0x020205.
  inTexture->SetStageColorMode(0, inPhase == 2 ? thePack(5, 2, 5) : thePack(5, 2, 2));
  inTexture->SetStageMinFilterMode(0, 2);
  inTexture->SetStageMagFilterMode(0, 2);
  inTexture->SetStageMipFilterMode(0, 1);
  inTexture->SetStageMipMapBias(0, theRow.mMipMapBias);
  inTexture->SetStageTextureAddressingMode(0, theRow.mAddressing);
  inTexture->SetStageTextureCoordIndex(0, 0);
  inTexture->SetStageColorMode(1, 999);
}

// Affects sprites written from now on; those already queued carry their light in their constant.
// The length does not matter, since WriteSprite normalizes the turned vector.
void RTSEffectInstanceManager::SetSpriteLight(float inX, float inY, float inZ) {
  sLight[1][0] = inX;
  sLight[1][1] = inY;
  sLight[1][2] = inZ;
}

void RTSEffectInstanceManager::WriteDecalVertices(GERasterizer* inRasterizer, const GEVertexArray& inVertices,
                                                  int32_t inKind, uint32_t inVertexCount, uint32_t inPrimitiveCount,
                                                  uint32_t inScreen) {
  // Keeps the copy below from reading past the end of the source array.
  if (inVertexCount > inVertices.GetCount()) return;
  // A refused reservation (no buffer, or more vertices than the slot holds)
  // writes and queues nothing.
  if (!ReserveVertices(inRasterizer, inKind, inVertexCount, inPrimitiveCount, inScreen)) return;
  Slot& theSlot = SlotOf(inKind);
  std::copy(inVertices.GetVertices(), inVertices.GetVertices() + inVertexCount, NextVertex(theSlot));
  // The primitive count goes to the draw as given, so the caller must pass the one that matches
  // the vertices.
  Queue(theSlot, inVertexCount, inPrimitiveCount);
}

// Queues the unit quad untransformed and puts the sprite's matrix into a constant that its
// vertices refer to by register number. The constant is set at once, while the vertices wait for
// the flush, so each sprite of a batch needs registers of its own.
void RTSEffectInstanceManager::WriteSprite(GERasterizer* inRasterizer, const GETransformation& inTransformation,
                                           const GEColor& inColor, float inOpacity, int32_t inKind,
                                           uint32_t inScreen) {
  if (!ReserveVertices(inRasterizer, inKind, 6, 2, inScreen)) return;
  Slot& theSlot = SlotOf(inKind);
  const uint32_t theSet = kKinds[inKind].mNormalSet;
  const UMMatrix& theMatrix = inTransformation.GetMatrix();
  // The light turned into the sprite's own frame (the transpose of its
  // rotation), carried in the spare last row of its constant.
  GEVector theLight(theMatrix(0, 0) * sLight[theSet][0] + theMatrix(1, 0) * sLight[theSet][1] +
                        theMatrix(2, 0) * sLight[theSet][2],
                    theMatrix(0, 1) * sLight[theSet][0] + theMatrix(1, 1) * sLight[theSet][1] +
                        theMatrix(2, 1) * sLight[theSet][2],
                    theMatrix(0, 2) * sLight[theSet][0] + theMatrix(1, 2) * sLight[theSet][1] +
                        theMatrix(2, 2) * sLight[theSet][2]);
  // Takes out the length that a uniform scale in the matrix brought in.
  theLight = theLight.Normalized();
  UMMatrix theConstant = theMatrix;
  theConstant(3, 0) = theLight.x;
  theConstant(3, 1) = theLight.y;
  theConstant(3, 2) = theLight.z;
  theConstant(3, 3) = 1.0f;
  // A matrix fills four registers. The room is reserved first, since a flush there resets the
  // sprite count. In slot 7 the twentieth sprite starts 4 * 19 = 76 registers after the first.
  const uint32_t theRegister = 4 * theSlot.mSpritesQueued + GEVertexBuffer::kFirstConstantRegister;
  theSlot.mBuffer->SetConstant(theRegister, theConstant);
  const uint32_t thePacked = RTSEffectPackColor(inColor, inOpacity);
  GEEffectVertex* theVertex = NextVertex(theSlot);
  for (uint32_t theCorner : kTriangleCorners) {
    theVertex->mX = kCorners[theCorner][0];
    theVertex->mY = kCorners[theCorner][1];
    theVertex->mZ = kCorners[theCorner][2];
    theVertex->mNormalX = kNormals[theSet][theCorner][0];
    theVertex->mNormalY = kNormals[theSet][theCorner][1];
    theVertex->mNormalZ = kNormals[theSet][theCorner][2];
    theVertex->mColor = thePacked;
    // The register number has to fit in a byte, which is why the sprites in a batch must stay few.
    for (uint8_t& theByte : theVertex->mIndex) theByte = static_cast<uint8_t>(theRegister);
    theVertex->mU = kCoordinates[theCorner][0];
    theVertex->mV = kCoordinates[theCorner][1];
    ++theVertex;
  }
  Queue(theSlot, 6, 2);
  theSlot.mSpritesQueued += 1;
}

// Unlike a sprite, a quad brings finished positions and normals. It sets no constant and leaves
// the sprite count alone, and its vertices keep the default mIndex.
void RTSEffectInstanceManager::WriteQuad(GERasterizer* inRasterizer, const GE3DPoint (&inPositions)[4],
                                         const GEVector (&inNormals)[4], const GE2DPoint (&inCoordinates)[4],
                                         const GEColor& inColor, float inOpacity, int32_t inKind, uint32_t inScreen) {
  if (!ReserveVertices(inRasterizer, inKind, 6, 2, inScreen)) return;
  Slot& theSlot = SlotOf(inKind);
  const uint32_t thePacked = RTSEffectPackColor(inColor, inOpacity);
  GEEffectVertex* theVertex = NextVertex(theSlot);
  for (uint32_t theCorner : kTriangleCorners) {
    *theVertex = GEEffectVertex{};
    theVertex->mX = inPositions[theCorner].x;
    theVertex->mY = inPositions[theCorner].y;
    theVertex->mZ = inPositions[theCorner].z;
    theVertex->mNormalX = inNormals[theCorner].x;
    theVertex->mNormalY = inNormals[theCorner].y;
    theVertex->mNormalZ = inNormals[theCorner].z;
    theVertex->mColor = thePacked;
    theVertex->mU = inCoordinates[theCorner].x;
    theVertex->mV = inCoordinates[theCorner].y;
    ++theVertex;
  }
  Queue(theSlot, 6, 2);
}
