// A small world for the world effects: a 16 × 16 map, a local player that
// sees everything, the world's effect manager started on the map, plain
// units and definitions made in code.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "rts/graphics/RTSEffectManager.h"
#include "tests/rts/graphics/RTSEffectTestSupport.h"

#include "kadrel/graphics/KDEffectInstance.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDTileEffectCounts.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectInstancePackage.h"

/// A graphic-effect table of inCount entries, entry i naming the effect
/// inNameOf(i); read back from its start.
inline FSMemoryFile KDTestGfxEffectTable(uint32_t inCount, const std::function<std::string(uint32_t)>& inNameOf) {
  FSMemoryFile theTable;
  theTable.Write(inCount);
  for (uint32_t i = 0; i < inCount; ++i) {
    unsigned char theBytes[208] = {};
    const std::string theName = inNameOf(i);
    std::memcpy(theBytes + 100, theName.data(), std::min<size_t>(theName.size(), 104));
    const auto theID = static_cast<int32_t>(i);
    std::memcpy(theBytes + 204, &theID, 4);
    theTable.Write(theBytes, sizeof theBytes);
  }
  theTable.Rewind();
  return theTable;
}

class KDWorldEffectsFixture : public ::testing::Test {
 protected:
  static constexpr int32_t kSide = 16;

  void SetUp() override {
    gWorld.mMap = new KDMap(kSide, kSide, 3, 0);
    mPlayer = new KDPlayer(1);
    mPlayer->mSeesAll = 1;
    gWorld.mPlayers[1] = mPlayer;
    gWorld.mNumberOfPlayers = 2;
    gWorld.mLocalPlayerIndex = 1;
    KDStartWorldEffects(nullptr, gWorld.mMap, false);
    mRoot = std::filesystem::temp_directory_path() /
            ("kdworldeffects-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(mRoot / "effects");
    mPath = new FSPath();
    mPath->AddDirectory("", mRoot.string(), true);
    mOldCache = gEffectClassManager;
    gEffectClassManager = new RTSEffectManager(mPath);
  }
  void TearDown() override {
    KDSetWorldFXManager(nullptr);
    gTileEffectCounts.Clear();
    gWorld.mPlayers[1] = nullptr;
    delete mPlayer;
    gWorld.mNumberOfPlayers = 0;
    gWorld.mLocalPlayerIndex = -1;
    delete gWorld.mMap;
    gWorld.mMap = nullptr;
    for (RTSEffect* theDefinition : mDefinitions) theDefinition->Dereference();
    for (RTSEffect* theDefinition : mCached) theDefinition->Release();
    gEffectClassManager->Clear();
    delete gEffectClassManager;
    gEffectClassManager = mOldCache;
    mPath->Dereference();
    std::filesystem::remove_all(mRoot);
  }

  /// A definition read through the effect cache from the readable form
  /// (so that saved instances find it again by name); one reference held.
  RTSEffect* Cached(const std::string& inName, const std::string& inFields) {
    RTSWriteTestEffectFile(mRoot / "effects", inName,
                           "version = 28\nnode {\nName = \"" + inName + "\"\n" + inFields + "}\n");
    RTSEffect* const theDefinition = gEffectClassManager->GetEffect(UWideString(inName.c_str()));
    EXPECT_NE(theDefinition, nullptr) << inName;
    if (theDefinition != nullptr) {
      theDefinition->Reference();  // the cache hands out none of its own
      mCached.push_back(theDefinition);
    }
    return theDefinition;
  }

  static KDFXManager& Manager() { return *gFXManager; }

  /// An endless definition (it ends only when removed), changed by inSetUp.
  RTSEffect* Definition(const std::function<void(RTSEffect&)>& inSetUp = {}) {
    auto* theDefinition = new RTSEffect();
    theDefinition->mEndless = 1;
    theDefinition->mStartOutOfView = 1;
    if (inSetUp) inSetUp(*theDefinition);
    mDefinitions.push_back(theDefinition);
    return theDefinition;
  }
  /// A plain unit of the local player on tile (x, y).
  KDUnit* Unit(int32_t inColumn, int32_t inRow) {
    auto* theUnit = new KDUnit();
    theUnit->SetReferenceCount(1);
    theUnit->mTileX = inColumn;
    theUnit->mTileY = inRow;
    theUnit->mPosition = GE3DPoint(static_cast<float>(inColumn), static_cast<float>(inRow), 0.0f);
    theUnit->mHitPoints = 10;
    mPlayer->AddUnit(theUnit, false);
    theUnit->Dereference();  // the player's reference keeps it
    return theUnit;
  }
  /// Starts inDefinition at inPoint and files it; its first instance.
  KDEffectInstance* StartAt(RTSEffect* inDefinition, const GE3DPoint& inPoint, KDUnit* inUnit = nullptr,
                            int32_t* outNumber = nullptr) {
    const int32_t theNumber =
        Manager().StartEffect(inDefinition, &inPoint, inUnit, nullptr, 1.0f, 1.0f, -1, -1, -1);
    if (outNumber != nullptr) *outNumber = theNumber;
    Manager().ProcessPendingInstances();
    RTSEffectInstancePackage* const thePackage = Manager().FindPackage(theNumber, true);
    return thePackage != nullptr && thePackage->GetInstanceCount() != 0
               ? static_cast<KDEffectInstance*>(thePackage->GetInstance(0))
               : nullptr;
  }

  KDPlayer* mPlayer = nullptr;
  std::vector<RTSEffect*> mDefinitions;  ///< one reference each
  std::vector<RTSEffect*> mCached;       ///< one user reference each
  std::filesystem::path mRoot;
  FSPath* mPath = nullptr;
  RTSEffectManager* mOldCache = nullptr;
};
