// Ambient sound: the table, the counts, the phase of the day, the loop and
// one-shot rules and the stepping of volumes.
#include "kadrel/graphics/KDAmbientSoundManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/fs/FSBasicFile.h"
#include "engine/se/SESMInstanceNode.h"
#include "engine/se/SESoundManager.h"
#include "engine/tm/TMTime.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIForest.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"

// Turns counts of what is on screen into background sound. On a frame for which IsUpdateDue
// answers true, units and trees go through the analyzer's CountUnit and CountTree, and Update then
// reads the counts. Its rules mostly just set a target volume per entry; Step moves the real
// volumes towards the targets, and SetVolume starts, adjusts or stops the playing node. One-shot
// sounds skip targets and go out through PlayOnce, paced by each entry's mNextTime. ReadTable must
// have filled an entry before SetEnabled can fetch its sound object, and the counts are cleared at
// the end of each Update.
KDAmbientSoundManager gAmbientSoundManager;

namespace {
/// A volume this small or less is silence.
constexpr float kSilence = 0.005f;
/// How late the work call may come before it is rescheduled unheard, ms.
constexpr uint32_t kLateLimit = 12000;

// Builds the value byte by byte, lowest first, so it needs no alignment and does not depend on the
// host's byte order: bytes 44, 1, 0, 0 give 44 + 256 = 300. The caller keeps inOffset + 4 within
// the record.
int32_t AmbientReadInt(const unsigned char* inRecord, uint32_t inOffset) {
  uint32_t theValue = 0;
  for (uint32_t i = 0; i < 4; ++i) theValue |= static_cast<uint32_t>(inRecord[inOffset + i]) << (8 * i);
  return static_cast<int32_t>(theValue);
}

// Reinterprets the four bytes as a float. Infinity and NaN become 0, because a NaN volume would
// fail every comparison in Step and spoil the clamps in the rules.
float AmbientReadFloat(const unsigned char* inRecord, uint32_t inOffset) {
  const uint32_t theBits = static_cast<uint32_t>(AmbientReadInt(inRecord, inOffset));
  float theValue = 0.0f;
  std::memcpy(&theValue, &theBits, sizeof(theValue));
  return std::isfinite(theValue) ? theValue : 0.0f;
}
}  // namespace

// The node is stopped before the media it plays from is given back. Its reference is dropped even
// when the sound manager is already gone.
KDAmbientSound::~KDAmbientSound() {
  if (mNode != nullptr) {
    if (gSoundManager != nullptr) gSoundManager->Stop(mNode, true);
    mNode->Dereference();
  }
  if (mSoundObject != nullptr) mSoundObject->ReleaseMedia();
}

uint32_t KDAmbientCounts::GetLargestGroup() const {
  uint32_t theLargest = 0;
  for (const auto& [theGroup, theCount] : mGroups) theLargest = std::max(theLargest, theCount);
  return theLargest;
}

// A unit passes several independent tests, so it may add to more than one count: a kind 6 unit can
// raise mC and, through its goal, also mG2, mA53 or mA8. Facts left at their defaults add nothing.
void KDAmbientWorldAnalyzer::CountUnit(const KDAmbientUnitFacts& inFacts) {
  const auto Has = [&](uint32_t inBit) { return inFacts.mHasAbility && inFacts.mHasAbility(inBit); };
  KDAmbientCounts& c = mCounts;
  if (inFacts.mKind == 6) {
    c.mC += 1;
    if (inFacts.mGoalCode == 4002) c.mG2 += 1;
    if (inFacts.mGoalCode == 4004 && inFacts.mActionKind == 6 && inFacts.mHasActionTarget) {
      if (inFacts.mActionTargetAbility53) {
        c.mA53 += 1;
      } else if (inFacts.mActionTargetMarker) {
        c.mA8 += 1;
      }
    }
  } else if (inFacts.mKind != 22 && Has(2) && inFacts.mGroup >= 0 && inFacts.mMovementKind == 1) {
    c.mGroups[inFacts.mGroup] += 1;
  }
  // The first match wins, so a unit adds to at most one of these five counts. An object of type
  // 326 that also has flag 53 raises mT326, not mB53.
  if (Has(44)) {
    c.mB44 += 1;
  } else if (inFacts.mKind == 24) {
    c.mM += 1;
  } else if (inFacts.mObjectType == 326) {
    c.mT326 += 1;
  } else if (inFacts.mObjectType == 327) {
    c.mT327 += 1;
  } else if (Has(53)) {
    c.mB53 += 1;
  }
  if (inFacts.mActionKind == 2 && (Has(2) || Has(3)) && inFacts.mAttackType >= 1 && inFacts.mAttackType <= 8) {
    c.mA2 += 1;
  }
  // Facts from FactsOf already passed the family and flag tests inside IsIntruder; they matter
  // here for facts filled in some other way.
  if (inFacts.mClassType == 20 && !Has(32) && inFacts.mIntruder) c.mE += 1;
}

