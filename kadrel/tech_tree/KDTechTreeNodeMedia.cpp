// The media a technology brings: its unit class, the button, graphic and
// sound objects its research events use, the technologies they name, the
// interface textures of a new look and the upgrade class. Taken by the
// data pre-loading thread when a player queues the technology and let go
// when the research ends.
#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/ge/GETexture.h"
#include "engine/ge/GETextureManager.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechEvents.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeEpoch.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"

namespace {
constexpr uint32_t kUnitTechnologyFlag = 0;
constexpr uint32_t kRelevantClassFlag = 26;
constexpr int32_t kUpgradeKind = 7;
constexpr int32_t kOneTimeKind = 8;
constexpr int32_t kCalamityCommand = 41;
constexpr int32_t kButtonEffect = 1;
constexpr int32_t kAttributeEffect = 2;
constexpr int32_t kAreaEffectAttribute = 40;
constexpr int32_t kGraphicEffect = 6;
constexpr int32_t kTechnologyEffect = 10;
constexpr int32_t kInterfaceLookEffect = 12;
constexpr int32_t kClassConversionEffect = 19;

thread_local bool tPaced = false;
/// The nodes whose media this thread is taking or letting go of now: an
/// event naming a technology already on the way is not followed again, so
/// event lists that name each other end.
thread_local std::vector<const KDTechTreeNode*> tInProgress;

bool IsSoundEffect(int32_t inType) {
  return (inType >= 15 && inType <= 18) || inType == 20 || inType == 21;
}

// The interface textures of a new look, shared by every player and counted
// by name: the last release lets the texture go.
struct InterfaceTexture {
  int32_t mUses = 0;
  GETexture* mTexture = nullptr;
};
std::mutex sInterfaceTextureLock;
std::map<std::string, InterfaceTexture> sInterfaceTextures;

void ChangeInterfaceTexture(const UWideString& inName, bool inLoad) {
  const std::string theKey = inName.ToUTF8();
  std::lock_guard theGuard(sInterfaceTextureLock);
  if (inLoad) {
    InterfaceTexture& theEntry = sInterfaceTextures[theKey];
    if (theEntry.mUses++ == 0 && gTextureManager != nullptr) {
      theEntry.mTexture = gTextureManager->LoadTexture(inName, GETextureDescription{});
    }
    return;
  }
  const auto theFound = sInterfaceTextures.find(theKey);
  if (theFound == sInterfaceTextures.end()) return;
  if (--theFound->second.mUses > 0) return;
  if (theFound->second.mTexture != nullptr) theFound->second.mTexture->Dereference();
  sInterfaceTextures.erase(theFound);
}

template <class Media>
void Change(Media* inMedia, bool inLoad) {
  if (inMedia == nullptr) return;
  if (inLoad) {
    inMedia->AcquireMedia();
  } else {
    inMedia->ReleaseMedia();
  }
}

void ChangeClassMedia(KDPlayer& ioPlayer, int32_t inClassID, bool inLoad) {
  if (KDGetUnitClass(inClassID) == nullptr) return;
  if (inLoad) {
    ioPlayer.PreloadUnitClass(inClassID);
  } else {
    ioPlayer.ReleaseUnitClass(inClassID);
  }
}

void Pace() {
  if (tPaced) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

/// The effects of one event list, in order; nothing for a list outside the
/// table.
template <class Visit>
void ForEachEffect(int32_t inEventList, Visit&& inVisit) {
  if (inEventList < 0 || inEventList >= static_cast<int32_t>(kkdEventCount)) return;
  const KDEvent& theEvent = gTechnologyEvents[static_cast<size_t>(inEventList)];
  for (uint32_t i = 0; i < theEvent.mEffectCount; ++i) {
    const int32_t theID = theEvent.mEffectIDs[i];
    if (theID < 0 || theID >= static_cast<int32_t>(kkdEffectCount)) continue;
    inVisit(gEventEffects[static_cast<size_t>(theID)]);
  }
}

struct InProgress {
  explicit InProgress(const KDTechTreeNode* inNode) { tInProgress.push_back(inNode); }
  ~InProgress() { tInProgress.pop_back(); }
  InProgress(const InProgress&) = delete;
  InProgress& operator=(const InProgress&) = delete;
  static bool Contains(const KDTechTreeNode* inNode) {
    return std::find(tInProgress.begin(), tInProgress.end(), inNode) != tInProgress.end();
  }
};
}  // namespace

void KDTechTreeNode::SetMediaPacing(bool inPaced) { tPaced = inPaced; }

void KDTechTreeNode::PreloadMedia(KDPlayer& ioPlayer) { ChangeOwnMedia(ioPlayer, true); }

void KDTechTreeNode::UnloadMedia(KDPlayer& ioPlayer) { ChangeOwnMedia(ioPlayer, false); }

void KDTechTreeNode::ChangeOwnMedia(KDPlayer& ioPlayer, bool inLoad) {
  if (mData == nullptr || InProgress::Contains(this)) return;
  const InProgress theGuard(this);
  if (HasFlag(kUnitTechnologyFlag) && KDGetUnitClass(mData->mUnitClass) != nullptr) {
    if (inLoad) {
      ioPlayer.PreloadUnitClass(mData->mUnitClass);
      ioPlayer.PreloadUnitClassTechMedia(mData->mUnitClass);
    } else {
      ioPlayer.ReleaseUnitClass(mData->mUnitClass);
      ioPlayer.ReleaseUnitClassTechMedia(mData->mUnitClass);
    }
  }
  ForEachEffect(mData->mResearchEventList, [&](const KDEventEffect& inEffect) {
    switch (inEffect.mType) {
      case kButtonEffect:
        Change(KDGetButtonObject(inEffect.mButtonObject), inLoad);
        break;
      case kAttributeEffect:
        // Area-effect templates (attribute 40) come with the zones; until
        // they exist there is nothing to hold.
        (void)kAreaEffectAttribute;
        break;
      case kGraphicEffect:
        Change(KDFindGraphicObject(inEffect.mParameter), inLoad);
        break;
      case kTechnologyEffect: {
        KDTechTreeNode* theNode = mTechTree != nullptr ? mTechTree->GetDatabaseRecord(inEffect.mTechnologyID) : nullptr;
        if (theNode == nullptr) break;
        if (theNode->IsEpoch()) {
          auto* theEpoch = static_cast<KDTechTreeEpoch*>(theNode);
          if (!inLoad) {
            theEpoch->UnloadMedia(ioPlayer);
            break;
          }
          const int32_t theOwn = mData->mCivilization;
          theEpoch->PreloadMediaForCivilization(
              ioPlayer, theOwn >= 1 && theOwn <= 11 ? theOwn : (mTechTree != nullptr ? mTechTree->mCivilization : 0));
        } else if (inLoad) {
          theNode->PreloadMedia(ioPlayer);
        } else {
          theNode->UnloadMedia(ioPlayer);
        }
        break;
      }
      case kInterfaceLookEffect:
        if (const KDGraphicObject* theLook = KDFindGraphicObject(inEffect.mParameter)) {
          ChangeInterfaceTexture(theLook->GetDescriptorName() + UWideString("b"), inLoad);
          ChangeInterfaceTexture(theLook->GetDescriptorName() + UWideString("a"), inLoad);
        }
        break;
      case kClassConversionEffect:
        ChangeClassMedia(ioPlayer, inEffect.mUnitClassID, inLoad);
        ChangeClassMedia(ioPlayer, inEffect.mSecondUnitClassID, inLoad);
        break;
      default:
        if (IsSoundEffect(inEffect.mType)) Change(KDGetSoundObject(inEffect.mSoundObject), inLoad);
        break;
    }
    Pace();
  });
  if (GetKind() == kUpgradeKind && mData->mUpgradeClass != 0) {
    ChangeClassMedia(ioPlayer, mData->mUpgradeClass, inLoad);
    Pace();
  }
  // Kind 8 with command 41 holds a calamity class, and computer players are
  // told of each technology; both come with their own services.
  (void)kOneTimeKind;
  (void)kCalamityCommand;
}

bool KDTechTreeNode::IsRelevantForCivilization(int32_t inCivilization) const {
  if (mData == nullptr || mIsDisabled != 0) return false;
  if (inCivilization >= 1 && inCivilization <= 11 && !AllowsCivilization(inCivilization)) return false;
  if (HasFlag(kUnitTechnologyFlag)) {
    KDUnitClass* theClass = KDGetUnitClass(mData->mUnitClass);
    if (theClass == nullptr) return false;
    return theClass->IsBuilding() || theClass->TestFlag(kRelevantClassFlag) || theClass->mKind == 6 ||
           theClass->mKind == 22;
  }
  const KDPlayer* thePlayer = GetPlayer();
  if (thePlayer != nullptr && thePlayer->IsComputerPlayer() && GetKind() == kUpgradeKind) return true;
  bool theChangesLook = false;
  ForEachEffect(mData->mResearchEventList,
                [&](const KDEventEffect& inEffect) { theChangesLook |= inEffect.mType == kInterfaceLookEffect; });
  return theChangesLook;
}

void KDTechTreeEpoch::PreloadMediaForCivilization(KDPlayer& ioPlayer, int32_t inCivilization) {
  if (InProgress::Contains(this)) return;
  mPreloadedTechnologies.clear();
  for (auto& [theID, theNode] : mTechnologies) {
    if (!theNode->IsRelevantForCivilization(inCivilization)) continue;
    theNode->PreloadMedia(ioPlayer);
    mPreloadedTechnologies.push_back(theID);
  }
  ChangeOwnMedia(ioPlayer, true);
}

void KDTechTreeEpoch::UnloadMedia(KDPlayer& ioPlayer) {
  if (InProgress::Contains(this)) return;
  const std::vector<int32_t> theRecorded = std::move(mPreloadedTechnologies);
  mPreloadedTechnologies.clear();
  for (int32_t theID : theRecorded) {
    if (KDTechTreeNode* theNode = FindNode(theID)) theNode->UnloadMedia(ioPlayer);
  }
  ChangeOwnMedia(ioPlayer, false);
}
