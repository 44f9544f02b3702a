// Reading and writing ".udf" files, every version from 0 to 22. Each version
// is the one before with a few fields added or dropped; the steps below are
// gated by the named version that brought the change.
#include <cstring>

#include "engine/es/ESVerify.h"
#include "engine/fs/FSFile.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

// Version steps of the format.
constexpr uint32_t kudfCountedSlots = 2;          // slot counts; timing gains SpeedScaled
constexpr uint32_t kudfTexture3 = 3;              // media gain Texture3Name
// Versions 2 and 3 do store slots from 14 on, but Load still overwrites their names and texture
// option with those of slot 0. The stored values count from version 4 on.
constexpr uint32_t kudfNoSlotCopy = 4;            // slots 14..33 no longer copy slot 0
constexpr uint32_t kudfTexture4 = 5;              // media gain Texture4Name; DrawSwitch1, 2
constexpr uint32_t kudfTexture5 = 6;              // media gain Texture5Name; DrawSwitch3
constexpr uint32_t kudfInterpolated = 7;          // timing gains Interpolated
constexpr uint32_t kudfTransition = 8;            // timing gains TransitionTime (500 read as 300)
// The byte exists in versions 9 to 16, the range closed by kudfNoSpareByte.
constexpr uint32_t kudfSpareByte = 9;             // a discarded byte after DrawSwitch3
constexpr uint32_t kudfBurn = 10;                 // BurnTextureScale, SpareRate, BurnCycleTime
constexpr uint32_t kudfRequirements = 11;         // graphic effects gain RequiredAnimation, RequiredValue
constexpr uint32_t kudfDamageDrawMode = 12;
constexpr uint32_t kudfDrawSwitch7 = 13;
constexpr uint32_t kudfDrawSwitch4 = 14;
constexpr uint32_t kudfTransitionKept = 15;       // TransitionTime 500 stays 500
constexpr uint32_t kudfDrawSwitch5 = 16;
constexpr uint32_t kudfNoSpareByte = 17;
constexpr uint32_t kudfDrawScale = 18;
// Below this step one string for the whole file follows the sound effects, and the reader spreads
// it over the slots.
constexpr uint32_t kudfTexture2PerSlot = 19;      // Texture2Name per slot; the single one goes
constexpr uint32_t kudfLodScheme = 20;            // the discarded string goes; LodScheme
constexpr uint32_t kudfDrawSwitch6 = 21;
constexpr uint32_t kudfMaxTextureQuality = 22;

// These versions carry no count in the file, so reader and writer both take it from here.
constexpr uint32_t kFixedSlots = 14;  // media and timing records of versions 0 and 1

// The step itself is included: version 15 already satisfies kudfTransitionKept, version 14 does
// not. A range that ends needs a second, negated test.
bool IsAtLeast(uint32_t inVersion, uint32_t inStep) { return inVersion >= inStep; }

ESResult ReadByte(FSBasicFile& inStream, uint8_t& outValue) { return inStream.Read(outValue); }

/// A slot count of versions that store one; more than the slots is refused.
ESResult ReadSlotCount(FSBasicFile& inStream, uint32_t inVersion, uint32_t& outCount) {
  // Versions 0 and 1 leave with this value and consume nothing from the stream.
  outCount = kFixedSlots;
  if (!IsAtLeast(inVersion, kudfCountedSlots)) return keseOK;
  const ESResult theResult = inStream.Read(outCount);
  if (theResult != keseOK) return theResult;
  // The count becomes an index limit for the slot arrays, so it is checked before a loop uses it.
  // A smaller count, even zero, is accepted; slots beyond it are then not read.
  return outCount > RTSUnitDescriptor::kSlotCount ? kertsudfMalformed : keseOK;
}

/// A count of effect records, refused when the rest of the file cannot hold
/// that many (a record is at least 12 bytes) so that no damaged count
/// makes a long loop of failing reads.
ESResult ReadEntryCount(FSBasicFile& inStream, uint32_t& outCount) {
  const ESResult theResult = inStream.Read(outCount);
  if (theResult != keseOK) return theResult;
  // The product is formed in 64 bits because a 32-bit one could wrap: 357913942 * 12 is
  // 4294967304, which would shrink to 8 and pass. With 100 bytes left, 8 records (96 bytes) are
  // accepted and 9 (108 bytes) refused.
  return uint64_t{outCount} * 12 > inStream.GetRemaining() ? kertsudfMalformed : keseOK;
}

}  // namespace