// A unit without a class yields the default facts, which CountUnit ignores. The flag test captures
// the class pointer, so the facts must not outlive the class.
KDAmbientUnitFacts KDAmbientWorldAnalyzer::FactsOf(const KDUnit& inUnit, const KDPlayer* inLocal) {
  KDAmbientUnitFacts theFacts;
  const KDUnitClass* const theClass = inUnit.mUnitClass;
  if (theClass == nullptr) return theFacts;
  theFacts.mKind = theClass->mKind;
  theFacts.mObjectType = theClass->mClassID;
  theFacts.mClassType = theClass->mFamily;
  theFacts.mAttackType = theClass->mAttackType;
  // The counting names bits of the class's whole flag set (up to 64).
  theFacts.mHasAbility = [theClass](uint32_t inBit) { return theClass->TestFlag(inBit); };
  if (const KDComplexUnit* const theUnit = inUnit.mComplexUnit) {
    theFacts.mGoalCode = theUnit->mActionID;
    if (const KDUnitGoal* const theGoal = theUnit->mCurrentGoal) {
      // A move goal is the unit's movement; attacking and gathering are its
      // action, aimed at the goal's target.
      if (theGoal->mGoalType == kkdugtLocation) theFacts.mMovementKind = 1;
      // The goal type is passed on unchanged, and CountUnit compares it with 2 and 6. A change to
      // the numbering of goal types would therefore silently change the counts.
      theFacts.mActionKind = theGoal->mGoalType;
      const KDUnit* const theTarget = theGoal->GetTargetUnit();
      if (theTarget != nullptr && theTarget->mUnitClass != nullptr) {
        theFacts.mHasActionTarget = true;
        theFacts.mActionTargetAbility53 = theTarget->mUnitClass->TestFlag(53);
      }
    }
    // The group's address serves only as a key that tells groups apart in mGroups; it is never
    // followed.
    if (theUnit->mActiveGroup != nullptr) theFacts.mGroup = reinterpret_cast<intptr_t>(theUnit->mActiveGroup);
  }
  theFacts.mIntruder = inLocal != nullptr && IsIntruder(inUnit, *inLocal);
  return theFacts;
}

// The town lookup comes last, after the tests of class, owner, hostility and epoch have turned
// most units away. Hostility is asked of the local player towards the owner, not the other way
// round. At epoch 7 the answer is false whatever the town; from 8 on the position decides.
bool KDAmbientWorldAnalyzer::IsIntruder(const KDUnit& inUnit, const KDPlayer& inLocal) {
  constexpr int32_t kAlarmClassType = 20;
  constexpr int32_t kAlarmEpoch = 8;
  const KDUnitClass* const theClass = inUnit.mUnitClass;
  if (theClass == nullptr || theClass->mFamily != kAlarmClassType || theClass->TestFlag(32)) {
    return false;
  }
  const KDPlayer* const theOwner = inUnit.GetOwner();
  if (theOwner == nullptr || theOwner == &inLocal || !inLocal.IsHostileToward(theOwner->GetNumber())) return false;
  if (inLocal.mTechTree == nullptr || inLocal.mTechTree->mCurrentEpoch < kAlarmEpoch) return false;
  return inLocal.FindTownAtPoint(U2DPoint{inUnit.mTileX, inUnit.mTileY}) != nullptr;
}

