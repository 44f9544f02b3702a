// Menu scene models: playlists, recorded orbits and effect starts.
#include "kadrel/ui/KDUIB3DModel.h"

#include <algorithm>

#include "engine/es/ESDebugOut.h"
#include "engine/ge/GEModel.h"
#include "kadrel/ui/KDUIB3DLighting.h"
#include "kadrel/ui/KDUIB3DRecordData.h"
#include "kadrel/ui/KDUIB3DScene.h"
#include "kadrel/ui/KDUIB3DShadow.h"
#include "rts/units/RTSUnitDescriptor.h"

KDUIB3DModel::KDUIB3DModel(KDUIB3DScene* inScene) : mScene(inScene) {}

KDUIB3DModel::~KDUIB3DModel() {
  mLighting.reset();
  mShadow.reset();
  for (const KDUIB3DDataToRecord& theEntry : mRecordList) {
    if (theEntry.mKind != KDUIB3DDataToRecord::kOrbitals || mAnimation == nullptr) continue;
    const std::vector<float>& theAngles = mAnimation->GetOrbitAngles();
    ESDebugOut("Menu scene model %s records its orbits as %s (first orbit %.3f)\n", mDescriptorName.c_str(),
               theEntry.mID.c_str(), theAngles.empty() ? 0.0f : theAngles[0]);
    KDUIB3DStoreRecordData(theEntry.mID, std::make_unique<KDUIB3DOrbitalData>(theAngles));
  }
  mAnimation.reset();
}

void KDUIB3DModel::CreateAnimation(const KDAnimation::Source& inSource) {
  mAnimation = std::make_unique<KDAnimation>(nullptr, this);
  mAnimation->SetEffectManager(mScene != nullptr ? mScene->GetEffectManager() : nullptr);
  mAnimation->mOrbitFactor = mOrbitalModifier;
  mAnimation->mTreadFactor = mTreadModifier;
  mAnimation->mTurretFactor = mTurretModifier;
  mAnimation->mWheelFactor = mWheelModifier;
  mAnimation->SetSource(inSource);
  mAnimation->AllocatePartArrays();
}

std::vector<GENodeTurn> KDUIB3DModel::MakeNodeTurns(const GEModel& inDrawn) const {
  std::vector<GENodeTurn> theTurns;
  if (mAnimation == nullptr) return theTurns;
  const auto theAdd = [&](const std::vector<std::string>& inNames, const std::vector<float>& inValues, auto inMake) {
    for (size_t i = 0; i < inNames.size() && i < inValues.size(); ++i) {
      const GEModelNode* theNode = inDrawn.FindNode(UWideString(inNames[i]));
      if (theNode == nullptr) continue;
      GENodeTurn theTurn;
      theTurn.mNode = theNode->GetIndex();
      inMake(inValues[i], theTurn);
      theTurns.push_back(theTurn);
    }
  };
  // Orbiting parts and turrets turn about their own up axis, wheels roll
  // about their axle (across the unit's forward y), treads scroll.
  const auto theAboutUp = [](float inAngle, GENodeTurn& ioTurn) { ioTurn.mTurn = UMMatrixRotationZ(inAngle); };
  theAdd(mPartNodes.mOrbitals, mAnimation->GetOrbitAngles(), theAboutUp);
  theAdd(mPartNodes.mTreads, mAnimation->GetTreadOffsets(),
         [](float inOffset, GENodeTurn& ioTurn) { ioTurn.mTextureScroll = inOffset; });
  theAdd(mPartNodes.mTurrets, mAnimation->GetTurretAngles(), theAboutUp);
  theAdd(mPartNodes.mWheels, mAnimation->GetWheelAngles(),
         [](float inAngle, GENodeTurn& ioTurn) { ioTurn.mTurn = UMMatrixRotationX(inAngle); });
  return theTurns;
}

KDUIB3DLighting& KDUIB3DModel::GetOwnLighting() {
  if (mLighting == nullptr) mLighting = std::make_unique<KDUIB3DLighting>();
  return *mLighting;
}

void KDUIB3DModel::SetShadow(std::unique_ptr<KDUIB3DShadow> inShadow) { mShadow = std::move(inShadow); }

void KDUIB3DModel::StartPlaylist() {
  mCurrentEntry = 0;
  if (mPlaylist.empty() || mAnimation == nullptr) return;
  KDUIB3DMAnimationEvent& theFirst = mPlaylist.front();
  mAnimation->SetAnimation(theFirst.mAnimation, GetPosition(), mScale, theFirst.mStartFrame, false, false);
  theFirst.mStartFrame = -1;
}

void KDUIB3DModel::AdvanceAnimation(uint32_t inElapsed) {
  if (mAnimation == nullptr) return;
  if (mPlaylist.empty()) {
    mAnimation->AdvancePartsOnly(inElapsed);
    return;
  }
  bool theEnded = false;
  mAnimation->Advance(inElapsed, GetPosition(), mScale, theEnded);
  if (!theEnded) return;
  mCurrentEntry = (mCurrentEntry + 1) % static_cast<uint32_t>(mPlaylist.size());
  KDUIB3DMAnimationEvent& theEntry = mPlaylist[mCurrentEntry];
  mAnimation->SetAnimation(theEntry.mAnimation, GetPosition(), mScale, theEntry.mStartFrame, false, true);
  // A start frame applies only to the first time its entry plays.
  theEntry.mStartFrame = -1;
}

void KDUIB3DModel::CreateEffect(KDFXManager* inManager, uint32_t inEntry) {
  if (mDescriptor == nullptr) return;
  RTSEffect* theEffect = mDescriptor->GetEffectEntryEffect(inEntry);
  KDFXManager* const theManager =
      inManager != nullptr ? inManager : mScene != nullptr ? mScene->GetEffectManager() : nullptr;
  if (theEffect == nullptr || theManager == nullptr) return;
  // The effect follows the entry's attachment point as the model animates.
  theManager->StartModelEffect(theEffect, this, GetPosition(), static_cast<int32_t>(inEntry),
                               mDescriptor->GetEffectEntryScale(inEntry) * mScale, 1.0f);
}

bool KDUIB3DModel::GetAttachPoint(int32_t inIndex, GE3DPoint& outPoint) const {
  if (mDescriptor == nullptr || inIndex < 0) return false;
  // The descriptor works in the row form (the translation in the last row).
  const UMMatrix& theColumns = mTransformation.GetMatrix();
  UMMatrix theRows;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) theRows.m[r][c] = theColumns.m[c][r];
  }
  uint32_t theSlot = 0, theFrame = 0, theNextFrame = 0;
  float theBlend = 0.0f;
  if (mAnimation != nullptr) {
    theSlot = mAnimation->GetAnimation();
    theFrame = static_cast<uint32_t>(std::max(mAnimation->GetFrame(), 0));
    theNextFrame = static_cast<uint32_t>(std::max(mAnimation->GetNextFrame(), 0));
    theBlend = mAnimation->GetBlend();
  }
  const UMVector3 thePoint = mDescriptor->GetAttachPoint(static_cast<uint32_t>(inIndex), theSlot, theFrame,
                                                         theNextFrame, theBlend, mScale, theRows);
  outPoint = GE3DPoint(thePoint.x, thePoint.y, thePoint.z);
  return true;
}

void KDUIB3DModel::ComputeSoundPlacement(float inVolume, const GE3DPoint&, float& outVolume, float& outPan,
                                         float& outFrequency) {
  // The scene's sounds are heard from where its camera stands: full volume,
  // centred, at their own pitch.
  outVolume = inVolume;
  outPan = 0.0f;
  outFrequency = 1.0f;
}