// Leaves the file as it was found: a closed file is opened for reading and closed again, while one
// already open for reading stays open. Parsing itself is done by the stream overload.
ESResult RTSUnitDescriptor::Load(FSFile& inFile) {
  // True when this call has to open the file, and so also has to close it.
  const bool theOpened = !inFile.GetIsOpen();
  if (theOpened) {
    const ESResult theOpen = inFile.Open(kfsOpenRead);
    if (theOpen != keseOK) {
      // The stream overload, which resets first, is not reached on this path, so contents of an
      // earlier load are dropped here.
      Reset();
      return theOpen;
    }
  } else if (inFile.GetOpenMode() != kfsOpenRead) {
    Reset();
    return kertsudfMalformed;
  }
  // The cast selects the stream overload; without it the call would resolve to this same method
  // and recurse without end.
  ESResult theResult = Load(static_cast<FSBasicFile&>(inFile));
  if (theOpened) {
    const ESResult theClose = inFile.Close();
    // A failed close replaces the result of the load, whether that was success or another error.
    // The parsed fields stay in place in that case.
    if (theClose != keseOK) theResult = theClose;
  }
  return theResult;
}

// Reads the signature and version, then the body, and finishes with the steps that need all slots
// present. On an error the fields read so far remain, so the caller must go by the result.
ESResult RTSUnitDescriptor::Load(FSBasicFile& inStream) {
  // Fields that the file's version lacks are not touched later, so their values come from this
  // reset.
  Reset();
  uint8_t theMagic[4];
  // A stream too short for the signature is reported as malformed, not with the stream's own
  // error; a failed read of the version passes its error on.
  if (inStream.Read(theMagic, 4) != keseOK || std::memcmp(theMagic, "USTR", 4) != 0) return kertsudfMalformed;
  ESResult theResult = inStream.Read(mVersion);
  if (theResult != keseOK) return theResult;
  // The gates would treat an unknown higher version as the newest one and misread its layout, so
  // it is refused before the body.
  if (mVersion > kNewestVersion) return kertsudfMalformed;
  theResult = ReadBody(inStream);
  // This must follow ReadBody, because slot 0 has to be complete and because versions 2 and 3 have
  // just filled these slots from the file.
  if (theResult == keseOK && !IsAtLeast(mVersion, kudfNoSlotCopy)) {
    // Old files named one model for the slots they did not store.
    for (uint32_t theSlot = kFixedSlots; theSlot < kSlotCount; ++theSlot) {
      // Texture2Name is left out because ReadBody has already given each slot the single stored
      // one. Timings are not copied, so the later slots keep what ReadBody or the reset left
      // there.
      AnimationMedia& theMedia = mAnimationMedia[theSlot];
      const AnimationMedia& theFirst = mAnimationMedia[0];
      theMedia.mModelName = theFirst.mModelName;
      theMedia.mTextureName = theFirst.mTextureName;
      theMedia.mTexture3Name = theFirst.mTexture3Name;
      theMedia.mTexture4Name = theFirst.mTexture4Name;
      theMedia.mTexture5Name = theFirst.mTexture5Name;
      theMedia.mTextureOption = theFirst.mTextureOption;
    }
  }
  // Runs after the slot copy so that copied names are included, and also after a failed read.
  for (AnimationMedia& theMedia : mAnimationMedia) {
    for (UWideString* theName : {&theMedia.mModelName, &theMedia.mTextureName, &theMedia.mTexture2Name,
                                 &theMedia.mTexture3Name, &theMedia.mTexture4Name, &theMedia.mTexture5Name})
      theName->Compact();
  }
  mNote.Compact();
  // Built only from a complete descriptor, with the slot copy done. ReadBody has built the event
  // lists by then.
  if (theResult == keseOK) BuildAnimationLists();
  return theResult;
}

