// Media tables: loading, look-ups and the media of each record kind.
#include "kadrel/database/KDMediaTables.h"

#include <mutex>

#include "engine/es/ESVerify.h"
#include "engine/ts/TSCriticalSection.h"
#include "kadrel/database/KDDatabaseLayouts.h"

namespace {
KDMediaServices* sMediaServices = nullptr;

// One lock per media class, shared by all records of the class.
TSCriticalSection sGraphicObjectLock;
TSCriticalSection sGraphicEffectLock;
TSCriticalSection sSoundLock;
TSCriticalSection sMusicLock;
TSCriticalSection sButtonLock;

KDRecordTable<KDGraphicObject> sGraphicObjects;
std::array<std::vector<KDGraphicObject*>, kkdGraphicObjectGroups> sGraphicObjectGroups;
KDRecordTable<KDGraphicEffect> sGraphicEffects;
std::mutex sUnpreloadedLock;
std::set<int32_t> sUnpreloadedGraphicEffects;
KDRecordTable<KDSoundObject> sSoundObjects;
KDRecordTable<KDMusicObject> sMusicObjects;
KDRecordTable<KDButtonObject> sButtonObjects;

const std::vector<KDGraphicObject*> kNoGraphicObjects;

// The usual load: one element per record, in file order.
template <class T>
ESResult LoadByIndex(FSBasicFile& inFile, const KDTableLayout& inLayout, KDRecordTable<T>& ioTable,
                     bool (*inKeep)(const KDRecord&)) {
  ioTable.Release();
  return KDReadTable(
      inFile, inLayout, [&](uint32_t inCount) { ioTable.Resize(inCount); },
      [&](uint32_t inIndex, const KDRecord& inRecord) {
        if (inKeep == nullptr || inKeep(inRecord)) ioTable.Set(inIndex, std::make_unique<T>(inRecord));
      });
}
}  // namespace

void KDSetMediaServices(KDMediaServices* inServices) { sMediaServices = inServices; }
KDMediaServices* KDGetMediaServices() { return sMediaServices; }

// ---------------------------------------------------------------- graphics
KDGraphicObject::KDGraphicObject(const KDRecord& inRecord)
    : KDMedia(sGraphicObjectLock),
      mDescriptorName(inRecord.GetWideText(KDGraphicLayout::kDescriptorName)),
      mGroup(inRecord.GetInt32(KDGraphicLayout::kGroup)),
      mPresent(inRecord.GetInt32(KDGraphicLayout::kPresent)),
      mKeptFlag(inRecord.GetByte(KDGraphicLayout::kKeptFlag)) {
  if (mDescriptorName.IsEmpty()) mDescriptorName = "StandIn";
}

KDGraphicObject::~KDGraphicObject() { ReleaseAllUses(); }

ESResult KDGraphicObject::LoadMedia() {
  ++mLoadCount;
  return sMediaServices != nullptr ? sMediaServices->LoadGraphicObject(*this) : keseOK;
}

void KDGraphicObject::UnloadMedia() {
  if (sMediaServices != nullptr) sMediaServices->UnloadGraphicObject(*this);
}

ESResult KDLoadDBGraphics(FSBasicFile& inFile) {
  // A record whose present flag is 0 is dropped.
  return LoadByIndex(inFile, KDGraphicLayout::kTable, sGraphicObjects, [](const KDRecord& inRecord) {
    return inRecord.GetInt32(KDGraphicLayout::kPresent) != 0;
  });
}

void KDReleaseDBGraphics() {
  for (auto& theGroup : sGraphicObjectGroups) theGroup.clear();
  sGraphicObjects.Release();
}

uint32_t KDGetGraphicObjectCount() { return sGraphicObjects.GetCount(); }
KDGraphicObject* KDFindGraphicObject(int64_t inIndex) { return sGraphicObjects.Get(inIndex); }

const std::vector<KDGraphicObject*>& KDGetGraphicObjectGroup(uint32_t inGroup) {
  return inGroup < kkdGraphicObjectGroups ? sGraphicObjectGroups[inGroup] : kNoGraphicObjects;
}

void KDBuildGraphicObjectGroups() {
  for (auto& theGroup : sGraphicObjectGroups) theGroup.clear();
  for (uint32_t theIndex = 0; theIndex < sGraphicObjects.GetCount(); ++theIndex) {
    KDGraphicObject* theObject = sGraphicObjects.Get(theIndex);
    if (theObject == nullptr) continue;
    const int32_t theGroup = theObject->GetGroup();
    if (theGroup >= 0 && theGroup < static_cast<int32_t>(kkdGraphicObjectGroups)) {
      sGraphicObjectGroups[theGroup].push_back(theObject);
    }
  }
}

