// Media tables: loading, look-ups and the media of each record kind.
#include "kadrel/database/KDMediaTables.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/es/ESVerify.h"
#include "engine/ge/GEModelManager.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GETextureManager.h"
#include "engine/se/SEConductor.h"
#include "rts/sounds/RTSSound.h"
#include "engine/se/SESMInstanceNode.h"
#include "engine/se/SESoundManager.h"
#include "engine/tm/TMTime.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/u/URandom.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTerrainTables.h"
#include "rts/units/RTSUnitDescriptor.h"
#include "rts/units/RTSUnitManager.h"
#include "rts/units/RTSUnitMediaSources.h"

namespace {
// Keeps the records of graphic objects, graphic effects, sounds, music and buttons, and loads
// their media when a first user asks. The KDMedia base counts the users under one lock per kind;
// the classes here supply the load and unload steps, which go to the managers and to the installed
// sources. A graphic effect passes its uses on to the graphic objects reached through its links.
// Graphics therefore have to be loaded before effects, and the groups built before an effect that
// names a group is acquired. Music records also feed a shuffled playlist, and a report at the end
// lists what is in use.
KDMediaServices* sMediaServices = nullptr;
// Unloading hands media back to the sources found here at that moment, so they should stay the
// same while media are loaded.
KDMediaSources sMediaSources;

// One lock per media class, shared by all records of the class.
TSCriticalSection sGraphicObjectLock;
// UnloadMedia runs with the class lock held, so separate locks keep an unload in one kind from
// blocking users of another.
TSCriticalSection sGraphicEffectLock;
TSCriticalSection sSoundLock;
TSCriticalSection sMusicLock;
TSCriticalSection sButtonLock;

KDRecordTable<KDGraphicObject> sGraphicObjects;
// Borrowed pointers into sGraphicObjects, valid only as long as that table is not released or
// reloaded.
std::array<std::vector<KDGraphicObject*>, kkdGraphicObjectGroups> sGraphicObjectGroups;
KDRecordTable<KDGraphicEffect> sGraphicEffects;
// Guards the set below, which AcquireEffect fills while other threads may read it. Being a set, it
// names an effect once however often it was used.
std::mutex sUnpreloadedLock;
std::set<int32_t> sUnpreloadedGraphicEffects;
KDRecordTable<KDSoundObject> sSoundObjects;
KDRecordTable<KDMusicObject> sMusicObjects;
KDRecordTable<KDButtonObject> sButtonObjects;

// Returned by reference for a group out of range, so it must have static lifetime.
const std::vector<KDGraphicObject*> kNoGraphicObjects;

// The usual load: one element per record, in file order.
template <class T>
ESResult LoadByIndex(FSBasicFile& inFile, const KDTableLayout& inLayout, KDRecordTable<T>& ioTable,
                     bool (*inKeep)(const KDRecord&)) {
  // Destroys the former records, whose destructors unload media still in use. Pointers to them
  // held elsewhere are stale from here on.
  ioTable.Release();
  return KDReadTable(
      inFile, inLayout, [&](uint32_t inCount) { ioTable.Resize(inCount); },
      [&](uint32_t inIndex, const KDRecord& inRecord) {
        // A refused record leaves its slot empty, which keeps index and record number equal;
        // records refer to each other by that number. A null inKeep accepts every record.
        if (inKeep == nullptr || inKeep(inRecord)) ioTable.Set(inIndex, std::make_unique<T>(inRecord));
      });
}
}  // namespace

void KDSetMediaServices(KDMediaServices* inServices) { sMediaServices = inServices; }
KDMediaServices* KDGetMediaServices() { return sMediaServices; }
void KDSetMediaSources(const KDMediaSources& inSources) { sMediaSources = inSources; }
const KDMediaSources& KDGetMediaSources() { return sMediaSources; }

namespace {
KDMediaPreferences CurrentPreferences() {
  // Asked anew at each load, so a changed preference reaches only media loaded afterwards. Without
  // a source the default values apply.
  return sMediaSources.mPreferences != nullptr ? sMediaSources.mPreferences() : KDMediaPreferences{};
}
}  // namespace

// ---------------------------------------------------------------- graphics
KDGraphicObject::KDGraphicObject(const KDRecord& inRecord)
    : KDMedia(sGraphicObjectLock),
      mDescriptorName(inRecord.GetWideText(KDGraphicLayout::kDescriptorName)),
      mGroup(inRecord.GetInt32(KDGraphicLayout::kGroup)),
      mPresent(inRecord.GetInt32(KDGraphicLayout::kPresent)),
      mKeptFlag(inRecord.GetByte(KDGraphicLayout::kKeptFlag)) {
  // Gives LoadMedia a name to ask for even when the record has none.
  if (mDescriptorName.IsEmpty()) mDescriptorName = "StandIn";
}

