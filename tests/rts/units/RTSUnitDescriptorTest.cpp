// The ".udf" reader of every version, its failures, and the event and
// animation-id lists built from what it read.
#include <gtest/gtest.h>

#include <cstring>

#include "RTSUnitsTestSupport.h"

namespace {

/// Lays down the bytes of a descriptor file by hand, as the format table
/// gives them, so that the reader is checked against the layout and not
/// only against our own writer.
class Bytes {
 public:
  // Copied in memory order, so on a little-endian host 22 becomes the bytes 22, 0, 0, 0, which is
  // how the file stores its words.
  Bytes& Word(uint32_t inValue) { return Raw(&inValue, 4); }
  Bytes& Float(float inValue) { return Raw(&inValue, 4); }
  Bytes& Byte(uint8_t inValue) { return Raw(&inValue, 1); }
  // The length counts characters, not bytes, and each character takes two bytes with a zero high
  // byte. "ab" becomes 2, 0, 0, 0, 'a', 0, 'b', 0. The cast to one byte limits this helper to
  // characters below 256.
  Bytes& String(const std::string& inText) {
    Word(static_cast<uint32_t>(inText.size()));
    for (char theCharacter : inText) Byte(static_cast<uint8_t>(theCharacter)).Byte(0);
    return *this;
  }
  // A string that may be left out has a flag byte before it: 1 when the text follows. An absent
  // one is written by the tests as a lone Byte(0), with no length after it.
  Bytes& Flagged(const std::string& inText) { return Byte(1).String(inText); }
  // The other writers all end up here, so bytes are appended strictly in call order and a chain of
  // calls reads like the format table.
  Bytes& Raw(const void* inBytes, size_t inCount) {
    const auto* theBytes = static_cast<const unsigned char*>(inBytes);
    mBytes.insert(mBytes.end(), theBytes, theBytes + inCount);
    return *this;
  }
  FSMemoryFile Stream() const { return FSMemoryFile(mBytes.data(), static_cast<uint32_t>(mBytes.size())); }
  std::vector<unsigned char> mBytes;
};

Bytes Header(uint32_t inVersion) {
  Bytes theBytes;
  // The count 4 leaves out the literal's closing zero, because the version word follows the magic
  // directly.
  theBytes.Raw("USTR", 4).Word(inVersion);
  return theBytes;
}

/// A version-22 file with no slots, effects or timings, then its tail.
Bytes EmptyVersion22() {
  Bytes theBytes = Header(22);
  // After the note come four counts: slots, graphic effects, sounds and timings. With all of them
  // 0 the tail starts at byte 38: 8 for the header, 14 for the note and 16 for the counts.
  theBytes.String("empty").Word(0).Word(0).Word(0).Word(0);
  theBytes.Float(9.0f).Float(0.5f).Float(32.0f).Float(9.0f).Float(9.0f);    // ignored, factor, lod, ignored x2
  theBytes.Byte(1).Byte(1).Byte(1).Byte(0).Byte(1).Float(2.0f).Byte(0);     // switches 1-5, scale, switch 6
  // In order: burn texture scale 3, a rate, burn cycle time 900, damage draw mode 2, switch 7 on,
  // lod scheme 0 and maximum texture quality 1. The tail from the first float to here is 55 bytes,
  // a number AbsentFlaggedStringsRepeatSlot0 relies on, so a change here must be made there too.
  theBytes.Float(3.0f).Float(0.25f).Word(900).Word(2).Byte(1).Word(0).Word(1);
  return theBytes;
}

// The caller's bytes outlive the local stream, so the load works whether or not the stream keeps
// its own copy of them.
ESResult LoadBytes(RTSUnitDescriptor& ioDescriptor, const Bytes& inBytes) {
  FSMemoryFile theStream = inBytes.Stream();
  return ioDescriptor.Load(theStream);
}

/// A descriptor with a value in every field the newest version stores.
void FillDescriptor(RTSUnitDescriptor& outDescriptor) {
  outDescriptor.mNote = "every field";
  // Most names carry the slot number, so a value that lands in the wrong slot, or is copied from
  // slot 0, shows up in a comparison.
  for (uint32_t theSlot = 0; theSlot < RTSUnitDescriptor::kSlotCount; ++theSlot) {
    RTSUnitDescriptor::AnimationMedia& theMedia = outDescriptor.mAnimationMedia[theSlot];
    const std::string theSuffix = std::to_string(theSlot);
    theMedia.mModelName = UWideString("model" + theSuffix);
    theMedia.mTextureName = UWideString("skin" + theSuffix);
    theMedia.mTexture2Name = UWideString("second");  // one name in every slot: old versions hold one
    theMedia.mTexture3Name = UWideString("bump" + theSuffix);
    theMedia.mTexture4Name = UWideString("fourth" + theSuffix);
    theMedia.mTexture5Name = UWideString("fifth" + theSuffix);
    theMedia.mTextureOption = static_cast<uint8_t>(theSlot % 3);
    RTSUnitDescriptor::AnimationTiming& theTiming = outDescriptor.mAnimationTimings[theSlot];
    // The first frame is the slot number and the last is seven later, so the highest last frame
    // belongs to the highest stored slot. The 250 is the transition time. It differs from both the
    // reset value 300 and the 500 that some versions repair, so a match proves it was read.
    theTiming = {theSlot, theSlot + 7, 40 + theSlot, 5, 250, 0, 0, 1, 0};
  }
  // Nothing here deletes the effect after the push; the raw pointer is left to the descriptor. The
  // same goes for the sound below.
  auto* theEffect = new RTSUnitDescriptor::GraphicEffect();
  theEffect->mEffectName = "sparks";
  theEffect->mAttachPointName = "attack_1";
  theEffect->mEvent = 7;
  theEffect->mParameter = 3;
  theEffect->mFrame = 2;
  theEffect->mChoice = 0;
  theEffect->mScale = 1.5f;
  theEffect->mRequiredAnimation = 4;
  theEffect->mRequiredValue = 11;
  outDescriptor.mGraphicEffects.push_back(theEffect);
  auto* theSound = new RTSUnitDescriptor::SoundEffect();
  theSound->mSoundName = "clank";
  theSound->mFrame = 3;
  theSound->mChoice = 0;
  outDescriptor.mSoundEffects.push_back(theSound);
  outDescriptor.mRenderStateFactor = 0.75f;
  outDescriptor.mLodPixelSize = 48.0f;
  outDescriptor.mDrawScale = 1.25f;
  outDescriptor.mBurnTextureScale = 4.0f;
  outDescriptor.mSpareRate = 0.5f;
  outDescriptor.mBurnCycleTime = 700;
  outDescriptor.mDamageDrawMode = 2;
  outDescriptor.mLodScheme = 0;
  outDescriptor.mMaxTextureQuality = 1;
  // The switches are set against the values a reader falls back to when the file lacks them.
  // Switches 1, 3, 5 and 7 fall back to 0 and are stored as 1, while 4 and 6 fall back to 1 and
  // are stored as 0. Equal values would hide a field read in the wrong version.
  outDescriptor.mDrawSwitch1 = outDescriptor.mDrawSwitch2 = outDescriptor.mDrawSwitch3 = 1;
  outDescriptor.mDrawSwitch5 = outDescriptor.mDrawSwitch7 = 1;
  outDescriptor.mDrawSwitch4 = outDescriptor.mDrawSwitch6 = 0;
}

// The parameter is the file version to write and then read back.
class RTSUnitDescriptorVersions : public ::testing::TestWithParam<uint32_t> {};

// Saves one fully filled descriptor in the given version and reads it into a fresh one. Fields
// that version stores must come back as set, and fields added later must hold their reset value.
// Each expectation names the version in which its field first appears.
TEST_P(RTSUnitDescriptorVersions, GeneratedFixtureParses) {
  const uint32_t theVersion = GetParam();
  RTSUnitDescriptor theSource;
  FillDescriptor(theSource);
  FSMemoryFile theBytes;
  ASSERT_EQ(theSource.Save(theBytes, theVersion), keseOK);
  theBytes.Rewind();
  RTSUnitDescriptor theRead;
  ASSERT_EQ(theRead.Load(theBytes), keseOK);
  EXPECT_EQ(theBytes.GetRemaining(), 0u) << "the reader stops at the last field";

  // True when a field introduced in version inStep is present in the file under test.
  const auto Since = [theVersion](uint32_t inStep) { return theVersion >= inStep; };
  EXPECT_EQ(theRead.mVersion, theVersion);
  EXPECT_EQ(theRead.mNote, theSource.mNote);
  // Versions 0 and 1 hold 14 slots; up to 3 the others repeat slot 0.
  const uint32_t theStored = Since(2) ? 34 : 14;
  // The picks sit on the edges: 13 is the last slot versions 0 and 1 store, 14 is the first they
  // lack and the first that versions up to 3 overwrite, and 33 is the last slot of all.
  for (uint32_t theSlot : {0u, 5u, 13u, 14u, 33u}) {
    SCOPED_TRACE(theSlot);
    const auto& theMedia = theRead.mAnimationMedia[theSlot];
    // Up to version 3 slots 14 and above take slot 0's names, stored or not.
    const uint32_t theFrom = theSlot < theStored && (Since(4) || theSlot < 14) ? theSlot : 0;
    // In version 1 slot 14 is not stored, yet it still gets names because slot 0 is copied into
    // it. The timings have no such copy, hence the separate branch for them below.
    const bool theCopied = theSlot < theStored || !Since(4);
    EXPECT_EQ(theMedia.mModelName, theCopied ? theSource.mAnimationMedia[theFrom].mModelName : UWideString());
    EXPECT_EQ(theMedia.mTexture2Name, UWideString("second"));
    EXPECT_EQ(theMedia.mTexture3Name,
              Since(3) && theCopied ? theSource.mAnimationMedia[theFrom].mTexture3Name : UWideString());
    EXPECT_EQ(theMedia.mTexture5Name,
              Since(6) && theCopied ? theSource.mAnimationMedia[theFrom].mTexture5Name : UWideString());
    const auto& theTiming = theRead.mAnimationTimings[theSlot];
    if (theSlot < theStored) {
      EXPECT_EQ(theTiming.mLastFrame, theSlot + 7);
      // The fallbacks differ by field: speed scaling is off when absent, interpolation is on, and
      // the transition time is 300.
      EXPECT_EQ(theTiming.mSpeedScaled, Since(2) ? 1 : 0);
      EXPECT_EQ(theTiming.mInterpolated, Since(7) ? 0 : 1);
      EXPECT_EQ(theTiming.mTransitionTime, Since(8) ? 250u : 300u);
    } else {
      EXPECT_EQ(theTiming.mLastFrame, 0u) << "slots not stored keep their reset timing";
    }
  }
  ASSERT_EQ(theRead.mGraphicEffects.size(), 1u);
  EXPECT_EQ(theRead.mGraphicEffects[0]->mAttachPointName, UWideString("attack_1"));
  EXPECT_EQ(theRead.mGraphicEffects[0]->mScale, 1.5f);
  // A requirement the file cannot express reads as kAny and not as 0, since 0 would name a real
  // value.
  EXPECT_EQ(theRead.mGraphicEffects[0]->mRequiredValue, Since(11) ? 11u : RTSUnitDescriptor::kAny);
  ASSERT_EQ(theRead.mSoundEffects.size(), 1u);
  EXPECT_EQ(theRead.mSoundEffects[0]->mFrame, 3u);
  EXPECT_EQ(theRead.mRenderStateFactor, 0.75f);
  EXPECT_EQ(theRead.mLodPixelSize, Since(1) ? 48.0f : 0.0f);
  EXPECT_EQ(theRead.mDrawSwitch1, Since(5) ? 1 : 0);
  EXPECT_EQ(theRead.mDrawSwitch3, Since(6) ? 1 : 0);
  EXPECT_EQ(theRead.mBurnCycleTime, Since(10) ? 700u : 1500u);
  EXPECT_EQ(theRead.mDamageDrawMode, Since(12) ? 2u : 1u);
  EXPECT_EQ(theRead.mDrawSwitch7, Since(13) ? 1 : 0);
  EXPECT_EQ(theRead.mDrawSwitch4, Since(14) ? 0 : 1);
  EXPECT_EQ(theRead.mDrawSwitch5, Since(16) ? 1 : 0);
  EXPECT_EQ(theRead.mDrawScale, Since(18) ? 1.25f : 1.0f);
  EXPECT_EQ(theRead.mLodScheme, Since(20) ? 0u : 1u);
  EXPECT_EQ(theRead.mDrawSwitch6, Since(21) ? 0 : 1);
  EXPECT_EQ(theRead.mMaxTextureQuality, Since(22) ? 1u : 2u);
  // Every slot counts toward the frame count: slot 33 (or 13) ends last.
  EXPECT_EQ(theRead.mFrameCount, theStored - 1 + 7 + 1);
}

// Range leaves out its upper end, so this runs versions 0 to 22. Version 23 is refused, as
// MalformedFilesAnswerNine checks.
INSTANTIATE_TEST_SUITE_P(EveryVersion, RTSUnitDescriptorVersions, ::testing::Range(0u, 23u));

TEST(RTSUnitDescriptorReader, HandLaidVersion22WithNothingKeepsResetValues) {
  RTSUnitDescriptor theDescriptor;
  ASSERT_EQ(LoadBytes(theDescriptor, EmptyVersion22()), keseOK);
  EXPECT_EQ(theDescriptor.mNote, UWideString("empty"));
  // The frame count is the highest last frame plus one, and the reset timings end at frame 0, so
  // even a descriptor without stored timings has one frame.
  EXPECT_EQ(theDescriptor.mFrameCount, 1u);
  // The reset value of mLoops depends on the slot, so one common default for the timings would
  // fail here.
  EXPECT_EQ(theDescriptor.mAnimationTimings[4].mLoops, 0);
  EXPECT_EQ(theDescriptor.mAnimationTimings[5].mLoops, 1);
  EXPECT_EQ(theDescriptor.mAnimationTimings[5].mTransitionTime, 300u);
  EXPECT_EQ(theDescriptor.mRenderStateFactor, 0.5f);
  EXPECT_EQ(theDescriptor.mLodPixelSize, 32.0f);
  EXPECT_EQ(theDescriptor.mDrawSwitch4, 0);
  EXPECT_EQ(theDescriptor.mDrawScale, 2.0f);
  EXPECT_EQ(theDescriptor.mBurnTextureScale, 3.0f);
  EXPECT_EQ(theDescriptor.mBurnCycleTime, 900u);
  EXPECT_EQ(theDescriptor.mDamageDrawMode, 2u);
  EXPECT_EQ(theDescriptor.mDrawSwitch7, 1);
  EXPECT_EQ(theDescriptor.mLodScheme, 0u);
  EXPECT_EQ(theDescriptor.mMaxTextureQuality, 1u);
  // Slot 0 is listed as its own first variant. Slot 14 joins only when it has a frame range, which
  // the reset timing lacks.
  EXPECT_EQ(theDescriptor.mAnimation0Variants, std::vector<uint32_t>{0});
}

TEST(RTSUnitDescriptorReader, HandLaidVersion0) {
  Bytes theBytes = Header(0);
  theBytes.String("old");
  // A version 0 slot holds just the model, one texture and the option byte; the second texture is
  // a single name for the whole file, further down.
  theBytes.Flagged("tank").Flagged("tank_skin").Byte(2);  // slot 0
  // Both strings are absent and come from slot 0, but the option byte is still present and belongs
  // to slot 1, so it reads 1 and not slot 0's 2.
  theBytes.Byte(0).Byte(0).Byte(1);                        // slot 1 repeats slot 0
  for (int theSlot = 2; theSlot < 14; ++theSlot) theBytes.Flagged("m").Byte(0).Byte(0);
  // One effect, with frame 9 and choice 1. Version 0 has no fields for a required animation or
  // value, so the scale ends the record.
  theBytes.Word(1).String("dust").Word(0).Word(1).Word(9).String("exhaust_1").Word(1).Float(2.0f);
  theBytes.Word(0);                                        // sounds
  theBytes.String("discarded").String("tracks");           // discarded, the single Texture2Name
  // A timing here is four words and two bytes, with no transition time. Slot 2 ends at frame 9 and
  // the others at 0, which gives a frame count of 10.
  for (int theSlot = 0; theSlot < 14; ++theSlot) theBytes.Word(0).Word(theSlot == 2 ? 9 : 0).Word(60).Word(0).Byte(1).Byte(1);
  theBytes.Float(5.0f).Float(0.25f).Word(77);
  RTSUnitDescriptor theDescriptor;
  ASSERT_EQ(LoadBytes(theDescriptor, theBytes), keseOK);
  EXPECT_EQ(theDescriptor.mAnimationMedia[1].mModelName, UWideString("tank"));
  EXPECT_EQ(theDescriptor.mAnimationMedia[1].mTextureOption, 1);
  EXPECT_EQ(theDescriptor.mAnimationMedia[20].mModelName, UWideString("tank"));
  // Slot 20 is past the 14 stored slots, so it takes slot 0's option as well as its names.
  EXPECT_EQ(theDescriptor.mAnimationMedia[20].mTextureOption, 2);
  EXPECT_EQ(theDescriptor.mAnimationMedia[33].mTexture2Name, UWideString("tracks"));
  EXPECT_EQ(theDescriptor.mGraphicEffects[0]->mFrame, 9u);
  EXPECT_EQ(theDescriptor.mGraphicEffects[0]->mRequiredAnimation, RTSUnitDescriptor::kAny);
  EXPECT_EQ(theDescriptor.mAnimationTimings[2].mLastFrame, 9u);
  EXPECT_EQ(theDescriptor.mAnimationTimings[2].mTransitionTime, 300u);
  EXPECT_EQ(theDescriptor.mRenderStateFactor, 0.25f);
  EXPECT_EQ(theDescriptor.mLodPixelSize, 0.0f);
  EXPECT_EQ(theDescriptor.mFrameCount, 10u);
  // Frame 9 is the last valid frame of the ten, so this also checks the upper edge of the
  // per-frame lists. Choice 1 puts the effect in the random list.
  ASSERT_NE(theDescriptor.GetRandomEffectList(0, 9), nullptr);
}

TEST(RTSUnitDescriptorReader, MalformedFilesAnswerNine) {
  struct Case {
    const char* mName;
    Bytes mBytes;
  };
  Bytes theCountTooLarge = Header(22);
  // The slot count follows the note, and 35 is one more than the 34 slots a descriptor has room
  // for.
  theCountTooLarge.String("").Word(35);
  Bytes theFrameTooLarge = Header(22);
  // The counts for slots, effects and sounds are 0, then one timing starts at frame 0 and ends at
  // 0xFFFFFFFF. Adding one to that for the frame count would wrap to 0 in 32 bits.
  theFrameTooLarge.String("").Word(0).Word(0).Word(0).Word(1).Word(0).Word(0xFFFFFFFF);
  const Case theCases[] = {
      {"bad magic", [] { Bytes b; b.Raw("UST0", 4).Word(1); return b; }()},
      {"short magic", [] { Bytes b; b.Raw("US", 2); return b; }()},
      {"version 23", Header(23)},
      {"slot count 35", theCountTooLarge},
      {"frame past every model", theFrameTooLarge},
  };
  for (const Case& theCase : theCases) {
    SCOPED_TRACE(theCase.mName);
    RTSUnitDescriptor theDescriptor;
    EXPECT_EQ(LoadBytes(theDescriptor, theCase.mBytes), 9);
  }
}

TEST(RTSUnitDescriptorReader, EveryTruncationFailsWithoutLists) {
  const Bytes theWhole = EmptyVersion22();
  // Cuts the 93-byte file at each length from 0 to 92, so the end falls inside as well as between
  // fields.
  for (size_t theLength = 0; theLength < theWhole.mBytes.size(); ++theLength) {
    Bytes theCut;
    theCut.Raw(theWhole.mBytes.data(), theLength);
    RTSUnitDescriptor theDescriptor;
    ASSERT_NE(LoadBytes(theDescriptor, theCut), keseOK) << theLength;
    // A complete load of this file gives {0} here. An empty list shows that the lists are not
    // built from a partial read.
    EXPECT_TRUE(theDescriptor.mAnimation0Variants.empty()) << theLength;
  }
}

TEST(RTSUnitDescriptorReader, FileOpenForWritingIsRefused) {
  const std::string theHost = (std::filesystem::temp_directory_path() / "orvane-udf-write.udf").string();
  FSFile theFile(theHost);
  ASSERT_EQ(theFile.Open(kfsOpenWrite), keseOK);
  RTSUnitDescriptor theDescriptor;
  // Refused with the same 9 as a malformed file.
  EXPECT_EQ(theDescriptor.Load(theFile), 9);
  theFile.Discard();
}

TEST(RTSUnitDescriptorReader, TransitionTime500IsRepairedFrom8To14Only) {
  // Version 7 does not store the time, so 300 is the reset value. Versions 8 to 14 store 500 but
  // read it as 300, and from 15 on 500 is kept. Only the first pair has to name its type; the
  // others are converted to it.
  for (const auto& [theVersion, theExpected] : {std::pair{7u, 300u}, {8u, 300u}, {9u, 300u}, {14u, 300u},
                                                {15u, 500u}, {22u, 500u}}) {
    RTSUnitDescriptor theSource;
    theSource.mAnimationTimings[2].mTransitionTime = 500;
    FSMemoryFile theBytes;
    ASSERT_EQ(theSource.Save(theBytes, theVersion), keseOK);
    theBytes.Rewind();
    RTSUnitDescriptor theRead;
    ASSERT_EQ(theRead.Load(theBytes), keseOK);
    EXPECT_EQ(theRead.mAnimationTimings[2].mTransitionTime, theExpected) << theVersion;
  }
}

TEST(RTSUnitDescriptorReader, AbsentFlaggedStringsRepeatSlot0) {
  Bytes theBytes = Header(22);
  theBytes.String("").Word(4);
  // Six flags and the option byte. Slot 0 has no earlier slot to fall back on, so its names stay
  // empty.
  theBytes.Byte(0).Byte(0).Byte(0).Byte(0).Byte(0).Byte(0).Byte(0);              // slot 0: all absent
  theBytes.Flagged("a").Flagged("b").Flagged("c").Flagged("d").Flagged("e").Flagged("f").Byte(0);
  theBytes.Flagged("g").Flagged("h").Flagged("i").Flagged("j").Flagged("k").Flagged("l").Byte(0);
  theBytes.Byte(0).Byte(0).Byte(0).Byte(0).Byte(0).Byte(0).Byte(0);              // slot 3: all absent
  // No effects, sounds or timings; the tail must follow at once.
  theBytes.Word(0).Word(0).Word(0);
  const Bytes theTail = EmptyVersion22();
  // Borrows the last 55 bytes of the empty file, everything after its four counts.
  theBytes.Raw(theTail.mBytes.data() + theTail.mBytes.size() - 55, 55);
  RTSUnitDescriptor theDescriptor;
  ASSERT_EQ(LoadBytes(theDescriptor, theBytes), keseOK);
  EXPECT_TRUE(theDescriptor.mAnimationMedia[0].mModelName.IsEmpty());
  EXPECT_EQ(theDescriptor.mAnimationMedia[2].mTexture5Name, UWideString("l"));
  EXPECT_TRUE(theDescriptor.mAnimationMedia[3].mTexture5Name.IsEmpty()) << "slot 0's value, not the slot before";
}

TEST(RTSUnitDescriptorReader, OldVersionsCopySlot0ToSlotsFrom14) {
  RTSUnitDescriptor theSource;
  FillDescriptor(theSource);
  // Both versions store all 34 slots, so the file does hold "model20". Version 3 overwrites it
  // with slot 0's name after reading, and version 4 keeps it.
  for (const auto& [theVersion, theCopies] : {std::pair{3u, true}, {4u, false}}) {
    FSMemoryFile theBytes;
    ASSERT_EQ(theSource.Save(theBytes, theVersion), keseOK);
    theBytes.Rewind();
    RTSUnitDescriptor theRead;
    ASSERT_EQ(theRead.Load(theBytes), keseOK);
    EXPECT_EQ(theRead.mAnimationMedia[20].mModelName, theCopies ? UWideString("model0") : UWideString("model20"));
    EXPECT_EQ(theRead.mAnimationMedia[20].mTexture2Name, UWideString("second"));
  }
}

TEST(RTSUnitDescriptorLists, EventAndFrameLists) {
  RTSUnitDescriptor theSource;
  theSource.mAnimationTimings[1].mLastFrame = 5;  // 6 frames
  struct Entry {
    uint32_t mEvent, mFrame, mChoice;
  };
  // Event 0 files an entry under its frame, and another event files it under the event alone.
  // Choice 0 leads to the plain list and 1 to the random one. The lists hold positions in this
  // sequence, so the entry {7, 1, 1} appears as 4.
  for (const Entry& theEntry : {Entry{0, 5, 1}, Entry{0, 6, 1}, Entry{7, 0, 0}, Entry{0, 2, 0}, Entry{7, 1, 1}}) {
    auto* theEffect = new RTSUnitDescriptor::GraphicEffect();
    theEffect->mEvent = theEntry.mEvent;
    theEffect->mFrame = theEntry.mFrame;
    theEffect->mChoice = theEntry.mChoice;
    theSource.mGraphicEffects.push_back(theEffect);
    auto* theSound = new RTSUnitDescriptor::SoundEffect();
    theSound->mEvent = theEntry.mEvent;
    theSound->mFrame = theEntry.mFrame;
    theSound->mChoice = theEntry.mChoice;
    theSource.mSoundEffects.push_back(theSound);
  }
  FSMemoryFile theBytes;
  ASSERT_EQ(theSource.Save(theBytes), keseOK);
  theBytes.Rewind();
  RTSUnitDescriptor theRead;
  ASSERT_EQ(theRead.Load(theBytes), keseOK);
  // Fixes the bound for the lookups below: frames 0 to 5 exist, so the entry at frame 6 lies just
  // outside.
  ASSERT_EQ(theRead.mFrameCount, 6u);
  using List = std::vector<uint32_t>;
  EXPECT_EQ(*theRead.GetRandomEffectList(0, 5), List{0});
  EXPECT_EQ(*theRead.GetEffectList(7, 99), List{2}) << "an event's list ignores the frame";
  // Entry 4 was stored with frame 1 but is found with frame 0, because event 7 does not look at
  // the frame.
  EXPECT_EQ(*theRead.GetRandomEffectList(7, 0), List{4});
  EXPECT_EQ(*theRead.GetEffectList(0, 2), List{3});
  // The entry at frame 5 is a random one, so the plain list has nothing there. A list without
  // entries is answered with null, which callers must check before use.
  EXPECT_EQ(theRead.GetEffectList(0, 5), nullptr);
  EXPECT_EQ(theRead.GetRandomEffectList(8, 0), nullptr);
  EXPECT_EQ(*theRead.GetSoundList(7, 0), List{2});
  EXPECT_EQ(*theRead.GetRandomSoundList(0, 5), List{0});
  // Entry 1 (frame 6 = the frame count) is in no list.
  for (uint32_t theFrame = 0; theFrame < 6; ++theFrame) {
    if (const List* theList = theRead.GetRandomEffectList(0, theFrame)) {
      EXPECT_EQ(std::count(theList->begin(), theList->end(), 1u), 0);
    }
  }
}

TEST(RTSUnitDescriptorLists, AnimationVariants) {
  RTSUnitDescriptor theSource;
  // These slots get a real range, frames 10 to 20. Slot 14 is a variant of animation 0 and slot 16
  // of animation 4, while slot 22 belongs to no base animation and goes to the extra list.
  for (uint32_t theSlot : {14u, 16u, 22u}) theSource.mAnimationTimings[theSlot] = {10, 20};
  theSource.mAnimationTimings[17] = {10, 10};
  FSMemoryFile theBytes;
  ASSERT_EQ(theSource.Save(theBytes), keseOK);
  theBytes.Rewind();
  RTSUnitDescriptor theRead;
  ASSERT_EQ(theRead.Load(theBytes), keseOK);
  using List = std::vector<uint32_t>;
  // The base animation comes first, followed by its variant.
  EXPECT_EQ(theRead.mAnimation0Variants, (List{0, 14}));
  EXPECT_EQ(theRead.mAnimation4Variants, (List{4, 16}));
  EXPECT_EQ(theRead.mAnimation5Variants, (List{5, 18}));
  EXPECT_EQ(theRead.mExtraAnimations, (List{22}));
}

}  // namespace