// ---------------------------------------------------------- graphic effects
KDGraphicEffect::KDGraphicEffect(const KDRecord& inRecord)
    : KDMedia(sGraphicEffectLock),
      mID(inRecord.GetInt32(KDGfxEffectLayout::kID)),
      mGroup(inRecord.GetInt32(KDGfxEffectLayout::kGroup)),
      mGraphicObjectIndex(inRecord.GetInt32(KDGfxEffectLayout::kGraphicObject)),
      mLinkIndexes{inRecord.GetInt32(KDGfxEffectLayout::kFirstLink), inRecord.GetInt32(KDGfxEffectLayout::kSecondLink),
                   inRecord.GetInt32(KDGfxEffectLayout::kNextEffect)} {
  // Kept values in record order: 112, 120..152, 168, 172..216, 228.
  size_t theNext = 0;
  mKeptValues[theNext++] = inRecord.GetInt32(KDGfxEffectLayout::kKeptValue112);
  for (uint32_t i = 0; i < KDGfxEffectLayout::kKeptValues120.mCount; ++i) {
    mKeptValues[theNext++] = inRecord.GetInt32(KDGfxEffectLayout::kKeptValues120, i);
  }
  mKeptValues[theNext++] = inRecord.GetInt32(KDGfxEffectLayout::kKeptValue168);
  for (uint32_t i = 0; i < KDGfxEffectLayout::kKeptValues172.mCount; ++i) {
    mKeptValues[theNext++] = inRecord.GetInt32(KDGfxEffectLayout::kKeptValues172, i);
  }
  mKeptValues[theNext++] = inRecord.GetInt32(KDGfxEffectLayout::kKeptValue228);
  for (uint32_t i = 0; i < mKeptFlags.size(); ++i) mKeptFlags[i] = inRecord.GetByte(KDGfxEffectLayout::kKeptFlags, i);
}

int32_t KDGraphicEffect::GetKeptValue(uint32_t inIndex) const {
  return inIndex < mKeptValues.size() ? mKeptValues[inIndex] : 0;
}
uint8_t KDGraphicEffect::GetKeptFlag(uint32_t inIndex) const {
  return inIndex < mKeptFlags.size() ? mKeptFlags[inIndex] : 0;
}

void KDGraphicEffect::ResolveLinks() {
  mGraphicObject = KDFindGraphicObject(mGraphicObjectIndex);
  mFirstLink = KDGetGraphicEffect(mLinkIndexes[0]);
  mSecondLink = KDGetGraphicEffect(mLinkIndexes[1]);
  mNextEffect = KDGetGraphicEffect(mLinkIndexes[2]);
}

template <class Step>
void KDGraphicEffect::Walk(std::vector<const KDGraphicEffect*>& ioPath, Step&& inStep) {
  // The guard looks at the current path only: a cycle stops, while an effect
  // reached twice through different links is counted twice.
  for (const KDGraphicEffect* theOnPath : ioPath) {
    if (theOnPath == this) return;
  }
  ioPath.push_back(this);
  inStep(*this);
  if (mFirstLink != nullptr) mFirstLink->Walk(ioPath, inStep);
  if (mSecondLink != nullptr) mSecondLink->Walk(ioPath, inStep);
  if (mNextEffect != nullptr) mNextEffect->Walk(ioPath, inStep);
  ioPath.pop_back();
}

ESResult KDGraphicEffect::AcquireEffect(bool inCheckPreloaded) {
  ESResult theResult = keseOK;
  std::vector<const KDGraphicEffect*> thePath;
  Walk(thePath, [&](KDGraphicEffect& ioEffect) {
    ioEffect.mEffectUseCount.fetch_add(1);
    ESResult theStep = keseOK;
    if (ioEffect.mGraphicObject != nullptr) {
      if (inCheckPreloaded && ioEffect.mGraphicObject->GetUseCount() == 0) {
        std::lock_guard<std::mutex> theGuard(sUnpreloadedLock);
        sUnpreloadedGraphicEffects.insert(ioEffect.mID);
      }
      theStep = ioEffect.mGraphicObject->AcquireMedia();
    } else if (ioEffect.mGroup >= 0) {
      for (KDGraphicObject* theObject : KDGetGraphicObjectGroup(static_cast<uint32_t>(ioEffect.mGroup))) {
        const ESResult theOne = theObject->AcquireMedia();
        if (theStep == keseOK) theStep = theOne;
      }
    }
    if (theResult == keseOK) theResult = theStep;
  });
  return theResult;
}