// Has to happen in this destructor: once the base destructor runs, the object is no longer a
// KDGraphicObject and its UnloadMedia cannot be reached. The other media classes do the same.
KDGraphicObject::~KDGraphicObject() { ReleaseAllUses(); }

namespace {
// Taking and giving back the simulation's holds is rare (once per object and
// game); one lock keeps a second caller from reading a descriptor that the
// first is still loading.
std::mutex sSimulationHoldLock;
}  // namespace

// The first call takes one use of the media and keeps it, so later calls are a flag test and the
// returned pointer stays valid until ReleaseSimulationHold.
RTSUnitDescriptor* KDGraphicObject::GetSimulationDescriptor() {
  // Without the descriptor cache (tools and tests without the engine) there
  // is nothing to load, now or later.
  if (gUnitDescriptorManager == nullptr) return nullptr;
  // Pairs with the release store below: a thread that sees the flag set also sees mSimulationHeld
  // and the descriptor written before it.
  if (!mSimulationAsked.load(std::memory_order_acquire)) {
    std::lock_guard theGuard(sSimulationHoldLock);
    // Tested again under the lock, because a caller that waited may find the hold already taken; a
    // second acquire would leave a use that nobody gives back.
    if (!mSimulationAsked.load(std::memory_order_relaxed)) {
      // A failure is remembered like a success: later calls return null without trying again until
      // ReleaseSimulationHold clears the flag.
      mSimulationHeld = AcquireMedia() == keseOK;
      mSimulationAsked.store(true, std::memory_order_release);
    }
  }
  // Held, the media stay loaded: no other user's release clears this.
  return mSimulationHeld ? mUnitDescriptor : nullptr;
}

// Gives back the one use taken by GetSimulationDescriptor and tells whether there was one.
// Descriptor pointers handed out earlier must not be used afterwards, since this may have been the
// last use.
bool KDGraphicObject::ReleaseSimulationHold() {
  std::lock_guard theGuard(sSimulationHoldLock);
  const bool theHeld = mSimulationHeld;
  if (theHeld) ReleaseMedia();
  mSimulationHeld = false;
  // Lets the next GetSimulationDescriptor acquire afresh, also when the earlier attempt had
  // failed.
  mSimulationAsked.store(false, std::memory_order_release);
  return theHeld;
}

void KDReleaseSimulationMedia() {
  for (uint32_t theIndex = 0; theIndex < KDGetGraphicObjectCount(); ++theIndex) {
    // Dropped records leave empty slots, hence the null test.
    if (KDGraphicObject* theObject = KDFindGraphicObject(theIndex)) theObject->ReleaseSimulationHold();
  }
}

ESResult KDGraphicObject::LoadMedia() {
  // Counted before the outcome is known, so failed attempts are included in the report's load
  // figures.
  ++mLoadCount;
  const KDMediaPreferences thePreferences = CurrentPreferences();
  // The second flag picks the descriptor's no-blood effects: blood hidden
  // where the build allows it at all.
  const bool theBloodFlag = !thePreferences.mShowBlood && thePreferences.mIsBloodAllowed;
  mUnitDescriptor = gUnitDescriptorManager != nullptr
                        ? gUnitDescriptorManager->GetDescriptor(mDescriptorName, thePreferences.mShowBlood,
                                                                theBloodFlag)
                        : nullptr;
  if (!ESVerify(this->mUnitDescriptor != NULL)) return keseNotFound;
  // Animations keep every frame when high-resolution animations are on.
  const bool theHalveFrames = !thePreferences.mHighResolutionAnimations;
  // The same managers and sources are named again in UnloadMedia, which returns what is taken
  // here.
  const ESResult theResult =
      mUnitDescriptor->AcquireMedia(gModelManager, gTextureManager, sMediaSources.mEffectClasses,
                                    sMediaSources.mSoundDefinitions, sMediaSources.mGraphicsPreferences,
                                    theHalveFrames);
  // A failed load holds nothing: the next user tries again.
  if (theResult != keseOK) UnloadMedia();
  return theResult;
}

