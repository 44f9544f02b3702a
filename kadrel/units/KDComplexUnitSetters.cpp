// The complex unit's state setters for special powers, conversion and
// packing.
#include "kadrel/units/KDComplexUnit.h"

namespace {
constexpr int32_t kSetterIdleSlot = 7;
}  // namespace

void KDComplexUnit::SetFlagA(uint8_t inValue) {
  if (mFlagA != inValue) mFlagA = inValue;
}

void KDComplexUnit::SetFlagB(uint8_t inValue) {
  if (mFlagB != inValue) mFlagB = inValue;
}

// Setting the value it already has returns early, so repeated calls do not start the slot again; a
// real change plays it from its start (frame -1).
void KDComplexUnit::SetPacked(uint8_t inValue) {
  if (mIsPacked == inValue) return;
  mIsPacked = inValue;
  PlayAnimation(kSetterIdleSlot, -1, 0, false);
}

void KDComplexUnit::SetDeployed(uint8_t inValue) {
  if (mIsDeployed == inValue) return;
  mIsDeployed = inValue;
  PlayAnimation(kSetterIdleSlot, -1, 0, false);
}

void KDComplexUnit::SetPowerCharge(int32_t inValue) {
  if (mPowerCharge != inValue) mPowerCharge = inValue;
}

// Keeps both ends of the link in step. With A-B linked, calling this on C with A clears B's
// previous link, then makes C the next part of A; B keeps whatever follows it. Null only detaches,
// and this unit's own next link is never touched.
void KDComplexUnit::SetPreviousInChain(KDComplexUnit* inPrevious) {
  KDComplexUnit* const theOld = mTargetState.mPreviousChainPart;
  if (theOld == inPrevious) return;
  // The old neighbour may already lead to another part, and that link must survive.
  if (theOld != nullptr && theOld->mTargetState.mNextChainPart == this) theOld->mTargetState.mNextChainPart = nullptr;
  mTargetState.mPreviousChainPart = inPrevious;
  if (inPrevious == nullptr) return;
  if (KDComplexUnit* theDisplaced = inPrevious->mTargetState.mNextChainPart;
      theDisplaced != nullptr && theDisplaced != this && theDisplaced->mTargetState.mPreviousChainPart == inPrevious) {
    theDisplaced->mTargetState.mPreviousChainPart = nullptr;
  }
  inPrevious->mTargetState.mNextChainPart = this;
}

// The neighbours are not joined to each other: taking B out of A-B-C leaves A and C unlinked.
void KDComplexUnit::UnlinkChain() {
  // The links are plain pointers: a unit that goes leaves no neighbour
  // pointing at it.
  KDUnitTargetState& theLinks = mTargetState;
  // Each neighbour is cut only where it still points back here.
  if (theLinks.mPreviousChainPart != nullptr && theLinks.mPreviousChainPart->mTargetState.mNextChainPart == this) {
    theLinks.mPreviousChainPart->mTargetState.mNextChainPart = nullptr;
  }
  if (theLinks.mNextChainPart != nullptr && theLinks.mNextChainPart->mTargetState.mPreviousChainPart == this) {
    theLinks.mNextChainPart->mTargetState.mPreviousChainPart = nullptr;
  }
  theLinks.mPreviousChainPart = nullptr;
  theLinks.mNextChainPart = nullptr;
}