int32_t KDAmbientWorldAnalyzer::ForestTypeOf(const KDUnit& inTree) {
  const KDAIForest* const theForest = gContinentManager.GetForestAtUnit(&inTree);
  return theForest != nullptr ? theForest->GetVariety() : -1;
}

// The type must be stored before the count rises, since a count of 0 is what marks the first tree.
// Later trees leave the type alone, so a caller may skip the forest lookup once NeedsForestType is
// false.
void KDAmbientWorldAnalyzer::CountTree(int32_t inForestType) {
  if (mCounts.mT == 0) mCounts.mForestType = inForestType;
  mCounts.mT += 1;
}

// All entries exist from the start, so the rules can index them without a null check; Valid tells
// which ones a record filled. The default player finds no sound object while sound is off and then
// stays silent.
KDAmbientSoundManager::KDAmbientSoundManager() {
  mEntries.reserve(kEntryCount);
  for (uint32_t i = 0; i < kEntryCount; ++i) mEntries.push_back(std::make_unique<KDAmbientSound>());
  mOneShot = [this](uint32_t inEntry, float inVolume, float, float) {
    KDSoundObject* const theObject = mEntries[inEntry]->mSoundObject;
    if (theObject != nullptr) theObject->PlayOneShot(inVolume, 0, 0);
  };
}

// Stopping clears each mNode, so the entries' destructors do not drop the same reference twice;
// they only give the media back.
KDAmbientSoundManager::~KDAmbientSoundManager() {
  std::lock_guard theGuard(mLock);
  StopAllLocked();
  mEntries.clear();
}

// A failing read returns at once and leaves the entries read so far in place. When two records
// share an index, the later one wins.
ESResult KDAmbientSoundManager::ReadTable(FSBasicFile& inFile) {
  std::lock_guard theGuard(mLock);
  const uint32_t theSeed = TMGetTime();
  mRandom.SetSeed(theSeed != 0 ? theSeed : 1);
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(theCount);
  if (theResult != keseOK) return theResult;
  // Dividing the remaining bytes avoids the overflow that count times record size could cause.
  // With 456 bytes left, 3 records are accepted and 4 are refused.
  if (theCount > inFile.GetRemaining() / kRecordSize) return keseReadFailed;
  for (uint32_t i = 0; i < theCount; ++i) {
    unsigned char theRecord[kRecordSize];
    theResult = inFile.Read(theRecord, kRecordSize);
    if (theResult != keseOK) return theResult;
    const int32_t theIndex = AmbientReadInt(theRecord, 104);
    // The rules address entries 0 to 32 only: any other index is skipped.
    if (theIndex < 0 || theIndex >= static_cast<int32_t>(kEntryCount)) continue;
    KDAmbientSound& theEntry = *mEntries[static_cast<uint32_t>(theIndex)];
    // A node started with the old values must not play on under the new ones.
    StopEntry(theEntry);
    theEntry.mSoundObjectID = AmbientReadInt(theRecord, 108);
    theEntry.mMaximum = AmbientReadFloat(theRecord, 112);
    theEntry.mStartVolume = AmbientReadFloat(theRecord, 116);
    theEntry.mFadeUp = AmbientReadFloat(theRecord, 120);
    theEntry.mFadeDown = AmbientReadFloat(theRecord, 124);
    theEntry.mChance = AmbientReadFloat(theRecord, 128);
    const int32_t theSeconds = AmbientReadInt(theRecord, 144);
    // Seconds become milliseconds. The cap keeps the product in 32 bits: 4000000 s gives
    // 4000000000, while 5000000 s would wrap to 705032704. Zero or negative seconds give 0, which
    // makes the entry due again at the next update.
    theEntry.mInterval = theSeconds > 0 ? static_cast<uint32_t>(std::min(theSeconds, 4000000)) * 1000u : 0u;
    theEntry.mInTable = true;
  }
  return keseOK;
}