ESResult KDGraphicObject::UnloadMedia() {
  if (mUnitDescriptor != nullptr) {
    // The descriptor lets go of its media before our reference to it is dropped, because Release
    // may destroy it.
    mUnitDescriptor->ReleaseMedia(gModelManager, gTextureManager, sMediaSources.mEffectClasses,
                                  sMediaSources.mSoundDefinitions);
    mUnitDescriptor->Release();
    // A null pointer marks the media as gone, so a further call does nothing.
    mUnitDescriptor = nullptr;
  }
  return keseOK;
}

ESResult KDLoadDBGraphics(FSBasicFile& inFile) {
  // A record whose present flag is 0 is dropped.
  return LoadByIndex(inFile, KDGraphicLayout::kTable, sGraphicObjects, [](const KDRecord& inRecord) {
    return inRecord.GetInt32(KDGraphicLayout::kPresent) != 0;
  });
}

void KDReleaseDBGraphics() {
  // The groups point into the table, so they are emptied before its objects are destroyed.
  for (auto& theGroup : sGraphicObjectGroups) theGroup.clear();
  sGraphicObjects.Release();
}

uint32_t KDGetGraphicObjectCount() { return sGraphicObjects.GetCount(); }
KDGraphicObject* KDFindGraphicObject(int64_t inIndex) { return sGraphicObjects.Get(inIndex); }

const std::vector<KDGraphicObject*>& KDGetGraphicObjectGroup(uint32_t inGroup) {
  // A negative group cast to unsigned by a caller becomes a huge number and so gets the empty list
  // too.
  return inGroup < kkdGraphicObjectGroups ? sGraphicObjectGroups[inGroup] : kNoGraphicObjects;
}

void KDBuildGraphicObjectGroups() {
  // Starting from empty lists keeps a second call from entering objects twice. A newly loaded
  // graphics table needs this call again, because the lists hold addresses of the former objects.
  for (auto& theGroup : sGraphicObjectGroups) theGroup.clear();
  for (uint32_t theIndex = 0; theIndex < sGraphicObjects.GetCount(); ++theIndex) {
    KDGraphicObject* theObject = sGraphicObjects.Get(theIndex);
    if (theObject == nullptr) continue;
    const int32_t theGroup = theObject->GetGroup();
    // The range is tested on the signed value, so a group of -1 leaves the object in no list.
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
  // Packs scattered record fields into consecutive indexes: offset 112 goes to index 0, the nine
  // values from 120 to 1..9, offset 168 to 10, the twelve from 172 to 11..22, and 228 to 23. A
  // longer block moves the indexes after it, on which callers of GetKeptValue depend.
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

// Turns the stored indexes into pointers. An index without a record becomes null, which Walk and
// the acquire and release steps treat as no link.
void KDGraphicEffect::ResolveLinks() {
  mGraphicObject = KDFindGraphicObject(mGraphicObjectIndex);
  mFirstLink = KDGetGraphicEffect(mLinkIndexes[0]);
  mSecondLink = KDGetGraphicEffect(mLinkIndexes[1]);
  mNextEffect = KDGetGraphicEffect(mLinkIndexes[2]);
}

// Runs inStep on this effect and then, depth first, on what the first link, second link and next
// effect reach. If A links to B and C and both link to D, D is visited twice; if D links back to
// A, that branch ends there. Acquire and release use the same walk, so their visits match as long
// as the links do not change in between.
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
  // Leaves only ancestors on the path. Without it, D in a diamond of links would be skipped on its
  // second arrival.
  ioPath.pop_back();
}

ESResult KDGraphicEffect::AcquireEffect(bool inCheckPreloaded) {
  ESResult theResult = keseOK;
  std::vector<const KDGraphicEffect*> thePath;
  Walk(thePath, [&](KDGraphicEffect& ioEffect) {
    // Counts visits and not callers: an effect reached by two routes gains two from one acquire,
    // and ReleaseEffect takes the same two away.
    ioEffect.mEffectUseCount.fetch_add(1);
    ESResult theStep = keseOK;
    if (ioEffect.mGraphicObject != nullptr) {
      // Must come before AcquireMedia, which raises the use count and would hide that the object
      // had not been loaded beforehand.
      if (inCheckPreloaded && ioEffect.mGraphicObject->GetUseCount() == 0) {
        std::lock_guard<std::mutex> theGuard(sUnpreloadedLock);
        sUnpreloadedGraphicEffects.insert(ioEffect.mID);
      }
      theStep = ioEffect.mGraphicObject->AcquireMedia();
    } else if (ioEffect.mGroup >= 0) {
      // An effect with its own graphic object ignores its group; otherwise every object of the
      // group gets a use.
      for (KDGraphicObject* theObject : KDGetGraphicObjectGroup(static_cast<uint32_t>(ioEffect.mGroup))) {
        const ESResult theOne = theObject->AcquireMedia();
        // Keeps the first failure while the remaining objects are still tried. The line after the
        // loop does the same across the effects of the walk.
        if (theStep == keseOK) theStep = theOne;
      }
    }
    if (theResult == keseOK) theResult = theStep;
  });
  return theResult;
}

ESResult KDGraphicEffect::ReleaseEffect() {
  std::vector<const KDGraphicEffect*> thePath;
  // Mirrors AcquireEffect, including the choice between own object and group. The group lists must
  // not be rebuilt between the two calls, or other objects would be released than were acquired.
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
  // A second pass, because a link may point forward: when record 3 is built, a record 10 it links
  // to does not exist yet and would resolve to null.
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
  // A copy made under the lock, so the caller can go through it while other threads add ids.
  return sUnpreloadedGraphicEffects;
}

// ------------------------------------------------------------------ sounds
namespace {
UWideString AfterFirstBackslash(const UWideString& inPath) {
  const uint32_t theSlash = inPath.Find(UWideString("\\"));
  // Drops the first folder only: "a\b\c" becomes "b\c". A path without a backslash is returned
  // whole.
  return theSlash == UWideString::kNotFound ? inPath : inPath.GetSubstring(theSlash + 1);
}
}  // namespace

// The path comes from the record's first string, and a record without strings gets an empty name,
// which LoadMedia treats as no file. The volume is a whole percentage, so 80 is kept as 0.8.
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
  if (!mDefinitionName.IsEmpty() && sMediaSources.mSoundDefinitions != nullptr) {
    // The definition is optional: when it is missing the load can still succeed, because the
    // result depends on the sound file alone.
    mSoundDefinition = sMediaSources.mSoundDefinitions->AcquireSound(mDefinitionName);
  }
  // No file, or one that does not load: the sound failure code, and nothing
  // stays loaded.
  ESResult theResult = keseNotFound;
  if (!mFileName.IsEmpty() && gSoundManager != nullptr) {
    const ESResult theLoad = gSoundManager->Load(mFileName.ToUTF8(), static_cast<uint32_t>(mLoadParameter1),
                                                 static_cast<uint32_t>(mLoadParameter2), mSoundID);
    if (theLoad == keseOK) theResult = keseOK;
  }
  // Also gives back the definition acquired above, so a failed load leaves neither part behind.
  if (theResult != keseOK) UnloadMedia();
  return theResult;
}

