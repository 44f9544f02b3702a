// Effect definition nodes: defaults, links between nodes, the derived values
// that loading computes, and the lookups the instances use.
#include "rts/graphics/RTSEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/es/ESVerify.h"
#include "rts/graphics/RTSEffectManager.h"

// Keeps a tree of effect definition nodes and derives from it what playback needs. SetDefaults
// puts a node into its blank state, and after loading FinishLoad works down the tree to compute
// durations, switch off curves that do nothing and refresh the follow flags. A parent link holds a
// reference on both ends, so unlinking a node can free it. FinishLoad therefore needs the children
// linked first, since durations come from below and follow flags from above.
RTSEffect::RTSEffect() { SetDefaults(); }

RTSEffect::~RTSEffect() {
  if (mModel != nullptr || mSound != nullptr || mTexture != nullptr) UnloadOwnData(nullptr);
  // Unlinks the children so that none keeps a pointer to a destroyed parent.
  RemoveAllChildren();
  SetParent(nullptr);
}

void RTSEffect::SetDefaults() {
  SetParent(nullptr);
  RemoveAllChildren();
  mName = "New";
  mModelName = mSoundName = mTextureName = mFileName = UWideString();
  mOrientation = GEOrientation{};
  mEmitInterval = {100, 100, 0, 0, 0};
  mEmitCount = {1, 1, 0, 0, 0};
  mEmitSpeed = {2.0f, 2.0f, 0.0f, 0.0f, 0};
  mOffsetX = mOffsetY = mOffsetZ = mOrbitSpeed = mSpinSpeed = RTSEffectFloatValue{};
  mSize = {0.5f, 0.5f, 0.0f, 0.0f, 0};
  mOpacity = {1.0f, 0.0f, 0.0f, 0.0f, 1};
  mColor1 = mColor2 = GEColor{};
  mColorSpread = mColor2Spread = 0.0f;
  mColor1Source = mColor2Source = mColorCurve = 0;
  mWind = mShakeStrength = mShakeRadius = mDrag = mGroundOffset = mGravity = RTSEffectRandomFloat{};
  mBounce = {1.0f, 0.0f};
  mDelay = mFirstEmitDelay = RTSEffectRandomTime{};
  mLifetime = {1000, 0};
  mModel = nullptr;
  mSound = nullptr;
  mTexture = nullptr;
  mDirectionSpread = 0.0f;
  mHealthThreshold = 0.5f;
  mDataUseCount = 0;
  mVersion = 0;
  mFrameDuration = 100;
  mIndex = 0;
  // -1 stands for endless; GetTimeScale then applies no scaling.
  mDuration = -1;
  mInstanceBudget = 0;
  mLiveInstances = 0;
  mBlendMode = mOrientationMode = mDecalMode = 0;
  mFacing = 2;
  mTimeMode = mMinimapMode = 0;
  mDetailLevel = 1;
  mPriority = 2;
  mTileLimit = 0;
  mEndsWhenBehind = 1;
  mIgnoreFog = mAnimatedModel = mFollowsUnitInTree = mHitsUnits = mHitsGround = mSpinIsAngle = 0;
  mModelAlternateMode = 1;
  mEmitOnContact = mEmitter = mEndOnUnitHit = mEndOnGroundHit = mEndWhenUnitGone = mEndAtHealth = 0;
  mScaleByDistance = 0;
  mTileDecal = 1;
  mFlatSound = mCountOnUnit = mReserved = mOptional = mSortByDepth = mEndless = 0;
  mStartOutOfView = mAlwaysUpdate = mEmitOutOfView = 0;
  mInterpolateFrames = 1;
  mKeepOnGround = mHasSound = mFollowsUnit = mHasModel = 0;
  mVisible = mShowWhileSuppressed = mShowWhenHidden = 1;
  mNoTreeVisibility = 0;
  mDataLoading = 0;
  // Derived from the orientation, so it must come after the reset of mOrientation.
  mConstantOrientation = mOrientation.IsZero() ? 1 : 0;
}