const KDAmbientSound* KDAmbientSoundManager::GetEntry(uint32_t inIndex) const {
  return inIndex < mEntries.size() ? mEntries[inIndex].get() : nullptr;
}

KDAmbientSound* KDAmbientSoundManager::EditEntry(uint32_t inIndex) {
  if (inIndex >= mEntries.size()) return nullptr;
  mEntries[inIndex]->mInTable = true;
  return mEntries[inIndex].get();
}

// Switching on only fetches sound objects and media; the loops start in later updates, when a rule
// raises their targets. Calling it again with the same inOn changes nothing but the reduced
// setting.
void KDAmbientSoundManager::SetEnabled(bool inOn, bool inReduced) {
  std::lock_guard theGuard(mLock);
  if (inOn != mOn) {
    mOn = inOn;
    for (uint32_t i = 1; i < mEntries.size(); ++i) {
      KDAmbientSound& theEntry = *mEntries[i];
      if (!theEntry.mInTable) continue;
      if (inOn) {
        theEntry.mSoundObject = KDGetSoundObject(theEntry.mSoundObjectID);
        if (theEntry.mSoundObject != nullptr) {
          theEntry.mSoundObject->AcquireMedia();
          theEntry.mLooping = theEntry.mSoundObject->IsLooping() ? 1 : 0;
        }
      } else {
        // The node has to stop before its media is released on the next line.
        SetVolume(theEntry, 0.0f);
        if (theEntry.mSoundObject != nullptr) theEntry.mSoundObject->ReleaseMedia();
        theEntry.mSoundObject = nullptr;
      }
    }
  }
  // Takes the lock a second time on the same thread, which works only because the mutex is
  // recursive.
  SetReduced(inReduced);
}

void KDAmbientSoundManager::SetReduced(bool inReduced) {
  std::lock_guard theGuard(mLock);
  if (inReduced == mReduced) return;
  // In reduced mode Update steps the day ambience alone, so any other loop would otherwise play on
  // at its last volume.
  if (inReduced) StopAllLocked();
  mReduced = inReduced;
}

// Drops the entry's one reference and clears the pointer, so a second call is harmless. The target
// is cleared too: the entry stays silent until a rule sets a new one.
void KDAmbientSoundManager::StopEntry(KDAmbientSound& ioEntry) {
  if (ioEntry.mNode != nullptr) {
    if (gSoundManager != nullptr) gSoundManager->Stop(ioEntry.mNode, true);
    ioEntry.mNode->Dereference();
    ioEntry.mNode = nullptr;
  }
  ioEntry.mVolume = 0.0f;
  ioEntry.mTarget = 0.0f;
}

void KDAmbientSoundManager::StopAllLocked() {
  for (auto& theEntry : mEntries) StopEntry(*theEntry);
}

void KDAmbientSoundManager::StopAll() {
  std::lock_guard theGuard(mLock);
  StopAllLocked();
}

void KDAmbientSoundManager::StopAllAndHold() {
  std::lock_guard theGuard(mLock);
  StopAllLocked();
  mHeld = true;
}

void KDAmbientSoundManager::Resume() {
  std::lock_guard theGuard(mLock);
  mHeld = false;
  // Makes the very next frame due instead of waiting out the rest of the old step.
  mNextUpdateFrame = mFrameCounter;
}

// The counter also advances while sound is off or held. Call this once per frame, since each call
// counts as a frame.
bool KDAmbientSoundManager::IsUpdateDue() {
  std::lock_guard theGuard(mLock);
  mFrameCounter += 1;
  return mOn && !mHeld && mFrameCounter >= mNextUpdateFrame;
}

uint32_t KDAmbientSoundManager::PhaseOf(float inTimeOfDay) {
  if (inTimeOfDay >= 0.955f) return 1;
  if (inTimeOfDay >= 0.5f) return 4;
  if (inTimeOfDay >= 0.452f) return 2;
  return 3;
}