ESResult KDSoundObject::UnloadMedia() {
  // 0 is a valid sound id and -1 means none. Resetting it afterwards keeps a second call from
  // unloading the same id again.
  if (mSoundID >= 0 && gSoundManager != nullptr) gSoundManager->Unload(mSoundID);
  mSoundID = -1;
  if (mSoundDefinition != nullptr) {
    if (ESVerify(sMediaSources.mSoundDefinitions != nullptr))
      sMediaSources.mSoundDefinitions->ReleaseSound(mSoundDefinition);
    mSoundDefinition = nullptr;
  }
  return keseOK;
}

// Loads the file a second time under an id of its own, so that this playback does not depend on
// the record's media, whose use is given back before the function returns.
ESResult KDSoundObject::PlayOneShot(float inFactor, int32_t /*inArgumentA*/, int32_t /*inArgumentB*/,
                                    int32_t* outPlayID) {
  // Set first, so that the failing paths below leave the caller with -1.
  if (outPlayID != nullptr) *outPlayID = -1;
  AcquireMedia();
  ESResult theResult = keseNotFound;
  if (!mFileName.IsEmpty() && gSoundManager != nullptr) {
    int32_t theSoundID = -1;
    if (gSoundManager->Load(mFileName.ToUTF8(), static_cast<uint32_t>(mLoadParameter1),
                            static_cast<uint32_t>(mLoadParameter2), theSoundID) == keseOK) {
      int32_t thePlayID = -1;
      // The caller's factor scales the record's volume: 0.5 with a volume of 0.8 plays at 0.4.
      if (gSoundManager->Play(theSoundID, inFactor * mVolume, thePlayID) == keseOK) {
        // After a successful start the extra load is handed over here and not unloaded in this
        // function. When the start fails, the other branch unloads it at once.
        gSoundManager->RegisterOneShot(theSoundID);
        if (outPlayID != nullptr) *outPlayID = thePlayID;
        theResult = keseOK;
      } else {
        gSoundManager->Unload(theSoundID);
      }
    }
  }
  ReleaseMedia();
  return theResult;
}