// Reads a presence byte and, if it is set, the string. The member pointer lets one routine serve
// all the name fields of a slot. Slot 0 must be read before the others, since they fall back on
// it: if slot 0 names model "a" and slot 3 has a zero byte, slot 3 gets "a" too.
ESResult RTSUnitDescriptor::ReadFlaggedString(FSBasicFile& inStream, uint32_t inSlot,
                                              UWideString AnimationMedia::*inField) {
  uint8_t thePresent = 0;
  const ESResult theResult = ReadByte(inStream, thePresent);
  if (theResult != keseOK) return theResult;
  // Any nonzero byte means present, although the writer stores 1.
  if (thePresent != 0) return (mAnimationMedia[inSlot].*inField).Load(inStream);
  // Absent: the value of slot 0 as it stands (slot 0 keeps its reset value).
  mAnimationMedia[inSlot].*inField = mAnimationMedia[0].*inField;
  return keseOK;
}

// The order of these reads is the record layout. Skipping a field that the version stores, or
// reading one that it lacks, would shift everything after it.
ESResult RTSUnitDescriptor::ReadAnimationMedia(FSBasicFile& inStream, uint32_t inSlot) {
  ESResult theResult = ReadFlaggedString(inStream, inSlot, &AnimationMedia::mModelName);
  if (theResult == keseOK) theResult = ReadFlaggedString(inStream, inSlot, &AnimationMedia::mTextureName);
  // For older versions ReadBody fills this field later, from the single string.
  if (theResult == keseOK && IsAtLeast(mVersion, kudfTexture2PerSlot))
    theResult = ReadFlaggedString(inStream, inSlot, &AnimationMedia::mTexture2Name);
  if (theResult == keseOK && IsAtLeast(mVersion, kudfTexture3))
    theResult = ReadFlaggedString(inStream, inSlot, &AnimationMedia::mTexture3Name);
  if (theResult == keseOK && IsAtLeast(mVersion, kudfTexture4))
    theResult = ReadFlaggedString(inStream, inSlot, &AnimationMedia::mTexture4Name);
  if (theResult == keseOK && IsAtLeast(mVersion, kudfTexture5))
    theResult = ReadFlaggedString(inStream, inSlot, &AnimationMedia::mTexture5Name);
  // The option has no presence byte: each stored slot carries its own value and does not fall back
  // on slot 0 here.
  if (theResult == keseOK) theResult = ReadByte(inStream, mAnimationMedia[inSlot].mTextureOption);
  return theResult;
}

// Reads one timing record into its slot. Frame numbers are inclusive indices below kMaxFrames, so
// kMaxFrames itself is refused.
ESResult RTSUnitDescriptor::ReadTiming(FSBasicFile& inStream, uint32_t inSlot) {
  AnimationTiming& theTiming = mAnimationTimings[inSlot];
  ESResult theResult = inStream.Read(theTiming.mFirstFrame);
  if (theResult == keseOK) theResult = inStream.Read(theTiming.mLastFrame);
  // The per-frame lists are sized by the largest frame: a damaged frame
  // number must not ask for billions of them.
  if (theResult == keseOK && (theTiming.mFirstFrame >= kMaxFrames || theTiming.mLastFrame >= kMaxFrames))
    theResult = kertsudfMalformed;
  if (theResult == keseOK) theResult = inStream.Read(theTiming.mFrameTime);
  if (theResult == keseOK) theResult = inStream.Read(theTiming.mLoopPause);
  if (theResult == keseOK) theResult = ReadByte(inStream, theTiming.mLoops);
  if (theResult == keseOK) theResult = ReadByte(inStream, theTiming.mHalvable);
  if (theResult == keseOK && IsAtLeast(mVersion, kudfCountedSlots))
    theResult = ReadByte(inStream, theTiming.mSpeedScaled);
  if (theResult == keseOK && IsAtLeast(mVersion, kudfInterpolated))
    theResult = ReadByte(inStream, theTiming.mInterpolated);
  if (theResult == keseOK && IsAtLeast(mVersion, kudfTransition)) {
    // The correction applies to versions 8 to 14 and to exactly 500: in a version 10 file 500
    // becomes 300 and 400 stays 400, while a version 15 file keeps 500.
    theResult = inStream.Read(theTiming.mTransitionTime);
    // Files of these versions stored 500 where the blend was meant to be 300.
    if (!IsAtLeast(mVersion, kudfTransitionKept) && theTiming.mTransitionTime == 500) theTiming.mTransitionTime = 300;
  }
  return theResult;
}