ESResult KDGraphicEffect::ReleaseEffect() {
  std::vector<const KDGraphicEffect*> thePath;
  Walk(thePath, [&](KDGraphicEffect& ioEffect) {
    ioEffect.mEffectUseCount.fetch_sub(1);
    if (ioEffect.mGraphicObject != nullptr) {
      ioEffect.mGraphicObject->ReleaseMedia();
    } else if (ioEffect.mGroup >= 0) {
      for (KDGraphicObject* theObject : KDGetGraphicObjectGroup(static_cast<uint32_t>(ioEffect.mGroup))) {
        theObject->ReleaseMedia();
      }
    }
  });
  return keseOK;
}

ESResult KDLoadDBGfxEffects(FSBasicFile& inFile) {
  const ESResult theResult =
      LoadByIndex(inFile, KDGfxEffectLayout::kTable, sGraphicEffects,
                  [](const KDRecord& inRecord) { return inRecord.GetInt32(KDGfxEffectLayout::kID) >= 1; });
  for (uint32_t theIndex = 0; theIndex < sGraphicEffects.GetCount(); ++theIndex) {
    if (KDGraphicEffect* theEffect = sGraphicEffects.Get(theIndex)) theEffect->ResolveLinks();
  }
  return theResult;
}

void KDReleaseDBGfxEffects() {
  sGraphicEffects.Release();
  std::lock_guard<std::mutex> theGuard(sUnpreloadedLock);
  sUnpreloadedGraphicEffects.clear();
}

uint32_t KDGetGraphicEffectCount() { return sGraphicEffects.GetCount(); }
KDGraphicEffect* KDGetGraphicEffect(int64_t inIndex) { return sGraphicEffects.Get(inIndex); }
std::set<int32_t> KDGetUnpreloadedGraphicEffects() {
  std::lock_guard<std::mutex> theGuard(sUnpreloadedLock);
  return sUnpreloadedGraphicEffects;
}

// ------------------------------------------------------------------ sounds
namespace {
UWideString AfterFirstBackslash(const UWideString& inPath) {
  const uint32_t theSlash = inPath.Find(UWideString("\\"));
  return theSlash == UWideString::kNotFound ? inPath : inPath.GetSubstring(theSlash + 1);
}
}  // namespace

KDSoundObject::KDSoundObject(const KDRecord& inRecord)
    : KDMedia(sSoundLock),
      mFileName(AfterFirstBackslash(inRecord.mStrings.empty() ? UWideString() : inRecord.mStrings[0])),
      mDefinitionName(inRecord.GetWideText(KDSoundLayout::kDefinitionName)),
      mVolume(static_cast<float>(inRecord.GetInt32(KDSoundLayout::kVolume)) * 0.01f),
      mLoadParameter1(inRecord.GetInt32(KDSoundLayout::kLoadParameter1)),
      mLoadParameter2(inRecord.GetInt32(KDSoundLayout::kLoadParameter2)),
      mKeptValue(inRecord.GetInt32(KDSoundLayout::kKeptValue)),
      mPlayFlag(inRecord.GetByte(KDSoundLayout::kPlayFlag)) {}

KDSoundObject::~KDSoundObject() { ReleaseAllUses(); }

ESResult KDSoundObject::LoadMedia() {
  // A sound with no file cannot be played; 9 is the sound failure code.
  if (mFileName.IsEmpty()) return keseNotFound;
  return sMediaServices != nullptr ? sMediaServices->LoadSound(*this) : keseOK;
}

void KDSoundObject::UnloadMedia() {
  if (sMediaServices != nullptr) sMediaServices->UnloadSound(*this);
  mSoundID = -1;
}

ESResult KDLoadDBSounds(FSBasicFile& inFile) {
  return LoadByIndex(inFile, KDSoundLayout::kTable, sSoundObjects, nullptr);
}
void KDReleaseDBSounds() { sSoundObjects.Release(); }
uint32_t KDGetSoundObjectCount() { return sSoundObjects.GetCount(); }
KDSoundObject* KDGetSoundObject(int64_t inIndex) { return sSoundObjects.Get(inIndex); }