// Needs loaded media and gives null without them. The returned node carries a reference that the
// caller must give back with Dereference.
SESMInstanceNode* KDSoundObject::StartInstance() {
  if (mSoundID < 0 || gSoundManager == nullptr) return nullptr;
  return gSoundManager->PlayAndReturnReferencedNode(mSoundID, mVolume, mPlayFlag, 0.0f, 1.0f);
}

int32_t KDSoundObject::StartInstanceID() {
  SESMInstanceNode* theNode = StartInstance();
  if (theNode == nullptr) return -1;
  // The id is read before the reference is dropped, since the node may not outlive it.
  const int32_t theID = theNode->GetPlayID();
  theNode->Dereference();
  return theID;
}

SESMInstanceNode* KDSoundObject::StartInstanceWithParameters(float inVolume, float inPan, float inFrequency,
                                                             uint8_t inLooping) {
  if (mSoundID < 0 || gSoundManager == nullptr) return nullptr;
  // The given volume replaces the record's own and is not multiplied with it. The call takes
  // looping before pan and frequency, an order different from this method's parameters.
  return gSoundManager->PlayAndReturnReferencedNode(mSoundID, inVolume, inLooping, inPan, inFrequency);
}

bool KDSoundObject::IsLooping() const {
  if (mSoundID < 0) return false;
  // A loaded definition overrules the record's play flag, which counts only when there is none.
  if (mSoundDefinition != nullptr) return mSoundDefinition->mLooping != 0;
  return mPlayFlag != 0;
}

SESMInstanceNode* KDSoundObject::StartInstanceAt(const GE3DPoint& inPoint) {
  if (mSoundID < 0 || gSoundManager == nullptr) return nullptr;
  float theVolume = 0.0f, thePan = 0.0f, theAttenuation = 0.0f;
  ComputePositional(inPoint, theVolume, thePan, theAttenuation);
  return gSoundManager->PlayAndReturnReferencedNode(mSoundID, theVolume, mPlayFlag, thePan, 1.0f);
}

void KDSoundObject::ComputePositional(const GE3DPoint& inPoint, float& outVolume, float& outPan,
                                      float& outAttenuation) const {
  // Cleared first, so the caller gets silence in the centre when there is no sound manager.
  outVolume = 0.0f;
  outPan = 0.0f;
  outAttenuation = 0.0f;
  if (gSoundManager == nullptr) return;
  float theHeard = 0.0f;
  gSoundManager->ComputePositional(inPoint, theHeard, outPan, outAttenuation);
  // GetVolume is 0 while the sound is not loaded, so the result is then silent although the pan is
  // still computed. With a volume of 0.8 and 0.5 heard at the point, the result is 0.4.
  outVolume = GetVolume() * theHeard;
}

float KDSoundObject::GetVolume() const { return mSoundID >= 0 ? mVolume : 0.0f; }

ESResult KDLoadDBSounds(FSBasicFile& inFile) {
  return LoadByIndex(inFile, KDSoundLayout::kTable, sSoundObjects, nullptr);
}
void KDReleaseDBSounds() { sSoundObjects.Release(); }
uint32_t KDGetSoundObjectCount() { return sSoundObjects.GetCount(); }
KDSoundObject* KDGetSoundObject(int64_t inIndex) { return sSoundObjects.Get(inIndex); }

// ------------------------------------------------------------------- music
namespace {
// What only sounds uses its own generator: the music order never touches
// the synchronized one. Music thread and table loading only.
URandom sMusicGenerator(214013, 0x80000000u, 2531011, 1);
// Borrowed pointers into sMusicObjects in playing order; entries leave the list as they are handed
// out.
std::deque<KDMusicObject*> sPlaylist;
// While it is null the playlist is not filtered by player.
KDMusicTable::LocalPlayerQuery sLocalPlayerQuery = nullptr;
}  // namespace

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
    // The record's flag for all civilizations overrules its single bytes.
    mCivilizations[i] = theAll ? 1 : inRecord.GetByte(KDMusicLayout::kCivilizations, i);
  }
  const uint32_t theTime = TMGetTime();
  // Each record built seeds the generator again, so a seed given through SeedGenerator lasts only
  // if it is set after the table was loaded. A clock of 0 leaves the seed alone.
  if (theTime != 0) sMusicGenerator.SetSeed(theTime);
}