namespace {
/// Brings the flag up to date on a whole tree, parents first: a node linked
/// while its own parent was still being read could not see the ancestors
/// above it.
void UpdateFollowsUnitInSubtree(RTSEffect& ioNode) {
  ioNode.UpdateFollowsUnitInTree();
  for (RTSEffect* theChild : ioNode.mChildren) UpdateFollowsUnitInSubtree(*theChild);
}
}  // namespace

void RTSEffect::FinishLoad() {
  // Runs before ClearConstantCurves because it reads the curve flag of mEmitInterval, which that
  // call may zero.
  ComputeDuration();
  ClearConstantCurves();
  UpdateFollowsUnitInSubtree(*this);
}

void RTSEffect::ComputeDuration() {
  // Unsigned arithmetic throughout, as the stored times are: an endless
  // child (−1) is the largest value and wins every comparison.
  const uint32_t theDelay = static_cast<uint32_t>(mDelay.mBase) + mDelay.mSpread / 2;
  // Half the spread is added to the base: 1000 with a spread of 200 counts as 1100.
  uint32_t theLife = static_cast<uint32_t>(mLifetime.mBase) + mLifetime.mSpread / 2;
  size_t theEmitting = mEmitter != 0 ? mChildren.size() : 0;
  // If the first emission would come after the node's life ends, nothing is emitted and the
  // children add no time.
  if (static_cast<uint32_t>(mFirstEmitDelay.mBase) > theLife) theEmitting = 0;
  uint32_t theInterval = mEmitInterval.mStart;
  // With a curve the interval varies, and the shorter end is used.
  if (mEmitInterval.mCurve != 0) theInterval = std::min(mEmitInterval.mStart, mEmitInterval.mEnd);
  if (theInterval != 0 && theEmitting != 0) {
    // Cuts the life back to the last whole interval: 1000 with an interval of 300 gives 900. The
    // outer test keeps a zero interval out of the division.
    const double theSteps = std::floor(static_cast<double>(theLife) / static_cast<double>(theInterval));
    theLife = static_cast<uint32_t>(theSteps) * theInterval;
  }
  uint32_t theLongest = 0;
  if (theEmitting != 0) {
    for (RTSEffect* theChild : mChildren) {
      // The child's own duration, with its descendants, must be current before it is compared.
      theChild->ComputeDuration();
      theLongest = std::max(theLongest, static_cast<uint32_t>(theChild->mDuration));
    }
  }
  if (mEndless != 0 || theLongest == 0xFFFFFFFFu) {
    mDuration = -1;
  } else {
    // The longest child is counted from the end of the trimmed life: 900 + 400 + a delay of 50
    // gives 1350.
    mDuration = static_cast<int32_t>(theLife + theLongest + theDelay);
  }
}

// Zeroes the curve flag wherever IsConstant holds, here and in all nodes below.
void RTSEffect::ClearConstantCurves() {
  for (RTSEffectCountValue* theValue : {&mEmitInterval, &mEmitCount})
    if (theValue->IsConstant()) theValue->mCurve = 0;
  for (RTSEffectFloatValue* theValue :
       {&mEmitSpeed, &mOffsetX, &mOffsetY, &mOffsetZ, &mOrbitSpeed, &mSpinSpeed, &mSize, &mOpacity})
    if (theValue->IsConstant()) theValue->mCurve = 0;
  ClearConstantColorCurve();
  for (RTSEffect* theChild : mChildren) theChild->ClearConstantCurves();
}

void RTSEffect::ClearConstantColorCurve() {
  const bool theSameColors = mColor1.mRed == mColor2.mRed && mColor1.mGreen == mColor2.mGreen &&
                             mColor1.mBlue == mColor2.mBlue;
  // Equal base colours are not enough: a different source or a nonzero spread could still make the
  // two ends differ.
  if (theSameColors && mColor1Source == mColor2Source && mColorSpread == 0.0f && mColor2Spread == 0.0f)
    mColorCurve = 0;
}