// Walks the sections in file order: note, media, graphic effects, sound effects, the old single
// strings, timings, tail. No section has an offset or a length of its own, so each read must end
// exactly where the next begins. The first error stops the loops and skips the later reads.
ESResult RTSUnitDescriptor::ReadBody(FSBasicFile& inStream) {
  ESResult theResult = mNote.Load(inStream);
  uint32_t theCount = 0;
  if (theResult == keseOK) theResult = ReadSlotCount(inStream, mVersion, theCount);
  for (uint32_t theSlot = 0; theSlot < theCount && theResult == keseOK; ++theSlot)
    theResult = ReadAnimationMedia(inStream, theSlot);

  // theCount is reused from section to section; the slot count is no longer needed once the media
  // are read.
  if (theResult == keseOK) theResult = ReadEntryCount(inStream, theCount);
  for (uint32_t theIndex = 0; theIndex < theCount && theResult == keseOK; ++theIndex) {
    auto* theEffect = new GraphicEffect();
    // The effect joins the list before its fields are read, so a failed read leaves it reachable
    // through the list and not leaked. The last entry may then be partly filled.
    mGraphicEffects.push_back(theEffect);
    theResult = theEffect->mEffectName.Load(inStream);
    if (theResult == keseOK) theResult = inStream.Read(theEffect->mEvent);
    if (theResult == keseOK) theResult = inStream.Read(theEffect->mParameter);
    if (theResult == keseOK) theResult = inStream.Read(theEffect->mFrame);
    if (theResult == keseOK) theResult = theEffect->mAttachPointName.Load(inStream);
    if (theResult == keseOK) theResult = inStream.Read(theEffect->mChoice);
    if (theResult == keseOK) theResult = inStream.Read(theEffect->mScale);
    // Older files leave both requirement fields as the GraphicEffect constructor set them.
    if (theResult == keseOK && IsAtLeast(mVersion, kudfRequirements)) {
      theResult = inStream.Read(theEffect->mRequiredAnimation);
      if (theResult == keseOK) theResult = inStream.Read(theEffect->mRequiredValue);
    }
  }

  if (theResult == keseOK) theResult = ReadEntryCount(inStream, theCount);
  for (uint32_t theIndex = 0; theIndex < theCount && theResult == keseOK; ++theIndex) {
    auto* theSound = new SoundEffect();
    // As with graphic effects, the list holds the record before any read can fail.
    mSoundEffects.push_back(theSound);
    theResult = theSound->mSoundName.Load(inStream);
    if (theResult == keseOK) theResult = inStream.Read(theSound->mEvent);
    if (theResult == keseOK) theResult = inStream.Read(theSound->mFrame);
    if (theResult == keseOK) theResult = inStream.Read(theSound->mChoice);
  }

  UWideString theDiscarded;
  // The string has no use here but must be consumed, because in versions up to 18 the single
  // Texture2Name follows it directly. Version 19 still has this string but no longer the single
  // texture name.
  if (theResult == keseOK && !IsAtLeast(mVersion, kudfLodScheme)) theResult = theDiscarded.Load(inStream);
  if (theResult == keseOK && !IsAtLeast(mVersion, kudfTexture2PerSlot)) {
    theResult = mAnimationMedia[0].mTexture2Name.Load(inStream);
    // Runs over all slots, not just the stored ones, so slots from 14 on get the name in versions
    // 0 and 1 too.
    for (uint32_t theSlot = 1; theSlot < kSlotCount; ++theSlot)
      mAnimationMedia[theSlot].mTexture2Name = mAnimationMedia[0].mTexture2Name;
  }

  // The timings have a count of their own, read and checked separately; it need not equal the
  // media count.
  if (theResult == keseOK) theResult = ReadSlotCount(inStream, mVersion, theCount);
  for (uint32_t theSlot = 0; theSlot < theCount && theResult == keseOK; ++theSlot)
    theResult = ReadTiming(inStream, theSlot);
  if (theResult == keseOK) theResult = ReadTail(inStream);
  // The event lists wait until the tail has been read as well, so a truncated file does not get
  // them.
  if (theResult == keseOK) BuildEventLists();
  return theResult;
}