KDMusicObject::~KDMusicObject() { ReleaseAllUses(); }

bool KDMusicObject::SuitsEpoch(int32_t inEpoch) const {
  // Epochs count from 0 and index the array directly.
  return inEpoch >= 0 && inEpoch < static_cast<int32_t>(mEpochs.size()) && mEpochs[inEpoch] != 0;
}
bool KDMusicObject::SuitsCivilization(int32_t inCivilization) const {
  // Civilizations count from 1, so civilization 1 reads element 0 and 0 suits no music.
  return inCivilization >= 1 && inCivilization <= static_cast<int32_t>(mCivilizations.size()) &&
         mCivilizations[inCivilization - 1] != 0;
}

ESResult KDMusicObject::LoadMedia() {
  // Reported as a failure, so the base resets the use count and a later user tries again.
  if (gConductor == nullptr) return keseNotInitialized;
  return gConductor->LoadScript(mScriptName.ToUTF8(), false);
}

ESResult KDMusicObject::UnloadMedia() {
  // Without a conductor there is no script to let go, and the use count may drop to 0.
  if (gConductor == nullptr) return keseOK;
  // A playing script stays loaded; the base keeps the use count at 1.
  return gConductor->UnloadScript(mScriptName.ToUTF8()) == keseInUse ? keseInUse : keseOK;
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
void KDReleaseDBMusicObjects() {
  // Comes first because the playlist holds raw pointers to the records destroyed next.
  KDMusicTable::ClearPlaylist();
  sMusicObjects.Release();
}
uint32_t KDGetMusicObjectCount() { return sMusicObjects.GetCount(); }
KDMusicObject* KDGetMusicObject(int64_t inIndex) { return sMusicObjects.Get(inIndex); }

KDMusicObject* KDMusicTable::GetNextMusic(KDMusicObject* inPreferred) {
  // The list is refilled only when it has run out, so a change of civilization, epoch or preferred
  // piece has no effect before the next refill.
  if (sPlaylist.empty() && sMusicObjects.GetCount() != 0) {
    for (uint32_t theIndex = 0; theIndex < sMusicObjects.GetCount(); ++theIndex) {
      sPlaylist.push_back(sMusicObjects.Get(theIndex));
    }
    for (size_t i = 1; i < sPlaylist.size(); ++i) {
      const float theDraw = sMusicGenerator.Generate();
      // Swaps element i with one at or before it: for i = 3 a draw of 0.5 gives 1.5, rounded to j
      // = 2. The draw has to lie between 0 and 1 for j to stay within 0..i.
      const size_t j = static_cast<size_t>(std::lround(theDraw * static_cast<float>(i)));
      std::swap(sPlaylist[i], sPlaylist[j]);
    }
    int32_t theCivilization = 0, theEpoch = 0;
    // A query that answers false leaves the whole shuffled list in place.
    if (sLocalPlayerQuery != nullptr && sLocalPlayerQuery(theCivilization, theEpoch)) {
      std::erase_if(sPlaylist, [&](const KDMusicObject* inMusic) {
        return inMusic == nullptr || !inMusic->SuitsCivilization(theCivilization) || !inMusic->SuitsEpoch(theEpoch);
      });
    }
    if (inPreferred != nullptr) {
      const auto theFound = std::find(sPlaylist.begin(), sPlaylist.end(), inPreferred);
      // The preferred piece moves to the front only if it survived the filter: B, C, A with A
      // preferred becomes A, B, C.
      if (theFound != sPlaylist.end()) {
        sPlaylist.erase(theFound);
        sPlaylist.push_front(inPreferred);
      }
    }
  }
  // The filter may have removed everything. The caller then gets null, and the next call fills and
  // filters again.
  if (sPlaylist.empty()) return nullptr;
  KDMusicObject* theNext = sPlaylist.front();
  // Taking the piece off the list means it is not handed out again before the next refill.
  sPlaylist.pop_front();
  return theNext;
}

void KDMusicTable::SetLocalPlayerQuery(LocalPlayerQuery inQuery) { sLocalPlayerQuery = inQuery; }
void KDMusicTable::SeedGenerator(uint32_t inSeed) { sMusicGenerator.SetSeed(inSeed); }
void KDMusicTable::ClearPlaylist() { sPlaylist.clear(); }
const std::deque<KDMusicObject*>& KDMusicTable::GetPlaylist() { return sPlaylist; }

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
  // The style comes unchecked from the record, so it is tested before it indexes the border list;
  // unknown styles give 0.
  if (mBorderStyle < 0 || mBorderStyle >= static_cast<int32_t>(kkdButtonBorderStyles)) return 0;
  return gButtonBorderTextures[mBorderStyle].mFlag;
}