void RTSEffect::UpdateFollowsUnitInTree() {
  // Cleared first, so a node moved away from a following ancestor loses the flag. The walk starts
  // at the node itself.
  mFollowsUnitInTree = 0;
  for (const RTSEffect* theNode = this; theNode != nullptr; theNode = theNode->mParent) {
    if (theNode->mFollowsUnit == 1) {
      mFollowsUnitInTree = 1;
      break;
    }
  }
}

void RTSEffect::SetParent(RTSEffect* inParent) {
  RTSEffect* theOld = mParent;
  // The new link takes its references before the old one gives them up, so setting the same parent
  // again cannot drop a count to zero in between. The parent's mChildren is left to the caller.
  mParent = inParent;
  if (inParent != nullptr) {
    Reference();
    inParent->Reference();
  }
  if (theOld != nullptr) {
    theOld->Dereference();
    // Last: the link may have held this node's final reference.
    Dereference();
  }
}

int RTSEffect::RemoveChild(uint32_t inIndex) {
  if (inIndex >= mChildren.size()) return kRTSResultMalformed;
  RTSEffect* theChild = mChildren[inIndex];
  // Must leave the list before the unlink, which may drop the child's final reference. A bad index
  // changes nothing.
  mChildren.erase(mChildren.begin() + inIndex);
  theChild->SetParent(nullptr);
  return kRTSResultOK;
}

void RTSEffect::RemoveAllChildren() {
  while (!mChildren.empty()) RemoveChild(0);
}

// Searches depth first and returns the first match, or null. The node it is called on is not
// tested.
RTSEffect* RTSEffect::FindByIndex(int32_t inIndex) const {
  for (RTSEffect* theChild : mChildren) {
    if (theChild->mIndex == inIndex) return theChild;
    if (RTSEffect* theFound = theChild->FindByIndex(inIndex)) return theFound;
  }
  return nullptr;
}

float RTSEffect::GetTimeScale(int32_t inWantedMs) const {
  // A wanted duration of 0 or below has nothing to fit into: no scaling.
  if (inWantedMs <= 0 || mDuration == -1) return 1.0f;
  // Stored duration over wanted duration: 2000 ms fitted into 1000 gives 2.0.
  return static_cast<float>(static_cast<uint32_t>(mDuration)) / static_cast<float>(inWantedMs);
}

void RTSEffect::SetFlagRecursive(int inWhich, bool inValue, std::vector<RTSEffect*>& ioVisited) {
  // A node reached twice is handled once, which also ends the recursion on a loop. The same list
  // must be passed down the whole walk.
  if (std::find(ioVisited.begin(), ioVisited.end(), this) != ioVisited.end()) return;
  ioVisited.push_back(this);
  const uint8_t theValue = inValue ? 1 : 0;
  switch (inWhich) {
    case krtsefStartOutOfView: mStartOutOfView = theValue; break;
    case krtsefAlwaysUpdate: mAlwaysUpdate = theValue; break;
    case krtsefEmitOutOfView: mEmitOutOfView = theValue; break;
    case krtsefEndsWhenBehind: mEndsWhenBehind = theValue; break;
    case krtsefSortByDepth: mSortByDepth = theValue; break;
    default: break;
  }
  for (size_t i = mChildren.size(); i-- > 0;) mChildren[i]->SetFlagRecursive(inWhich, inValue, ioVisited);
}

int RTSEffect::Release() {
  // Read before the drop, since it decides the path. At exactly two, one reference is left and the
  // manager, if present, is asked to remove the effect; at one or below nothing is dropped and the
  // result is still OK.
  const int32_t theCount = GetReferenceCount();
  if (theCount > 2) {
    Dereference();
  } else if (theCount == 2) {
    Dereference();
    if (RTSEffectManager* theManager = RTSEffectManager::GetInstance()) theManager->RemoveEffect(this);
  }
  return kRTSResultOK;
}