// Reads the fields after the timings. The sequence follows the file layout and not the order in
// which versions added fields, so a new field belongs at its place in the layout, with the same
// place in WriteTail.
ESResult RTSUnitDescriptor::ReadTail(FSBasicFile& inStream) {
  float theIgnored = 0.0f;
  uint32_t theDiscardedWord = 0;
  uint8_t theDiscardedByte = 0;
  ESResult theResult = inStream.Read(theIgnored);
  if (theResult == keseOK) theResult = inStream.Read(mRenderStateFactor);
  if (theResult != keseOK) return theResult;
  // Version 0 ends with this word; the remaining tail fields keep their reset values.
  if (mVersion == 0) return inStream.Read(theDiscardedWord);
  theResult = inStream.Read(mLodPixelSize);
  if (theResult == keseOK) theResult = inStream.Read(theIgnored);
  if (theResult == keseOK) theResult = inStream.Read(theIgnored);
  if (theResult == keseOK && IsAtLeast(mVersion, kudfTexture4)) theResult = ReadByte(inStream, mDrawSwitch1);
  if (theResult == keseOK && IsAtLeast(mVersion, kudfTexture4)) theResult = ReadByte(inStream, mDrawSwitch2);
  if (theResult == keseOK && IsAtLeast(mVersion, kudfTexture5)) theResult = ReadByte(inStream, mDrawSwitch3);
  // Without this read, versions 9 to 16 would take every later field one byte too early. A version
  // 12 tail, for example, goes from DrawSwitch3 through this byte straight to the three burn
  // fields and then DamageDrawMode.
  if (theResult == keseOK && IsAtLeast(mVersion, kudfSpareByte) && !IsAtLeast(mVersion, kudfNoSpareByte))
    theResult = ReadByte(inStream, theDiscardedByte);
  if (theResult == keseOK && IsAtLeast(mVersion, kudfDrawSwitch4)) theResult = ReadByte(inStream, mDrawSwitch4);
  if (theResult == keseOK && IsAtLeast(mVersion, kudfDrawSwitch5)) theResult = ReadByte(inStream, mDrawSwitch5);
  if (theResult == keseOK && IsAtLeast(mVersion, kudfDrawScale)) theResult = inStream.Read(mDrawScale);
  // Added in version 21 but stored ahead of the burn fields of version 10.
  if (theResult == keseOK && IsAtLeast(mVersion, kudfDrawSwitch6)) theResult = ReadByte(inStream, mDrawSwitch6);
  if (theResult == keseOK && IsAtLeast(mVersion, kudfBurn)) {
    theResult = inStream.Read(mBurnTextureScale);
    if (theResult == keseOK) theResult = inStream.Read(mSpareRate);
    if (theResult == keseOK) theResult = inStream.Read(mBurnCycleTime);
  }
  if (theResult == keseOK && IsAtLeast(mVersion, kudfDamageDrawMode)) theResult = inStream.Read(mDamageDrawMode);
  if (theResult == keseOK && IsAtLeast(mVersion, kudfDrawSwitch7)) theResult = ReadByte(inStream, mDrawSwitch7);
  if (theResult == keseOK && IsAtLeast(mVersion, kudfLodScheme)) theResult = inStream.Read(mLodScheme);
  if (theResult == keseOK && IsAtLeast(mVersion, kudfMaxTextureQuality)) theResult = inStream.Read(mMaxTextureQuality);
  return theResult;
}

// ---------------------------------------------------------------- writing