namespace {
// The order must match the texture slots from kUp on, since LoadMedia stores suffix i in slot kUp
// + i. Style 0 with the first suffix asks for "textures\square_xborder_up".
constexpr const char* kButtonBorderSuffixes[] = {"_up", "_down", "_dither", "_Embargo", "_Autocast"};

GETexture* LoadButtonTexture(const UWideString& inName, const GETextureDescription& inDescription) {
  GETexture* theTexture = gTextureManager != nullptr ? gTextureManager->LoadTexture(inName, inDescription) : nullptr;
  // The sampling settings belong to the texture, so they are applied here for the main picture and
  // the borders alike.
  if (theTexture != nullptr) {
    theTexture->SetStageMinFilterMode(0, 2);
    theTexture->SetStageMagFilterMode(0, 2);
    theTexture->SetStageMipFilterMode(0, 1);
    theTexture->SetStageMipMapBias(0, -1.0f);
    theTexture->SetStageTextureAddressingMode(0, 0);
  }
  return theTexture;
}

}  // namespace

GETextureDescription KDDisplayTextureDescription() {
  GETextureDescription theDescription;
  const GERasterizer* theRasterizer = sMediaSources.mRasterizer;
  const GEScreen* theScreen = theRasterizer != nullptr ? theRasterizer->GetSelectedScreen() : nullptr;
  // A width of 800 still sets the switch and 801 does not. Without a rasterizer or a selected
  // screen the default description is returned.
  if (theScreen != nullptr && theScreen->GetCurrentMode().mWidth < 801) {
    theDescription.mSwitches[kkdReducedSizeSwitch] = 1;
  }
  return theDescription;
}

ESResult KDButtonObject::LoadMedia() {
  const GETextureDescription theDescription = KDDisplayTextureDescription();
  mTextures[kMain] = LoadButtonTexture(mTextureName, theDescription);
  // Nothing has been loaded at this point, so there is nothing to drop.
  if (mTextures[kMain] == nullptr) return keseOpenFailed;
  ESResult theResult = keseOK;
  if (mBorderStyle < 0 || mBorderStyle >= static_cast<int32_t>(kkdButtonBorderStyles)) {
    theResult = keseOpenFailed;  // no border of that style exists
  } else {
    const UWideString theBorder(gButtonBorderTextures[mBorderStyle].mTextureName);
    for (uint32_t i = 0; i < std::size(kButtonBorderSuffixes); ++i) {
      GETexture*& theTexture = mTextures[kUp + i];
      theTexture = LoadButtonTexture(theBorder + kButtonBorderSuffixes[i], theDescription);
      // The autocast border may be missing; another missing border makes the load fail. The loop
      // still runs on, and the textures it loaded are dropped together below.
      if (theTexture == nullptr && kUp + i != kAutocast) theResult = keseOpenFailed;
    }
  }
  if (theResult != keseOK) DropTextures();
  return theResult;
}

ESResult KDButtonObject::UnloadMedia() {
  DropTextures();
  return keseOK;
}

void KDButtonObject::DropTextures() {
  // Iterates by reference so that the null reaches the slot itself. That makes the call harmless
  // on empty slots and when repeated.
  for (GETexture*& theTexture : mTextures) {
    if (theTexture != nullptr) theTexture->Dereference();
    theTexture = nullptr;
  }
}

ESResult KDLoadDBButtons(FSBasicFile& inFile) {
  return LoadByIndex(inFile, KDButtonLayout::kTable, sButtonObjects, nullptr);
}
void KDReleaseDBButtons() { sButtonObjects.Release(); }
uint32_t KDGetButtonObjectCount() { return sButtonObjects.GetCount(); }
KDButtonObject* KDGetButtonObject(int64_t inIndex) { return sButtonObjects.Get(inIndex); }