// ------------------------------------------------------------------- music
KDMusicObject::KDMusicObject(const KDRecord& inRecord)
    : KDMedia(sMusicLock),
      mID(inRecord.GetInt32(KDMusicLayout::kID)),
      mScriptName(inRecord.GetWideText(KDMusicLayout::kScriptName)),
      mSecondName(inRecord.GetWideText(KDMusicLayout::kSecondName)) {
  for (uint32_t i = 0; i < mKeptValues.size(); ++i) mKeptValues[i] = inRecord.GetInt32(KDMusicLayout::kKeptValues, i);
  for (uint32_t i = 0; i < mEpochs.size(); ++i) mEpochs[i] = inRecord.GetByte(KDMusicLayout::kEpochs, i);
  for (uint32_t i = 0; i < mKeptFlags.size(); ++i) mKeptFlags[i] = inRecord.GetByte(KDMusicLayout::kKeptFlags, i);
  const bool theAll = inRecord.GetByte(KDMusicLayout::kAllCivilizations) != 0;
  for (uint32_t i = 0; i < mCivilizations.size(); ++i) {
    mCivilizations[i] = theAll ? 1 : inRecord.GetByte(KDMusicLayout::kCivilizations, i);
  }
}

KDMusicObject::~KDMusicObject() { ReleaseAllUses(); }

bool KDMusicObject::SuitsEpoch(int32_t inEpoch) const {
  return inEpoch >= 0 && inEpoch < static_cast<int32_t>(mEpochs.size()) && mEpochs[inEpoch] != 0;
}
bool KDMusicObject::SuitsCivilization(int32_t inCivilization) const {
  return inCivilization >= 1 && inCivilization <= static_cast<int32_t>(mCivilizations.size()) &&
         mCivilizations[inCivilization - 1] != 0;
}

ESResult KDMusicObject::LoadMedia() { return sMediaServices != nullptr ? sMediaServices->LoadMusic(*this) : keseOK; }
void KDMusicObject::UnloadMedia() {
  if (sMediaServices != nullptr) sMediaServices->UnloadMusic(*this);
}

ESResult KDLoadDBMusicObjects(FSBasicFile& inFile) {
  // Records with id −1 are not stored: the list holds the stored ones only.
  sMusicObjects.Release();
  return KDReadTable(
      inFile, KDMusicLayout::kTable, [](uint32_t) {},
      [](uint32_t, const KDRecord& inRecord) {
        if (inRecord.GetInt32(KDMusicLayout::kID) != -1) {
          sMusicObjects.Append(std::make_unique<KDMusicObject>(inRecord));
        }
      });
}
void KDReleaseDBMusicObjects() { sMusicObjects.Release(); }
uint32_t KDGetMusicObjectCount() { return sMusicObjects.GetCount(); }
KDMusicObject* KDGetMusicObject(int64_t inIndex) { return sMusicObjects.Get(inIndex); }

// ----------------------------------------------------------------- buttons
const KDButtonBorder gButtonBorderTextures[kkdButtonBorderStyles] = {
    {"textures\\square_xborder", 0},       {"textures\\circle_xsilverborder", 1},
    {"textures\\circle_xgoldborder", 1},   {"textures\\octa_xborder", 1},
    {"textures\\border_xOneShot", 1},      {"textures\\border_xEconomicTech", 1},
    {"textures\\border_xMedal", 1},
};

KDButtonObject::KDButtonObject(const KDRecord& inRecord)
    : KDMedia(sButtonLock),
      mTextureName(inRecord.GetWideText(KDButtonLayout::kTextureName)),
      mBorderStyle(inRecord.GetInt32(KDButtonLayout::kBorderStyle)) {
  for (uint32_t i = 0; i < mKeptValues.size(); ++i) mKeptValues[i] = inRecord.GetInt32(KDButtonLayout::kKeptValues, i);
}

KDButtonObject::~KDButtonObject() { ReleaseAllUses(); }

uint8_t KDButtonObject::GetBorderFlag() const {
  if (mBorderStyle < 0 || mBorderStyle >= static_cast<int32_t>(kkdButtonBorderStyles)) return 0;
  return gButtonBorderTextures[mBorderStyle].mFlag;
}

ESResult KDButtonObject::LoadMedia() {
  return sMediaServices != nullptr ? sMediaServices->LoadButton(*this) : keseOK;
}
void KDButtonObject::UnloadMedia() {
  if (sMediaServices != nullptr) sMediaServices->UnloadButton(*this);
}

ESResult KDLoadDBButtons(FSBasicFile& inFile) {
  return LoadByIndex(inFile, KDButtonLayout::kTable, sButtonObjects, nullptr);
}
void KDReleaseDBButtons() { sButtonObjects.Release(); }
uint32_t KDGetButtonObjectCount() { return sButtonObjects.GetCount(); }
KDButtonObject* KDGetButtonObject(int64_t inIndex) { return sButtonObjects.Get(inIndex); }
