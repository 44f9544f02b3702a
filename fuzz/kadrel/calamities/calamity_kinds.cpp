// The game's calamity kinds built from outside records: the input is a
// calamity table of up to eight 264-byte records, each forced to one of the
// game's kind codes. Each class is made from its record, asked its radius
// and target tests, cast once without a caster at a point (or at a unit) of
// a small world and run for a bounded number of ticks, then ended. Nothing
// may crash, hang or leak, and no radius or calamity checksum input may be
// NaN.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityKinds.h"
#include "kadrel/calamities/KDContagionManager.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kKinds[] = {7, 8, 10, 16, 17, 18, 28, 32,
                              5, 6, 13, 14, 15, 19, 21, 22, 25, 31};
// The powers over the map and sight, and the growing forest.
constexpr int32_t kMapKinds[] = {2, 3, 4, 9, 11, 20, 23, 24, 26, 27, 29, 30};
constexpr uint32_t kMostRecords = 8;
constexpr int32_t kTicks = 40;

/// A 16 x 16 map and two players with a unit each, made once.
bool MakeWorld() {
  KDRegisterGameCalamityKinds();
  gWorld.mMap = new KDMap(16, 16, 3, 0);
  for (uint32_t i = 1; i <= 2; ++i) {
    auto* const thePlayer = new KDPlayer(i);
    thePlayer->mSeesAll = 1;
    gWorld.mPlayers[i] = thePlayer;
    auto* const theUnit = new KDUnit();
    theUnit->SetReferenceCount(1);
    theUnit->mTileX = theUnit->mTileY = static_cast<int32_t>(4 * i);
    theUnit->mPosition = GE3DPoint(4.0f * static_cast<float>(i), 4.0f * static_cast<float>(i), 0.0f);
    theUnit->mHitPoints = 10;
    thePlayer->AddUnit(theUnit, false);
  }
  gWorld.mNumberOfPlayers = 3;
  gWorld.mLocalPlayerIndex = 1;
  return true;
}

void Run(KDCalamityClass& ioClass, std::unique_ptr<KDCalamity> inCalamity) {
  if (inCalamity == nullptr) return;
  if (ioClass.Start(*inCalamity)) {
    for (int32_t t = 0; t < kTicks; ++t) {
      if (ioClass.Update(*inCalamity, 250.0f) == kkdCalamityFinished) break;
    }
    ioClass.Finish(*inCalamity);
  } else {
    ioClass.Abort(*inCalamity);
  }
  (void)inCalamity->ComputeChecksum();
  if (!std::isfinite(inCalamity->mElapsedTime) || std::isnan(inCalamity->mFloat1)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  static const bool sWorld = MakeWorld();
  static_cast<void>(sWorld);
  using namespace KDCalamityLayout;
  const size_t theCount = std::min<size_t>(inSize / kRecordSize, kMostRecords);
  KDUnit* const theTarget = static_cast<KDUnit*>(gWorld.GetKDPlayer(2)->GetFirstUnit());
  for (size_t i = 0; i < theCount; ++i) {
    KDRecord theRecord(kRecordSize);
    for (uint32_t b = 0; b < kRecordSize; ++b) theRecord.SetByte(b, inData[i * kRecordSize + b]);
    const size_t theChoice = inData[i * kRecordSize] % (std::size(kKinds) + std::size(kMapKinds));
    const int32_t theKind =
        theChoice < std::size(kKinds) ? kKinds[theChoice] : kMapKinds[theChoice - std::size(kKinds)];
    theRecord.SetInt32(kKind.mOffset, theKind);
    // A duration the ticks can reach, so that every calamity also ends on
    // its own.
    theRecord.SetInt32(kDuration.mOffset, static_cast<int32_t>(inData[i * kRecordSize + 1]) * 40);
    std::unique_ptr<KDCalamityClass> theClass = KDMakeCalamityClass(theKind);
    if (theClass == nullptr) std::abort();
    theClass->InitFromDatabaseRecord(theRecord);
    if (std::isnan(theClass->GetAreaRadius())) std::abort();
    const GE3DPoint thePoint{8.0f, 8.0f, 0.0f};
    if (auto* theLocation = dynamic_cast<KDLocationCalamityClass*>(theClass.get()); theLocation != nullptr) {
      for (const int32_t theTile : {-3, 0, 8, 15, 40}) theLocation->IsValidTargetTile(nullptr, theTarget, theTile, 8);
      Run(*theClass, theLocation->MakeCalamity(thePoint, nullptr, 1));
    } else if (auto* theUnitClass = dynamic_cast<KDUnitCalamityClass*>(theClass.get()); theUnitClass != nullptr) {
      theUnitClass->IsValidTargetUnit(nullptr, theTarget);
      Run(*theClass, theUnitClass->MakeCalamity(theTarget, nullptr, 1));
    } else if (auto* theGlobal = dynamic_cast<KDGlobalCalamityClass*>(theClass.get()); theGlobal != nullptr) {
      Run(*theClass, theGlobal->MakeCalamity(nullptr, 1));
    }
    gWorld.GetContagionManager()->Clear();
  }
  return 0;
}