ESResult KDReloadButtonTextures() {
  // Held for the whole loop. GetUseCount enters this same lock again, so the code relies on a
  // thread being able to take it twice.
  TSCriticalSectionGuard theGuard(sButtonLock);
  for (uint32_t theIndex = 0; theIndex < sButtonObjects.GetCount(); ++theIndex) {
    KDButtonObject* theButton = sButtonObjects.Get(theIndex);
    // The class lock is held, so the count cannot change under us.
    if (theButton == nullptr || theButton->IsLoading() || theButton->GetUseCount() <= 0) continue;
    // Stops before the autocast slot, the one LoadMedia allows to be empty; an empty slot ends the
    // function with keseNotFound.
    for (uint32_t theTexture = KDButtonObject::kMain; theTexture <= KDButtonObject::kEmbargo; ++theTexture) {
      GETexture* theLoaded = theButton->mTextures[theTexture];
      const ESResult theResult =
          gTextureManager != nullptr && theLoaded != nullptr ? gTextureManager->ReloadTexture(theLoaded) : keseNotFound;
      // The first failure ends the reload, so buttons before it have new textures and those after
      // it keep their old ones.
      if (theResult != keseOK) return theResult;
    }
  }
  return keseOK;
}

// ------------------------------------------------------------- media report
void KDDumpMediaTables(std::FILE* inFile) {
  if (inFile == nullptr) return;
  std::fprintf(inFile, "\n\nMEDIA DUMP OF ALL GRAPHIC EFFECTS THAT WERE NOT LOADED CORRECTLY\n\n");
  for (const int32_t theID : KDGetUnpreloadedGraphicEffects()) {
    std::fprintf(inFile,
                 "The Graphic Effect %d (name not available in release) was used without being preloaded, notify a "
                 "programmer about this.\n",
                 theID);
  }
  std::fprintf(inFile, "\n\n**********Graphic Object Table REFERNECES*********\n\n");
  for (uint32_t i = 0; i < sGraphicObjects.GetCount(); ++i) {
    const KDGraphicObject* theObject = sGraphicObjects.Get(i);
    // Objects without a current user are left out here; the load counts further down cover them.
    if (theObject == nullptr || theObject->GetUseCount() <= 0) continue;
    const UWideString& theName = theObject->GetDescriptorName();
    std::fprintf(inFile, "\t%s (filename) has a media count of %d\n",
                 theName.IsEmpty() ? "Unknown" : theName.ToUTF8().c_str(), theObject->GetUseCount());
  }
  std::fprintf(inFile, "\n----] Loading from disk for Graphic Object Table [-----\n");
  for (uint32_t i = 0; i < sGraphicObjects.GetCount(); ++i) {
    const KDGraphicObject* theObject = sGraphicObjects.Get(i);
    // The load count is not lowered by an unload, so this part also lists objects that are no
    // longer in use. A number above 1 means loading was attempted more than once.
    if (theObject == nullptr || theObject->GetLoadCount() <= 0) continue;
    std::fprintf(inFile, "Times loaded from disk for \t%s is: %d\n", theObject->GetDescriptorName().ToUTF8().c_str(),
                 theObject->GetLoadCount());
  }
  std::fprintf(inFile, "\n\n**********Sound Object Table*********\n\n");
  for (uint32_t i = 0; i < sSoundObjects.GetCount(); ++i) {
    const KDSoundObject* theSound = sSoundObjects.Get(i);
    if (theSound == nullptr || theSound->GetUseCount() <= 0) continue;
    // The definition's name is printed only when the definition is loaded; otherwise the file name
    // identifies the sound.
    const UWideString& theName =
        theSound->GetSoundDefinition() != nullptr ? theSound->GetDefinitionName() : theSound->GetFileName();
    std::fprintf(inFile, "\t%s has a media count of %d\n", theName.ToUTF8().c_str(), theSound->GetUseCount());
  }
  std::fprintf(inFile, "\n\n**********Button Database Table*********\n\n");
  for (uint32_t i = 0; i < sButtonObjects.GetCount(); ++i) {
    const KDButtonObject* theButton = sButtonObjects.Get(i);
    if (theButton == nullptr || theButton->GetUseCount() <= 0) continue;
    std::fprintf(inFile, "\t%s (filename) has a media count of %d\n", theButton->GetTextureName().ToUTF8().c_str(),
                 theButton->GetUseCount());
  }
  std::fprintf(inFile, "\n\n**********Terrain Table*********\n\n");
  for (uint32_t i = 0; i < KDTerrainTable::GetCount(); ++i) {
    const KDTerrainEntry* theEntry = KDTerrainTable::Get(i);
    // Terrain entries are kept elsewhere but follow the same rule: an empty slot or an entry
    // without users is skipped.
    if (theEntry == nullptr || theEntry->GetUseCount() <= 0) continue;
    std::fprintf(inFile, "\t%s has a media count of %d\n", theEntry->GetBaseTexture().ToUTF8().c_str(),
                 theEntry->GetUseCount());
  }
}
