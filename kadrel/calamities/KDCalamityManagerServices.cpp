// The calamity manager as the unit orders reach it (KDCalamityServices):
// the cast order's view of a class, the target test, the pre-cast and the
// three casts.
#include <map>

#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGCastCalamity.h"

namespace {

// Adapts the calamity manager to the interface through which unit orders use it. Queries copy the
// needed traits of a class into a cached view, and the target test and pre-cast go straight to the
// class. The three casts convert the unsigned unit ids and forward to the manager, which makes and
// starts the calamity. The installer at the end publishes one such adapter and is run by the
// manager's constructor.
class KDCalamityManagerServices : public KDCalamityServices {
 public:
  explicit KDCalamityManagerServices(KDCalamityManager& ioManager) : mManager(ioManager) {}

  const KDCalamityClassInfo* GetCalamityClass(int32_t inType) override {
    const KDCalamityClass* const theClass = mManager.GetCalamityClass(inType);
    if (theClass == nullptr) return nullptr;
    // The table never changes after start-up, so a view once made stays true.
    KDCalamityClassInfo& theInfo = mInfos[inType];
    theInfo.mKind = theClass->mKind;
    theInfo.mTargetKind = theClass->GetTargetKind();
    theInfo.mRange = theClass->mCastRange;
    theInfo.mManaCost = theClass->GetManaCost();
    theInfo.mFiresAsWeapon = theClass->FiresAsWeapon() ? 1 : 0;
    theInfo.mTargetsUnits = theClass->AimsAtTargetPoint() ? 1 : 0;
    theInfo.mCentredOnCaster = theClass->mTargetIsCaster;
    theInfo.mSeveralCasters = theClass->mLocatedAtCaster;
    // The duration is passed on only when the announce value is nonzero: a duration of 5000 with
    // announce 0 yields 0.
    theInfo.mDisplayValue = theClass->mAnnounce != 0 ? theClass->mDuration : 0.0f;
    return &theInfo;
  }
  int32_t GetTechCalamityType(const KDPlayer& inPlayer, int32_t inTechID) override {
    return inPlayer.mTechTree != nullptr
               ? KDCalamityManager::GetTechnologyCalamityType(inPlayer.mTechTree->GetDatabaseRecord(inTechID))
               : 0;
  }
  /// The unit commands that cast powers come with their table.
  int32_t GetCommandCalamity(int32_t) override { return 0; }
  bool CheckTarget(int32_t inType, KDComplexUnit& inCaster, int32_t inTileX, int32_t inTileY,
                   KDUnit* inTarget) override {
    KDCalamityClass* const theClass = mManager.GetCalamityClass(inType);
    // An unknown type counts as an invalid target, and so does any answer other than kkdctcValid.
    return theClass != nullptr &&
           theClass->CheckTarget(&inCaster, inTileX, inTileY, true, false, true, inTarget, inCaster.GetOwner()) ==
               kkdctcValid;
  }
  void PreCast(int32_t inType, KDComplexUnit& inCaster, int32_t inTileX, int32_t inTileY) override {
    if (KDCalamityClass* const theClass = mManager.GetCalamityClass(inType); theClass != nullptr) {
      theClass->PrepareCast(&inCaster, inTileX, inTileY);
    }
  }
  bool CastGlobal(int32_t inType, uint32_t inCasterID, uint32_t inPlayer) override {
    // An unsigned id of 4294967295 becomes -1, which the manager reads as no caster.
    return mManager.CastGlobalCalamity(inType, static_cast<int32_t>(inCasterID), inPlayer);
  }
  bool CastLocation(int32_t inType, uint32_t inCasterID, const GE3DPoint& inPoint, uint32_t inPlayer) override {
    // The target id -1 means that no unit can override the point, so the calamity lands exactly
    // where the order says.
    return mManager.CastLocationCalamity(inType, static_cast<int32_t>(inCasterID), inPoint, inPlayer, -1);
  }
  bool CastUnit(int32_t inType, uint32_t inCasterID, uint32_t inTargetID, uint32_t inPlayer) override {
    return mManager.CastUnitCalamity(inType, static_cast<int32_t>(inCasterID), static_cast<int32_t>(inTargetID),
                                     inPlayer);
  }
  bool HasSharedMana(const KDPlayer&) override { return false; }

 private:
  // Held by reference, so the manager must outlive this adapter.
  KDCalamityManager& mManager;
  std::map<int32_t, KDCalamityClassInfo> mInfos;
};

}  // namespace

void KDInstallCalamityServices(KDCalamityManager& ioManager) {
  // The adapter is made on the first call and never deleted, so the published pointer stays valid.
  // A later call with another manager would still publish the adapter of the first. Only the
  // reference is stored here, which matters because the manager is still being constructed.
  static KDCalamityManagerServices* sServices = new KDCalamityManagerServices(ioManager);
  gCalamityServices = sServices;
}