void KDAmbientSoundManager::SetVolume(KDAmbientSound& ioEntry, float inVolume) {
  if (inVolume <= 0.0f) {
    StopEntry(ioEntry);
    return;
  }
  if (ioEntry.mNode != nullptr) {
    ioEntry.mVolume = inVolume;
    if (gSoundManager != nullptr) {
      gSoundManager->SetSoundParameters(ioEntry.mNode, inVolume, ioEntry.mPan, ioEntry.mFrequency, false);
    }
    return;
  }
  // A new node begins at mStartVolume, not at inVolume, and mVolume records that, so the following
  // steps fade up from the volume really playing.
  if (ioEntry.mSoundObject != nullptr) {
    ioEntry.mNode = ioEntry.mSoundObject->StartInstanceWithParameters(ioEntry.mStartVolume, ioEntry.mPan,
                                                                       ioEntry.mFrequency, ioEntry.mLooping);
  }
  ioEntry.mVolume = ioEntry.mStartVolume;
}

// Fades by a factor per update. With start 0.1, mFadeUp 1.5 and target 0.2 the volume goes 0.1,
// 0.15, 0.2, the last cut from 0.225. Zero needs the start volume because multiplying would leave
// it at zero.
void KDAmbientSoundManager::Step(KDAmbientSound& ioEntry) {
  float theVolume = ioEntry.mVolume;
  if (theVolume < ioEntry.mTarget) {
    theVolume = theVolume == 0.0f ? ioEntry.mStartVolume : theVolume * ioEntry.mFadeUp;
    theVolume = std::min(theVolume, ioEntry.mTarget);
  } else {
    theVolume = std::max(theVolume * ioEntry.mFadeDown, ioEntry.mTarget);
    // A falling volume shrinks by a factor and would barely ever reach zero, keeping its node
    // alive. With mFadeDown 0.5 it goes 0.0125, 0.00625, and then 0.003125 is taken as 0, which
    // stops the node.
    if (theVolume <= kSilence) theVolume = 0.0f;
  }
  SetVolume(ioEntry, theVolume);
}

// Start 0.1, factor 0.035 and count 4 give a target of 0.24, cut to mMaximum. Raising a negative
// maximum to 0 keeps the clamp's bounds in order.
void KDAmbientSoundManager::Raise(uint32_t inEntry, float inFactor, uint32_t inCount) {
  if (!Valid(inEntry)) return;
  KDAmbientSound& theEntry = *mEntries[inEntry];
  theEntry.mTarget = std::clamp(theEntry.mStartVolume + inFactor * static_cast<float>(inCount), 0.0f,
                                std::max(theEntry.mMaximum, 0.0f));
}

void KDAmbientSoundManager::Fade(uint32_t inEntry) {
  if (!Valid(inEntry)) return;
  if (mEntries[inEntry]->mNode != nullptr) mEntries[inEntry]->mTarget = 0.0f;
}

void KDAmbientSoundManager::PlayOnce(uint32_t inEntry, float inVolume, float inPan, float inFrequency) {
  if (mOneShot) mOneShot(inEntry, inVolume, inPan, inFrequency);
}

// With no flag 53 unit in view the call is made distant: 0.35 to 0.6 of the maximum, from a random
// side. With a maximum of 0.8 that is 0.28 to 0.48; otherwise it plays centred at full 0.8.
void KDAmbientSoundManager::PlayEntryNine(float, uint32_t) {
  KDAmbientSound& theEntry = *mEntries[9];
  float theScale = 1.0f, thePan = 0.0f;
  if (mAnalyzer.mCounts.mB53 == 0) {
    theScale = Range(0.35f, 0.6f);
    thePan = Range(-1.0f, 1.0f);
  }
  const float theFrequency = Range(0.9f, 1.062f);
  PlayOnce(9, theEntry.mMaximum * theScale, thePan, theFrequency);
}

