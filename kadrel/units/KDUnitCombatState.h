// A complex unit's combat and per-tick state: what a shot carries from its
// launch to its impact, the reload, regeneration, work and fade timers, and
// the kills credited to the unit. Saved with the unit's record once it is
// written whole; checksummed and dumped now (KDComplexUnit.cpp).
#pragma once

#include <cstdint>

class KDUnitClass;

struct KDUnitCombatState {
  /// On a shot, the class whose weapon values it carries; null on ordinary
  /// units. Not owned (classes live as long as the game). The unit that
  /// fired the shot is the unit's mSourceUnit.
  KDUnitClass* mDamageSourceClass = nullptr;
  int32_t mPendingCalamity = 0;      ///< calamity id the unit casts or its shot carries; 0 none
  uint32_t mShotSpread = 0;          ///< launch spread, tiles
  int32_t mReloadCountdown = 0;      ///< ms until the weapon may fire again
  float mReloadRate = 1.0f;          ///< how fast the reload countdown runs
  /// Runs the reload countdown down by one tick of inTick ms at its rate.
  void CountDownReload(uint32_t inTick) {
    if (mReloadCountdown <= 0) return;
    const float theLeft = static_cast<float>(mReloadCountdown) - static_cast<float>(inTick) * mReloadRate;
    mReloadCountdown = theLeft > 0.0f ? static_cast<int32_t>(theLeft) : 0;
  }
  int32_t mWorkTimer = 0;            ///< ms; counted down by CountDownWorkTimer
  int32_t mRegenerationTimer = 0;    ///< ms to the next hit-point regeneration
  int32_t mLastRegeneration = 0;     ///< the amount regenerated last
  uint32_t mConversionStartTime = 0; ///< game ms the conversion attempt began; 0 none
  float mFadeValue = 1.0f;           ///< 0.4 (faded) to 1.0 (fully shown)
  float mGlowValue = 0.0f;           ///< 0 to 1
  uint16_t mKillCount = 0;
  uint8_t mSpecialShotPending = 0;   ///< the next shot carries calamity 40
  uint8_t mIndirectFire = 0;         ///< fires over obstacles
  uint8_t mScatterShots = 0;         ///< shots land at a scattered point
  uint8_t mZoneDamageFlagA = 0;      ///< damage dealt scaled by the zone value, rounded up
  uint8_t mZoneDamageFlagB = 0;      ///< the same, rounded down
  uint8_t mBehaviorOverride = 0;     ///< hits friends as enemies
  uint8_t mLandedFlag = 0;
  uint8_t mNoFire = 0;               ///< the attack step does not fire
  uint8_t mFadeFlags = 0;            ///< bits 1, 2, 4, 8: which reveal tests apply
  uint8_t mRevealed = 0;
};