ESResult RTSUnitDescriptor::WriteAnimationMedia(FSBasicFile& inStream, uint32_t inVersion, uint32_t inSlot) const {
  // Mirrors ReadAnimationMedia, gated by the version being written and not by mVersion, which
  // tells what was loaded.
  const AnimationMedia& theMedia = mAnimationMedia[inSlot];
  ESResult theResult = keseOK;
  // The lambda shares theResult by reference, so after one failure the remaining calls write
  // nothing and the first error is kept.
  const auto WriteFlagged = [&](UWideString AnimationMedia::*inField) {
    if (theResult != keseOK) return;
    // A slot that repeats slot 0 leaves the string out.
    const bool theSame = inSlot > 0 && theMedia.*inField == mAnimationMedia[0].*inField;
    // Slot 0 writes 1 even for an empty name, as it has no other slot to fall back on. If slot 5
    // has the same model name as slot 0, its entry is the single byte 0, which the reader turns
    // back into slot 0's name.
    theResult = inStream.Write(static_cast<uint8_t>(theSame ? 0 : 1));
    if (theResult == keseOK && !theSame) theResult = (theMedia.*inField).Save(inStream);
  };
  WriteFlagged(&AnimationMedia::mModelName);
  WriteFlagged(&AnimationMedia::mTextureName);
  // For older versions Save writes slot 0's name once, after the sound effects.
  if (IsAtLeast(inVersion, kudfTexture2PerSlot)) WriteFlagged(&AnimationMedia::mTexture2Name);
  if (IsAtLeast(inVersion, kudfTexture3)) WriteFlagged(&AnimationMedia::mTexture3Name);
  if (IsAtLeast(inVersion, kudfTexture4)) WriteFlagged(&AnimationMedia::mTexture4Name);
  if (IsAtLeast(inVersion, kudfTexture5)) WriteFlagged(&AnimationMedia::mTexture5Name);
  if (theResult == keseOK) theResult = inStream.Write(theMedia.mTextureOption);
  return theResult;
}

// Writes the counterpart of ReadTail field by field. Values that the reader ignores are written as
// zero to keep the positions of the others.
ESResult RTSUnitDescriptor::WriteTail(FSBasicFile& inStream, uint32_t inVersion) const {
  ESResult theResult = inStream.Write(0.0f);
  if (theResult == keseOK) theResult = inStream.Write(mRenderStateFactor);
  if (theResult != keseOK) return theResult;
  if (inVersion == 0) return inStream.Write(uint32_t{0});
  theResult = inStream.Write(mLodPixelSize);
  if (theResult == keseOK) theResult = inStream.Write(0.0f);
  if (theResult == keseOK) theResult = inStream.Write(0.0f);
  // The value parameter is auto so that Write sees the field's own type: a one-byte switch must
  // not be widened to a word, or the fields after it would shift.
  const auto Gate = [&](uint32_t inStep, auto inValue) {
    if (theResult == keseOK && IsAtLeast(inVersion, inStep)) theResult = inStream.Write(inValue);
  };
  Gate(kudfTexture4, mDrawSwitch1);
  Gate(kudfTexture4, mDrawSwitch2);
  Gate(kudfTexture5, mDrawSwitch3);
  // Gate tests only a lower bound, so the upper end of the range 9 to 16 is tested outside it.
  if (!IsAtLeast(inVersion, kudfNoSpareByte)) Gate(kudfSpareByte, uint8_t{0});
  Gate(kudfDrawSwitch4, mDrawSwitch4);
  Gate(kudfDrawSwitch5, mDrawSwitch5);
  Gate(kudfDrawScale, mDrawScale);
  Gate(kudfDrawSwitch6, mDrawSwitch6);
  Gate(kudfBurn, mBurnTextureScale);
  Gate(kudfBurn, mSpareRate);
  Gate(kudfBurn, mBurnCycleTime);
  Gate(kudfDamageDrawMode, mDamageDrawMode);
  Gate(kudfDrawSwitch7, mDrawSwitch7);
  Gate(kudfLodScheme, mLodScheme);
  Gate(kudfMaxTextureQuality, mMaxTextureQuality);
  return theResult;
}