// Runs when the phase or limited sight changes, not at each update, so the target set for entry 7
// stands until the next change. Without entry 7 in the table, entry 9 is not played from here
// either.
void KDAmbientSoundManager::ApplyPhase(uint32_t inPhase, float inTime, uint32_t inNow) {
  if (!Valid(7)) return;
  KDAmbientSound& theSeven = *mEntries[7];
  switch (inPhase) {
    case 3:
      theSeven.mTarget = 0.0f;
      if (Valid(9) && inTime <= 0.07f && inNow >= mEntries[9]->mNextTime && mRandom.Generate() <= mEntries[9]->mChance) {
        PlayEntryNine(inTime, inNow);
        mEntries[9]->mNextTime = inNow + mEntries[9]->mInterval;
      }
      break;
    case 1:
      theSeven.mTarget = theSeven.mMaximum * inTime;
      if (Valid(9) && inNow >= mEntries[9]->mNextTime && mRandom.Generate() <= mEntries[9]->mChance) {
        PlayEntryNine(inTime, inNow);
        mEntries[9]->mNextTime =
            inNow + static_cast<uint32_t>(std::floor(static_cast<float>(mEntries[9]->mInterval) * mRandom.Generate()));
      }
      break;
    case 2:
      // Rises with the time through phase 2: at 0.452 the factor is 0.04, at 0.475 it is 0.5 and
      // at 0.5 it is 1. A maximum of 0.8 thus gives 0.4 at 0.475. The result never falls below the
      // start volume.
      theSeven.mTarget = std::clamp(theSeven.mMaximum * (2.0f * inTime - 0.9f) * 10.0f, theSeven.mStartVolume,
                                    std::max(theSeven.mMaximum, theSeven.mStartVolume));
      break;
    default:
      theSeven.mTarget = theSeven.mMaximum;
      break;
  }
}

void KDAmbientSoundManager::LoopRules(const View& inView, uint32_t inNow) {
  const KDAmbientCounts& c = mAnalyzer.mCounts;
  const float theDensity =
      inView.mVisibleTiles == 0 ? 0.0f : static_cast<float>(c.mT) / static_cast<float>(inView.mVisibleTiles);
  const bool theRuleOne = c.mA53 >= 3;
  if (theRuleOne) Raise(25, 0.035f, c.mA53); else Fade(25);
  if (c.mM >= 1) Raise(31, 0.035f, c.mM); else Fade(31);
  if (c.mB44 >= 1) Raise(30, 0.035f, c.mB44); else Fade(30);
  if (!theRuleOne && c.mC >= 4) {
    Raise(1, 0.04f, c.mC);
    // A playing entry 1 jumps straight to its target instead of fading; a silent one starts at its
    // start volume.
    if (Valid(1)) SetVolume(*mEntries[1], mEntries[1]->mTarget);
  } else {
    Fade(1);
  }
  if (c.mG2 >= 2) Raise(23, 0.035f, c.mG2); else Fade(23);
  if (c.mA8 >= 3) Raise(24, 0.035f, c.mA8); else Fade(24);
  if (c.mA2 >= 5) {
    // This comes after entry 1's own rule, so the zero replaces the target just raised there.
    if (Valid(1)) mEntries[1]->mTarget = 0.0f;
    Raise(2, 0.03f, c.mA2);
  } else {
    Fade(2);
  }
  const uint32_t theLargest = c.GetLargestGroup();
  if (theLargest >= 10) Raise(32, 0.03f, theLargest); else Fade(32);
  if (Valid(8)) mEntries[8]->mTarget = c.mE >= 1 ? mEntries[8]->mMaximum : 0.0f;
  const float f = inView.mVisibleFraction;
  // A middling fraction counts only if it outweighs the trees: 0.3 passes at density 0.1, as 0.3
  // exceeds 0.15, but fails at 0.25, where 0.375 is needed.
  const bool theOpenWater = f > 0.7f || (f > 0.2f && f > 1.5f * theDensity);
  if (theOpenWater && Valid(3)) {
    mEntries[3]->mTarget = mEntries[3]->mMaximum;
  } else {
    Fade(3);
  }
  bool theForest = false;
  if ((mPhase == 3 || mPhase == 1) && !inView.mLimitedSight && (theDensity >= 0.08f || c.mT >= 45)) {
    // Types other than 2 and 3, including -1 for a tree outside any forest, use entry 20.
    const uint32_t theMain = c.mForestType == 2 ? 21 : c.mForestType == 3 ? 22 : 20;
    if (Valid(theMain)) {
      KDAmbientSound& theEntry = *mEntries[theMain];
      theForest = true;
      // A new random target is drawn only when the loop is starting or its interval has passed, so
      // the volume drifts slowly instead of jumping at each update.
      if (theEntry.mTarget == 0.0f || inNow >= theEntry.mNextTime) {
        theEntry.mNextTime = inNow + theEntry.mInterval;
        theEntry.mTarget = std::clamp(Range(0.05f, theEntry.mMaximum + 0.01f), 0.0f, std::max(theEntry.mMaximum, 0.0f));
      }
    }
    for (uint32_t theOther : {20u, 21u, 22u}) {
      if (theOther != theMain) Fade(theOther);
    }
  } else {
    for (uint32_t theOther : {20u, 21u, 22u}) Fade(theOther);
  }
  if (Valid(kDayAmbience)) {
    // The day ambience fills in when no other background applies. If the forest's entry is not in
    // the table, theForest stays false and does not silence it.
    const bool theQuiet = theForest || theOpenWater || inView.mLimitedSight || mPhase == 2 || mPhase == 4;
    mEntries[kDayAmbience]->mTarget = theQuiet ? 0.0f : mEntries[kDayAmbience]->mMaximum;
  }
}

