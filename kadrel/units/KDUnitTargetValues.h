// The class, upgrade and unit values that the shared unit functions (sight,
// line of fire, target tests and searches) read and that have no field of
// their own elsewhere. The object record layout the loader reads does not
// place them, so every class, upgrade and unit starts with these defaults.
#pragma once

#include <cstdint>
#include <vector>

class KDComplexUnit;

/// A unit class's values for the target tests and the line of fire.
struct KDClassTargetValues {
  uint8_t mCoverFlag = 0;          ///< units of the class are cover objects (trees)
  uint8_t mPositionalAim = 0;      ///< aims at the target's position; its line of fire ignores heights
  uint8_t mShapeFlags = 0;         ///< bit 0: the target is led; bit 2: elongated
  uint8_t mMelee = 0;              ///< chooses the melee row of the targeting weights
  uint8_t mIgnoresObstacles = 0;   ///< the target search skips the line-of-fire walk
  uint8_t mIgnoresContainers = 0;  ///< a container attacking the unit does not make it a target
  uint8_t mNeverClassified = 0;    ///< the classification answers 0 for units of the class
  uint8_t mHeightCheck = 0;        ///< units standing above their tile's reference height are no target
  uint8_t mCountsWithoutHitPoints = 0;  ///< a unit counts as living with 0 hit points
  int32_t mBuildingState = 0;      ///< 1: a building whose covered tiles come from its sweep bounds
  int32_t mExcludedTargetSet = -1; ///< unit set of classes the class's units never classify as targets; -1 none
  int32_t mLaunchPointCount = 0;   ///< launch points a ballistic shooter fires from in turn
  uint8_t mFreeWorkPoints = 0;     ///< workers and reinforcements: the class's special byte
  // Read by the attack orders.
  uint8_t mAnyTarget = 0;           ///< attacks any part of a chain; in reach without being able to damage
  uint8_t mNoAttackerCount = 0;     ///< its attack orders do not count on their targets
  uint8_t mPursues = 0;             ///< follows a target's own goal point instead of waiting in range
  uint8_t mCanAttackGround = 0;     ///< may be ordered to fire at a point of the ground
  uint8_t mFliesOffAfterAttack = 0;
  uint8_t mFiresFromInside = 0;     ///< passengers of the container fire from inside it
  uint8_t mSpecialAttack = 0;       ///< the upgrade's special-attack flag (high shots, slot 8)
  float mRetargetRatio = 0.0f;      ///< hit-point ratio above which a new target clears state bit 9
  std::vector<int32_t> mCommandIDs; ///< the command buttons the collision attack walks, in order
  uint8_t mBallistic = 0;          ///< units fire ballistic shots: their range test is the ballistic one
  uint8_t mNoForest = 0;           ///< units do not reach a target in a forest unless they may pass through
  int32_t mPatientUnitSet = 0;     ///< unit set whose classes a healer of the class tends; 0: none
};

/// A player's record of a class: the values the target and heal tests read.
struct KDUpgradeTargetValues {
  int32_t mPatientUnitSet = 0;  ///< unit set a healer heals; 0: none
  int32_t mLevel = 0;           ///< a healer heals patients up to its own level
  float mHeightFactor = 1.0f;   ///< scales model heights in the line of fire
  float mSecondAttack = 0.0f;   ///< a second attack lets a unit without attack damage search
  uint8_t mLeadFlag = 0;        ///< aims at the target's predicted position
  float mAccuracyRadius = 0.0f;   ///< how far from the aim point a missile still hits, tiles
  int32_t mAllowanceFactor = 0;   ///< ten-thousandths of a tile per unit of speed a moving shooter may miss by
  uint8_t mHighArc = 0;           ///< missiles fly the high arc
};

/// A complex unit's values for the target tests. Not saved yet: the unit's
/// full saved record comes with its own work; the chain links are derived.
struct KDUnitTargetState {
  uint8_t mCamouflageCapable = 0;  ///< the unit can be camouflaged
  uint8_t mAttacksEveryone = 0;    ///< attacks allies too
  uint8_t mUsesIgnoreList = 0;     ///< skips targets on its ignored-target list
  uint8_t mUntargetable = 0;
  int32_t mBehaviorValue = 0;      ///< the stance mode; 0 aggressive
  int32_t mTargetCount = 0;        ///< positive: the area search offers allies too
  int32_t mFireMode = 0;           ///< 1: firing volleys, which halves a wide tolerance at a moving target
  KDComplexUnit* mPreviousChainPart = nullptr;  ///< gates and walls built as a chain; not owned
  KDComplexUnit* mNextChainPart = nullptr;      ///< not owned
};
