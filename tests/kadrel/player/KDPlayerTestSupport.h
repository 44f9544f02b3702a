// Helpers of the player tests: a presentation that records what it was
// asked to show, and a cost node with fixed costs.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/player/KDPlayerPresentation.h"

class KDRecordingPresentation : public KDPlayerPresentation {
 public:
  void PlaySound(int32_t inSoundID) override { mSounds.push_back(inSoundID); }
  bool IsSoundPlaying() const override { return false; }
  void ShowText(const UWideString&, float) override { ++mTexts; }
  void ShowStringMessage(int32_t inStringID, float) override { mStrings.push_back(inStringID); }
  void StartUnitEffect(int32_t inEvent, uint32_t) override { mEffects.push_back(inEvent); }
  int32_t StartPing(int32_t, int32_t, int32_t) override { return ++mPings; }
  void StopPing(int32_t, int32_t, int32_t) override { ++mStops; }

  std::vector<int32_t> mSounds;
  std::vector<int32_t> mStrings;
  std::vector<int32_t> mEffects;
  int32_t mTexts = 0;
  int32_t mPings = 0;
  int32_t mStops = 0;
};

/// A technology node with fixed costs by kind (index 2..6), the same for
/// every class; the alternative payment is set on its record data.
class KDFixedCostNode : public KDTechTreeNode {
 public:
  explicit KDFixedCostNode(std::array<float, 7> inCosts) : mCosts(inCosts) { mData = &mRecord; }
  int32_t GetCost(int32_t inKind, int32_t, float inFactor) const override {
    return static_cast<int32_t>(mCosts[static_cast<size_t>(inKind)] * inFactor);
  }

  KDTechTreeNodeData mRecord;
  std::array<float, 7> mCosts;
  int32_t& mAlternative = mRecord.mAlternativeResource;
  int32_t& mStatistic = mRecord.mThresholdStatistic;
  int32_t& mThreshold = mRecord.mStatisticThreshold;
};