void KDAmbientSoundManager::OneShotRules(const View& inView, uint32_t inNow) {
  const KDAmbientCounts& c = mAnalyzer.mCounts;
  const bool theDay = (mPhase == 3 || mPhase == 1) && !inView.mLimitedSight;
  const bool theNight = inView.mLimitedSight || mPhase == 4 || mPhase == 2;
  const float theDensity =
      inView.mVisibleTiles == 0 ? 0.0f : static_cast<float>(c.mT) / static_cast<float>(inView.mVisibleTiles);
  const auto Due = [&](uint32_t inEntry) { return Valid(inEntry) && inNow >= mEntries[inEntry]->mNextTime; };
  const auto DayCall = [&](uint32_t inEntry, bool inWhen, bool inP, float inLow, float inHigh) {
    if (!inWhen || !Due(inEntry)) return;
    KDAmbientSound& theEntry = *mEntries[inEntry];
    const float r = mRandom.Generate();
    // inP turns the draw round: when true the call plays at or below mChance, when false above it.
    // With mChance 0.3 a draw of 0.2 plays entry 11 but not entry 12. A lost draw leaves mNextTime
    // alone, so the entry tries again at the next update.
    if (inP ? r > theEntry.mChance : r <= theEntry.mChance) return;
    const float theVolume = mRandom.Generate() * theEntry.mMaximum;
    const float thePan = Range(-1.0f, 1.0f);
    PlayOnce(inEntry, theVolume, thePan, Range(inLow, inHigh));
    theEntry.mNextTime = inNow + theEntry.mInterval;
  };
  DayCall(11, c.mB53 >= 1 && theDay, true, 0.865f, 1.066f);
  DayCall(19, c.mT326 >= 1 && theDay, true, 0.805f, 1.096f);
  DayCall(15, c.mT327 >= 1 && theDay, true, 0.825f, 1.11f);
  DayCall(12, theDay, false, 0.8f, 1.065f);
  const auto NightCall = [&](uint32_t inEntry, bool inDense, float inLow, float inHigh) {
    if (!theNight || !Due(inEntry)) return;
    KDAmbientSound& theEntry = *mEntries[inEntry];
    if (mRandom.Generate() <= theEntry.mChance) return;
    // Set before the second draw, so losing that one costs a whole interval of silence, unlike
    // losing the first.
    theEntry.mNextTime = inNow + theEntry.mInterval;
    if (mRandom.Generate() > 0.5f) return;
    float theVolume = theEntry.mMaximum, thePan = 0.0f;
    if (inEntry == 10 && inDense) {
      theVolume *= Range(1.0f, 1.3f);
    } else {
      if (inEntry == 10) theVolume *= Range(0.25f, 0.65f);
      thePan = Range(-1.0f, 1.0f);
    }
    PlayOnce(inEntry, theVolume, thePan, Range(inLow, inHigh));
  };
  NightCall(10, theDensity >= 0.08f, 0.9f, 1.065f);
  NightCall(14, false, 0.795f, 1.125f);
  if (c.mC >= 4 && Due(18)) {
    KDAmbientSound& theEntry = *mEntries[18];
    // The sum is made in 64 bits because a clock value near the 32-bit limit would wrap. With
    // mNextTime 10000 and an interval of 5000 the limit is 27000.
    const uint64_t theLate = static_cast<uint64_t>(theEntry.mNextTime) + theEntry.mInterval + kLateLimit;
    if (inNow > theLate) {
      // Back after a long pause: rescheduled, unheard.
      const float theSpan = static_cast<float>(theEntry.mInterval) - 100.0f + 1.0f;
      uint32_t theDelay = 100u + static_cast<uint32_t>(std::floor(mRandom.Generate() * std::max(theSpan, 1.0f)));
      // The delay lies between 100 ms and the interval. For 5000 the span is 4901, so a draw of
      // exactly 1 would give 5001 and is cut to 5000. Intervals under 100 give 100.
      if (theDelay > std::max(theEntry.mInterval, 100u)) theDelay = std::max(theEntry.mInterval, 100u);
      theEntry.mNextTime = inNow + theDelay;
    } else if (mRandom.Generate() > theEntry.mChance) {
      PlayOnce(18, theEntry.mMaximum, Range(-1.0f, 1.0f), Range(0.6f, 1.2f));
      theEntry.mNextTime = inNow + theEntry.mInterval;
    }
  }
}

