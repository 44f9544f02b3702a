// The unit copier's pool and reuse rule.
#include "kadrel/graphics/KDROUnitCopyingManager.h"

// Hands out cached placement nodes from a fixed pool and decides whether the copy in each may be
// drawn again. StartFrame must run before the frame's node requests: it compares the view with the
// last one, settles mCopiesValid and returns stale nodes to the free stack. GetUnitNode and
// GetImageNode then add their own conditions and share GetNode, which keeps the caller's node or
// pops a new one. A node is free exactly when its unit is -1 and its frame is 0, and both the
// freeing and the range scan rely on that pair.
KDROUnitCopyingManager gUnitCopyingManager;

// Only raises the flag; the rebuild happens when the next StartFrame reads and clears it.
void KDInvalidateRenderCaches() { gUnitCopyingManager.mAllInvalid = true; }

KDROUnitCopyingManager::KDROUnitCopyingManager()
    : mNodes(new KDROUnitCopyNode[kNodeCount]), mFreeStack(new uint16_t[kNodeCount]) {
  // Handed out from the last index downward: the top of the stack is 2047.
  for (uint32_t i = 0; i < kNodeCount; ++i) mFreeStack[i] = static_cast<uint16_t>(i);
  mFreeCount = kNodeCount;
}

// The free test makes a second call harmless: without it an index could be pushed twice and later
// serve two units.
void KDROUnitCopyingManager::FreeNode(uint32_t inIndex) {
  KDROUnitCopyNode& theNode = mNodes[inIndex];
  if (theNode.mUnitID == -1 && theNode.mFrame == 0) return;  // already free
  theNode.ResetCache();
  theNode.mUnitID = -1;
  theNode.mFrame = 0;
  theNode.mSavedStateValid = false;
  theNode.mSavedState.mValid = false;
  mFreeStack[mFreeCount++] = static_cast<uint16_t>(inIndex);
}

// Narrows the scanned range to the nodes still in use. If 2040 to 2047 were in use and 2040 and
// 2047 were freed, it becomes 2041 to 2046; with none left both ends return to 2047.
void KDROUnitCopyingManager::ShrinkUsedRange() {
  uint32_t theLowest = kNodeCount, theHighest = 0;
  for (uint32_t i = mLowestUsed; i <= mHighestUsed; ++i) {
    if (mNodes[i].mUnitID == -1 && mNodes[i].mFrame == 0) continue;
    if (theLowest == kNodeCount) theLowest = i;
    theHighest = i;
  }
  if (theLowest == kNodeCount) theLowest = theHighest = kNodeCount - 1;
  mLowestUsed = theLowest;
  mHighestUsed = theHighest;
}

void KDROUnitCopyingManager::StartFrame(uint32_t inFrame, const GE3DPoint& inCamera,
                                        const KDROVisibleRectangle& inVisible, int32_t inQuality) {
  const bool theUnchanged = inCamera == mCamera && inVisible == mVisible && !mAllInvalid && inQuality == mQuality &&
                            (inFrame == mFrame || inFrame == mFrame + 1);
  if (theUnchanged) {
    mRebuild = false;
    mCopiesValid = true;
  } else {
    mRebuild = true;
    mCopiesValid = false;
    mAllInvalid = false;
    mCamera = inCamera;
    mVisible = inVisible;
    mQuality = inQuality;
  }
  mFrame = inFrame;
  // The index is decremented in the test, so the unsigned loop ends properly even when the lowest
  // used node is 0. At frame 10 nodes last used in 9 or 10 stay and one from 8 is freed; a rebuild
  // frees them all.
  for (uint32_t i = mHighestUsed + 1; i-- > mLowestUsed;) {
    const uint32_t theNodeFrame = mNodes[i].mFrame;
    if (mRebuild || (theNodeFrame != inFrame && theNodeFrame + 1 != inFrame)) FreeNode(i);
  }
  ShrinkUsedRange();
}

KDROUnitCopyNode* KDROUnitCopyingManager::GetNode(int16_t& ioIndex, const KDROCopyFacts& inFacts, bool inCandidate,
                                                  bool inFromImage) {
  KDROUnitCopyNode* theNode = nullptr;
  bool theKept = false;
  if (ioIndex >= 0 && static_cast<uint32_t>(ioIndex) < kNodeCount) {
    KDROUnitCopyNode& theStored = mNodes[ioIndex];
    // A stale index may name a node that now serves another unit.
    if ((theStored.mFrame == mFrame || theStored.mFrame + 1 == mFrame) && theStored.mFrame != 0 &&
        theStored.mUnitID == inFacts.mUnitID) {
      theNode = &theStored;
      theKept = true;
    }
  }
  if (theNode == nullptr) {
    if (mFreeCount == 0) {
      ioIndex = -1;
      return nullptr;
    }
    const uint32_t theIndex = mFreeStack[--mFreeCount];
    // The old range is meaningless once the pool was empty, so it restarts at this node instead of
    // stretching.
    if (mFreeCount == kNodeCount - 1) {  // the first node in use
      mLowestUsed = mHighestUsed = theIndex;
    } else {
      if (theIndex < mLowestUsed) mLowestUsed = theIndex;
      if (theIndex > mHighestUsed) mHighestUsed = theIndex;
    }
    ioIndex = static_cast<int16_t>(theIndex);
    theNode = &mNodes[theIndex];
    theNode->mSavedStateValid = false;
  }
  const bool theChanged = inFacts.mModelChanged != nullptr && *inFacts.mModelChanged;
  // A newly popped node is refused even for a candidate, since it holds nothing of this unit yet.
  // The model's change mark is cleared only on refusal, when the copy is to be made anew.
  if (inCandidate && theKept && !theChanged) {
    theNode->mValid = true;
  } else {
    theNode->mValid = false;
    theNode->mFilled = false;
    if (inFacts.mModelChanged != nullptr) *inFacts.mModelChanged = false;
  }
  theNode->mUnitID = inFacts.mUnitID;
  theNode->mFrame = mFrame;
  theNode->mFromImage = inFromImage;
  return theNode;
}

KDROUnitCopyNode* KDROUnitCopyingManager::GetUnitNode(int16_t& ioIndex, const KDROCopyFacts& inFacts,
                                                      bool inIsTree) {
  const bool theCandidate = mCopiesValid && inFacts.mIdle && (inIsTree || inFacts.mModelCopyable);
  return GetNode(ioIndex, inFacts, theCandidate, false);
}

KDROUnitCopyNode* KDROUnitCopyingManager::GetImageNode(int16_t& ioIndex, const KDROCopyFacts& inFacts) {
  return GetNode(ioIndex, inFacts, mCopiesValid && inFacts.mModelCopyable, true);
}

void KDROUnitCopyingManager::Reset() {
  // Walks the whole pool, not just the used range; nodes already free are skipped by FreeNode.
  for (uint32_t i = 0; i < kNodeCount; ++i) FreeNode(i);
  mLowestUsed = mHighestUsed = kNodeCount - 1;
  mCamera = GE3DPoint{};
  mVisible = KDROVisibleRectangle{};
  mAllInvalid = true;
}