// Writes the descriptor in the layout of inVersion, which may differ from the version it was
// loaded from; mVersion is left alone. Fields that the chosen version lacks are dropped. After a
// failed write nothing more is written, but what already went out is not undone.
ESResult RTSUnitDescriptor::Save(FSBasicFile& inStream, uint32_t inVersion) const {
  if (!ESVerify(inVersion <= kNewestVersion)) return keseOutOfRange;
  // Versions 0 and 1 have room for the first 14 slots; later ones get all slots, whatever count
  // the loaded file had.
  const uint32_t theSlots = IsAtLeast(inVersion, kudfCountedSlots) ? kSlotCount : kFixedSlots;
  ESResult theResult = inStream.Write("USTR", 4);
  if (theResult == keseOK) theResult = inStream.Write(inVersion);
  if (theResult == keseOK) theResult = mNote.Save(inStream);
  // The count goes out just for versions whose reader expects one; in version 0 or 1 it would be
  // taken for the start of the first media record.
  if (theResult == keseOK && IsAtLeast(inVersion, kudfCountedSlots)) theResult = inStream.Write(theSlots);
  for (uint32_t theSlot = 0; theSlot < theSlots && theResult == keseOK; ++theSlot)
    theResult = WriteAnimationMedia(inStream, inVersion, theSlot);

  if (theResult == keseOK) theResult = inStream.Write(static_cast<uint32_t>(mGraphicEffects.size()));
  // The loop does not stop on an error, but each write tests theResult, so the remaining rounds
  // write nothing.
  for (const GraphicEffect* theEffect : mGraphicEffects) {
    if (theResult == keseOK) theResult = theEffect->mEffectName.Save(inStream);
    // The braces set the file order: event, parameter, frame.
    for (uint32_t theValue : {theEffect->mEvent, theEffect->mParameter, theEffect->mFrame})
      if (theResult == keseOK) theResult = inStream.Write(theValue);
    if (theResult == keseOK) theResult = theEffect->mAttachPointName.Save(inStream);
    if (theResult == keseOK) theResult = inStream.Write(theEffect->mChoice);
    if (theResult == keseOK) theResult = inStream.Write(theEffect->mScale);
    if (IsAtLeast(inVersion, kudfRequirements)) {
      if (theResult == keseOK) theResult = inStream.Write(theEffect->mRequiredAnimation);
      if (theResult == keseOK) theResult = inStream.Write(theEffect->mRequiredValue);
    }
  }
  if (theResult == keseOK) theResult = inStream.Write(static_cast<uint32_t>(mSoundEffects.size()));
  for (const SoundEffect* theSound : mSoundEffects) {
    if (theResult == keseOK) theResult = theSound->mSoundName.Save(inStream);
    for (uint32_t theValue : {theSound->mEvent, theSound->mFrame, theSound->mChoice})
      if (theResult == keseOK) theResult = inStream.Write(theValue);
  }
  // An empty string holds the place of the one the reader discards.
  if (theResult == keseOK && !IsAtLeast(inVersion, kudfLodScheme)) theResult = UWideString().Save(inStream);
  // These versions have room for one second texture, so slot 0's stands for all slots and
  // differing names in other slots are not stored.
  if (theResult == keseOK && !IsAtLeast(inVersion, kudfTexture2PerSlot))
    theResult = mAnimationMedia[0].mTexture2Name.Save(inStream);

  // The same count is repeated ahead of the timings, since the reader takes a separate one there.
  if (theResult == keseOK && IsAtLeast(inVersion, kudfCountedSlots)) theResult = inStream.Write(theSlots);
  for (uint32_t theSlot = 0; theSlot < theSlots && theResult == keseOK; ++theSlot) {
    const AnimationTiming& theTiming = mAnimationTimings[theSlot];
    for (uint32_t theValue : {theTiming.mFirstFrame, theTiming.mLastFrame, theTiming.mFrameTime, theTiming.mLoopPause})
      if (theResult == keseOK) theResult = inStream.Write(theValue);
    if (theResult == keseOK) theResult = inStream.Write(theTiming.mLoops);
    if (theResult == keseOK) theResult = inStream.Write(theTiming.mHalvable);
    // The optional timing fields stand at the end of the record in the order ReadTiming expects,
    // each under the same step as there.
    if (theResult == keseOK && IsAtLeast(inVersion, kudfCountedSlots)) theResult = inStream.Write(theTiming.mSpeedScaled);
    if (theResult == keseOK && IsAtLeast(inVersion, kudfInterpolated)) theResult = inStream.Write(theTiming.mInterpolated);
    if (theResult == keseOK && IsAtLeast(inVersion, kudfTransition)) theResult = inStream.Write(theTiming.mTransitionTime);
  }
  if (theResult == keseOK) theResult = WriteTail(inStream, inVersion);
  return theResult;
}