void KDAmbientSoundManager::Update(const View& inView, uint32_t inNow) {
  std::lock_guard theGuard(mLock);
  // A frame that began counting before the sound was switched off or held
  // ends here: its counts would raise loops and play calls nobody may hear.
  if (!mOn || mHeld) {
    mAnalyzer.Clear();
    return;
  }
  if (mReduced) {
    if (Valid(kDayAmbience)) {
      mEntries[kDayAmbience]->mTarget = mEntries[kDayAmbience]->mMaximum;
      Step(*mEntries[kDayAmbience]);
    }
  } else {
    const uint32_t thePhase = PhaseOf(inView.mTimeOfDay);
    if (thePhase != mPhase || inView.mLimitedSight != mPhaseLimited) {
      mPhase = thePhase;
      mPhaseLimited = inView.mLimitedSight;
      // Limited sight is treated as phase 4 here, while mPhase keeps the real phase; the rules
      // therefore test limited sight separately.
      ApplyPhase(inView.mLimitedSight ? 4 : thePhase, inView.mTimeOfDay, inNow);
    }
    LoopRules(inView, inNow);
    OneShotRules(inView, inNow);
    // Runs after both rule sets so that each entry moves once, towards its final target. Entries
    // already at their target are left alone.
    for (uint32_t i = 1; i < mEntries.size(); ++i) {
      if (mEntries[i]->mInTable && mEntries[i]->mVolume != mEntries[i]->mTarget) Step(*mEntries[i]);
    }
    // Forgetting phase 2 makes the next update see a change and call ApplyPhase again, which is
    // how entry 7 follows the time through that phase. GetPhase returns 0 in between.
    if (mPhase == 2) mPhase = 0;
  }
  mAnalyzer.Clear();
  mNextUpdateFrame = mFrameCounter + kUpdateStep;
}
