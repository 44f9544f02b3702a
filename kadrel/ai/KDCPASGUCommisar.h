// A commissar does not fight for itself: it keeps a fighting comrade of its
// subgroup under its buff (calamity 43, a one-time area calamity), choosing
// the comrade with the most fighters around it and the worst hurt, and
// checks again every 15 to 70 seconds, or 30 to 180 seconds after a cast.
// Controller kind 15; simulation thread, times are absolute game clock, ms.
// Saved: the base record, then mCastTimer.
#pragma once

#include <vector>

#include "kadrel/ai/KDCPAttackSubGroupUnit.h"

class KDPlayer;

class KDCPASGUCommisar : public KDCPAttackSubGroupUnit {
 public:
  static constexpr int32_t kKind = 15;
  static constexpr int32_t kStateCastBuff = 203;
  static constexpr int32_t kBuffCalamity = 43;
  static constexpr float kPartnerScore = 3.6f;  ///< the least score a new partner needs
  static constexpr float kBuffChance = 0.15f;

  KDCPASGUCommisar(KDCPAttackSubGroup* inSubGroup, KDComplexUnit* inUnit) : KDCPAttackSubGroupUnit(inSubGroup, inUnit) {
    mControllerKind = kKind;
  }
  explicit KDCPASGUCommisar(KDCPAttackSubGroup* inSubGroup) : KDCPAttackSubGroupUnit(inSubGroup) { mControllerKind = kKind; }

  void SetState(int32_t inState, uint32_t inNow) override;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;
  bool TestCondition(int32_t inCode, uint32_t inNow) override;
  void Update(uint32_t inNow) override;
  virtual bool FindBuffPartner();
  virtual void CastBuffOnPartner();
  virtual bool IsBuffDue(uint32_t inNow);

  uint32_t mCastTimer = 0;  ///< saved; the earliest next buff check, game ms
};

/// The units other than inCentre inside the tile square, with hit points,
/// able to act, owned by the player or by one it is not hostile toward, whose
/// primary goal is an attack; a unit of several tiles counts when it
/// overlaps the square; each once, by unit id.
void KDGatherCombatantsInRect(const KDComplexUnit& inCentre, const KDPlayer& inPlayer, int32_t inLeft, int32_t inBottom,
                              int32_t inRight, int32_t inTop, std::vector<KDUnit*>& outUnits);
