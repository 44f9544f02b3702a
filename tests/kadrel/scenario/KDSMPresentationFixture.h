// A small world for the scenario presentation: a flat map, soldiers and
// camera units owned by player 1, a scenario manager as the world's, the
// interface hooks recorded, a communications object and a descriptor whose
// animation slots have known frames.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/fs/FSPath.h"
#include "engine/se/SESoundManager.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/core/KDFileNames.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/scenario/KDSMAnimationManager.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMDialogMessage.h"
#include "kadrel/scenario/KDSMInterfaceHooks.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "kadrel/world/KDWorld.h"
#include "rts/units/RTSUnitDescriptor.h"

/// What the scenario posted to the interface, in order.
struct KDSMRecordedPost {
  std::string mKind;
  std::string mText;
  uint32_t mTime = 0;
};

class KDSMPresentationFixture : public KDUnitMapFixture {
 protected:
  static constexpr int32_t kSoldierID = 40;
  /// Frames of the descriptor's slots: 0..4 for every slot.
  static constexpr uint32_t kLastFrame = 4;

  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(32);
    mSavedPlayers = gWorld.mNumberOfPlayers;
    gWorld.mNumberOfPlayers = 3;
    gCinematicMode = 0;
    gCinematicScenario = 0;
    gCinematicSavedSpeed = 0.0f;
    gWorld.mGameSpeed = 1.0f;
    gSimulationSeam.mTickSeconds = 0.1f;
    gSimulationSeam.mTickLength = 100;
    mManager = new KDScenarioManager();
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset(mManager);
    mSoldier = MakeClass(kSoldierID, 5);
    KDRegisterUnitClass(mSoldier);
    for (auto& theTiming : mDescriptor.mAnimationTimings) {
      theTiming.mFirstFrame = 0;
      theTiming.mLastFrame = kLastFrame;
      theTiming.mFrameTime = 100;
      theTiming.mTransitionTime = 0;
      theTiming.mLoops = 0;
    }
    // Loaded model data with no dropped frames, as the graphics leave it.
    for (auto& theMedia : mDescriptor.mAnimationMedia) theMedia.mModelData = new RTSUnitDescriptor::UnitDescModelData();
    gCommunications = &mCommunications;
    gScenarioIsContainedName = &KDIsContainedRelativeName;
    KDSMInterfaceHooks& theHooks = KDSMGetInterfaceHooks();
    theHooks.mAddDialogLine = [this](const KDSMDialogMessage& inMessage, const UWideString& inSpeaker, uint32_t inTime) {
      mPosts.push_back({"line", inMessage.mText.ToUTF8() + "|" + inSpeaker.ToUTF8(), inTime});
    };
    theHooks.mStopScreenText = [this] { mPosts.push_back({"stop", "", 0}); };
    theHooks.mPopToGameForm = [this] { mPosts.push_back({"pop", "", 0}); };
    theHooks.mBeginCinematic = [this] { mPosts.push_back({"begin", "", 0}); };
    theHooks.mEndCinematic = [this](float, float, float, float) { mPosts.push_back({"end", "", 0}); };
    theHooks.mScenarioEnd = [this](int32_t inOutcome) { mPosts.push_back({"scenario end", std::to_string(inOutcome), 0}); };
    gCameraControl.EndPath();
    gCameraControl.StopFollowingUnit();
    gCameraControl.StopLookingAt();
  }
  void TearDown() override {
    gCameraControl.EndPath();
    gCameraControl.StopFollowingUnit();
    gCameraControl.StopLookingAt();
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
    for (RTSUnit* theUnit = mOwner->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      // Pooled units keep their fields for the next test: none may keep
      // this test's descriptor.
      static_cast<KDComplexUnit*>(theUnit)->SetDescriptorOverride(nullptr);
      mOwner->ScheduleUnitRemoval(theUnit, true);
    }
    mOwner->RemoveScheduledUnits();
    KDReleaseUnitClass(kSoldierID);
    for (auto& theMedia : mDescriptor.mAnimationMedia) {
      theMedia.mModelData->Dereference();
      theMedia.mModelData = nullptr;
    }
    KDSMGetInterfaceHooks() = KDSMInterfaceHooks{};
    gScenarioIsContainedName = nullptr;
    gCommunications = nullptr;
    if (gSoundManager == mSounds) gSoundManager = nullptr;
    delete mSounds;
    if (mSoundPath != nullptr) mSoundPath->Dereference();
    if (!mSoundRoot.empty()) std::filesystem::remove_all(mSoundRoot);
    gCinematicMode = 0;
    gCinematicScenario = 0;
    gCinematicSavedSpeed = 0.0f;
    gWorld.mGameSpeed = 1.0f;
    gWorld.mNumberOfPlayers = mSavedPlayers;
    KDUnitMapFixture::TearDown();
  }

  /// A soldier of player 1 on tile (inX, inY), found by the world by id.
  KDComplexUnit* Add(int32_t inX, int32_t inY, float inZ = 0.0f) {
    KDComplexUnit* const theUnit = MakeUnit(mSoldier, static_cast<float>(inX), static_cast<float>(inY), mOwner);
    theUnit->mModelTransformation(3, 2) = inZ;
    mOwner->AddUnit(theUnit, false);
    theUnit->SetDescriptorOverride(&mDescriptor);
    theUnit->mHitPoints = 10;
    return theUnit;
  }
  /// Removes a unit from the world, as a deleted camera unit is.
  void Remove(KDComplexUnit* inUnit) {
    inUnit->SetDescriptorOverride(nullptr);
    mOwner->ScheduleUnitRemoval(inUnit, true);
    mOwner->RemoveScheduledUnits();
  }

  /// A sound folder with ".wav" tones of the given names and lengths (ms),
  /// and a sound manager reading it.
  void MakeSounds(const std::vector<std::pair<std::string, uint32_t>>& inSounds) {
    mSoundRoot = std::filesystem::temp_directory_path() / ("kdsmpresentation-" + std::to_string(::getpid()));
    std::filesystem::create_directories(mSoundRoot);
    for (const auto& [theName, theMilliseconds] : inSounds) {
      std::ofstream theFile(mSoundRoot / theName, std::ios::binary);
      const std::vector<uint8_t> theBytes = ToneFile(8000, theMilliseconds * 8);
      theFile.write(reinterpret_cast<const char*>(theBytes.data()), static_cast<std::streamsize>(theBytes.size()));
    }
    mSoundPath = new FSPath();
    mSoundPath->AddDirectory("", mSoundRoot.string(), true);
    mSounds = new SESoundManager(mSoundPath, nullptr, 8, 0);
    gSoundManager = mSounds;
  }

  std::vector<std::string> PostKinds() const {
    std::vector<std::string> theKinds;
    for (const KDSMRecordedPost& p : mPosts) theKinds.push_back(p.mKind);
    return theKinds;
  }

  KDScenarioManager* mManager = nullptr;
  KDUnitClass* mSoldier = nullptr;
  RTSUnitDescriptor mDescriptor;
  KDCommunications mCommunications;
  std::vector<KDSMRecordedPost> mPosts;
  uint32_t mSavedPlayers = 0;
  std::filesystem::path mSoundRoot;
  FSPath* mSoundPath = nullptr;
  SESoundManager* mSounds = nullptr;

 private:
  /// A mono 16-bit ".wav" file of inFrames frames at inRate.
  static std::vector<uint8_t> ToneFile(uint32_t inRate, uint32_t inFrames) {
    std::vector<uint8_t> theBytes;
    auto the32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) theBytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto the16 = [&](uint16_t v) {
      theBytes.push_back(static_cast<uint8_t>(v));
      theBytes.push_back(static_cast<uint8_t>(v >> 8));
    };
    const uint32_t theData = inFrames * 2;
    theBytes.insert(theBytes.end(), {'R', 'I', 'F', 'F'});
    the32(36 + theData);
    theBytes.insert(theBytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    the32(16);
    the16(1);
    the16(1);
    the32(inRate);
    the32(inRate * 2);
    the16(2);
    the16(16);
    theBytes.insert(theBytes.end(), {'d', 'a', 't', 'a'});
    the32(theData);
    theBytes.resize(theBytes.size() + theData, 0);
    return theBytes;
  }
};
