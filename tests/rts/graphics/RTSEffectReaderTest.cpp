// The ".edf" reader: the version-28 layout byte by byte, every version's
// tree, the conversions of old versions and the refusals.
#include <gtest/gtest.h>

#include "support/TestHeaderFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "engine/fs/FSFile.h"
#include "engine/u/UReferenceCounter.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectLayout.h"
#include "tests/rts/graphics/RTSEffectTestSupport.h"

namespace fs = std::filesystem;

namespace {

/// Writes values in the order the version-28 table lists them, by hand, so
/// that the reader is checked against the format rather than against its
/// own item list.
class HandWriter {
 public:
  // The type of the argument sets how many bytes go out, so every call spells it: 200u and
  // int32_t{1} take four bytes each, and a bare literal of another type would shift all later
  // fields.
  template <class T>
  HandWriter& Put(T inValue) {
    mFile.Write(inValue);
    return *this;
  }
  // Strings go through UWideString's own Save, the one part of the layout that is not spelled out
  // by hand here.
  HandWriter& Text(const char* inText) {
    UWideString(inText).Save(mFile);
    return *this;
  }
  HandWriter& Floats(std::initializer_list<float> inValues) {
    for (float theValue : inValues) mFile.Write(theValue);
    return *this;
  }
  // Flags take one byte each. Passing them to Put as plain integers would write four bytes apiece
  // and break the layout.
  HandWriter& Bytes(std::initializer_list<uint8_t> inValues) {
    for (uint8_t theValue : inValues) mFile.Write(theValue);
    return *this;
  }
  FSMemoryFile mFile;
};

// The values differ from block to block wherever the test looks, so a field read at the wrong
// width or in the wrong place shows up as a wrong number in a later check and not only in the
// fields next to it.
TEST(RTSEffectReader, Version28NodeReadsEveryFieldInOrder) {
  HandWriter W;
  W.Put(kRTSEffectMagic).Put(uint32_t{28});
  W.Text("root").Text("tank").Text("boom").Text("fire");
  W.Floats({0.5f, 0.25f, 0.125f});                                 // orientation
  W.Put(200u).Put(300u).Put(10u).Put(20u).Put(int32_t{1});         // emit interval
  W.Put(4u).Put(5u).Put(1u).Put(2u).Put(int32_t{3});               // emit count
  // Each turn writes one 20-byte curve block: start, end, two more floats and the curve number.
  // The base tells the blocks apart, so the third block gives mOffsetZ a start of 3 and the fifth
  // gives mSpinSpeed an end of 5 + 0.5 = 5.5.
  for (float theBase : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f})             // offsets, orbit, spin
    W.Floats({theBase, theBase + 0.5f, 0.0f, 0.0f}).Put(int32_t{1});
  // The bases run on from the loop above, so no start value repeats across the eight blocks;
  // mOpacity, the last one, must start at 8.
  for (float theBase : {6.0f, 7.0f, 8.0f})                         // emit speed, size, opacity
    W.Floats({theBase, theBase + 0.5f, 0.0f, 0.0f}).Put(int32_t{2});
  // Seven pairs of floats, of which mBase is the first of its pair: the second pair gives mBounce
  // 1.5 and the sixth gives mGravity 9.8.
  W.Floats({0.1f, 0.2f, 1.5f, 0.0f, 3.0f, 0.0f, 4.0f, 0.0f, 0.3f, 0.0f, 9.8f, 0.0f, 0.7f, 0.0f});  // group D
  // Three pairs of a signed base and an unsigned spread: mDelay is 10 and 20, mLifetime 1000 and
  // 100, and mFirstEmitDelay has the base 30.
  W.Put(int32_t{10}).Put(20u).Put(int32_t{1000}).Put(100u).Put(int32_t{30}).Put(0u);          // group E
  // Four floats for each colour. Only red is set in the first and only green in the second, apart
  // from the last component, so swapped colours would fail the checks.
  W.Floats({1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f});     // colours
  W.Floats({0.1f, 0.2f}).Put(int32_t{1}).Put(int32_t{2}).Put(int32_t{5});
  W.Bytes({1, 0}).Put(80u);                                         // animated, interpolate, frame ms
  W.Floats({0.5f, 0.75f}).Put(int32_t{2}).Put(int32_t{3});          // spread, health, blend, orientation
  // A single zero stands among ones, so that a slip of one byte is caught by the check that
  // mModelAlternateMode is 0.
  W.Bytes({1, 1, 0, 1, 1, 1, 1, 1, 1, 1});                          // hits … end at health
  W.Put(int32_t{1});                                                // facing
  // The fourth byte is the only zero and lands in mVisible, while its neighbours stay 1.
  W.Bytes({1, 1, 1, 0, 1, 1, 1, 1});                                // endless … ignore fog
  W.Put(int32_t{4}).Bytes({1, 1}).Put(int32_t{2});                  // decal, flat sound, optional, minimap
  W.Bytes({0, 0, 1, 1}).Put(int32_t{2}).Bytes({1});                 // behind … always, time mode, emit out
  // The child count is not the end of a node: the fields written next still belong to the root and
  // are read after it.
  W.Put(0u);                                                        // no children
  // The fields are of mixed width, so the 7, 4, 9 and 20000 checked below come out right only if
  // every byte between them is consumed. The budget of 20000 is the highest that the conversion
  // cases below show being kept.
  W.Bytes({1, 7}).Put(int32_t{0}).Bytes({0, 0}).Put(int32_t{4}).Bytes({9}).Put(20000u).Bytes({1, 1});
  // Writing left the position at the end, and Load reads from the current position.
  W.mFile.Rewind();

  auto* theEffect = new RTSEffect();
  ASSERT_EQ(theEffect->Load(W.mFile, UWideString("data\\effects\\Fire Ball.edf")), kRTSResultOK);
  // Nothing may be left over: a reader that skipped a trailing field could still pass all the
  // value checks.
  EXPECT_EQ(W.mFile.GetRemaining(), 0u);
  const RTSEffect& E = *theEffect;
  EXPECT_EQ(E.mName, UWideString("root"));
  EXPECT_EQ(E.mModelName, UWideString("tank"));
  EXPECT_EQ(E.mSoundName, UWideString("boom"));
  EXPECT_EQ(E.mTextureName, UWideString("fire"));
  // The name comes from the path given to Load, without its folder and its extension; the space in
  // it stays.
  EXPECT_EQ(E.mFileName, UWideString("Fire Ball"));
  EXPECT_EQ(E.mOrientation, (GEOrientation{0.5f, 0.25f, 0.125f}));
  EXPECT_EQ(E.mConstantOrientation, 0);
  EXPECT_EQ(E.mEmitInterval, (RTSEffectCountValue{200, 300, 10, 20, 1}));
  EXPECT_EQ(E.mEmitCount, (RTSEffectCountValue{4, 5, 1, 2, 3}));
  EXPECT_EQ(E.mOffsetZ.mStart, 3.0f);
  EXPECT_EQ(E.mSpinSpeed.mEnd, 5.5f);
  EXPECT_EQ(E.mOpacity.mStart, 8.0f);
  EXPECT_EQ(E.mBounce.mBase, 1.5f);
  EXPECT_EQ(E.mShakeStrength.mBase, 3.0f);
  EXPECT_EQ(E.mShakeRadius.mBase, 4.0f);
  EXPECT_EQ(E.mDrag.mBase, 0.3f);
  EXPECT_EQ(E.mGravity.mBase, 9.8f);
  EXPECT_EQ(E.mGroundOffset.mBase, 0.7f);
  EXPECT_EQ(E.mDelay, (RTSEffectRandomTime{10, 20}));
  EXPECT_EQ(E.mLifetime, (RTSEffectRandomTime{1000, 100}));
  EXPECT_EQ(E.mFirstEmitDelay.mBase, 30);
  EXPECT_EQ(E.mColor1.mRed, 1.0f);
  EXPECT_EQ(E.mColor2.mGreen, 1.0f);
  EXPECT_EQ(E.mColor2Spread, 0.2f);
  EXPECT_EQ(E.mColor1Source, 1);
  EXPECT_EQ(E.mColor2Source, 2);
  EXPECT_EQ(E.mColorCurve, 5);
  EXPECT_EQ(E.mAnimatedModel, 1);
  EXPECT_EQ(E.mInterpolateFrames, 0);
  EXPECT_EQ(E.mFrameDuration, 80u);
  EXPECT_EQ(E.mHealthThreshold, 0.75f);
  EXPECT_EQ(E.mBlendMode, 2);
  EXPECT_EQ(E.mOrientationMode, 3);
  EXPECT_EQ(E.mModelAlternateMode, 0);
  EXPECT_EQ(E.mEmitOnContact, 1);
  EXPECT_EQ(E.mSpinIsAngle, 1);
  EXPECT_EQ(E.mEndAtHealth, 1);
  EXPECT_EQ(E.mFacing, 1);
  EXPECT_EQ(E.mEndless, 1);
  EXPECT_EQ(E.mVisible, 0);
  EXPECT_EQ(E.mIgnoreFog, 1);
  EXPECT_EQ(E.mDecalMode, 4);
  EXPECT_EQ(E.mMinimapMode, 2);
  EXPECT_EQ(E.mEndsWhenBehind, 0);
  EXPECT_EQ(E.mStartOutOfView, 1);
  EXPECT_EQ(E.mTimeMode, 2);
  EXPECT_EQ(E.mEmitOutOfView, 1);
  EXPECT_EQ(E.mReserved, 7);
  EXPECT_EQ(E.mDetailLevel, 0);
  EXPECT_EQ(E.mShowWhenHidden, 0);
  EXPECT_EQ(E.mPriority, 4);
  EXPECT_EQ(E.mTileLimit, 9);
  EXPECT_EQ(E.mInstanceBudget, 20000u);
  EXPECT_EQ(E.mScaleByDistance, 1);
  EXPECT_EQ(E.mVersion, 28);
  // The test holds the reference that the new object started with, and gives it back here.
  theEffect->Dereference();
}

class RTSEffectEveryVersion : public ::testing::TestWithParam<uint32_t> {};

// Each version gets the same four-node tree: the root with children a and b, and a1 below a. The
// names are the only fields set, so everything else comes from the version's defaults.
TEST_P(RTSEffectEveryVersion, TreeNumberedInFileOrderAndTextRoundTrips) {
  const uint32_t theVersion = GetParam();
  const std::string theText = "version = " + std::to_string(theVersion) +
                              "\nnode {\nName = \"root\"\nnode {\nName = \"a\"\nnode {\nName = \"a1\"\n}\n}\n"
                              "node {\nName = \"b\"\n}\n}\n";
  FSMemoryFile theFile = RTSTestEffectFile(theText);
  auto* theEffect = new RTSEffect();
  ASSERT_EQ(theEffect->Load(theFile, UWideString("x.edf")), kRTSResultOK);
  EXPECT_EQ(theFile.GetRemaining(), 0u);
  EXPECT_EQ(theEffect->mVersion, static_cast<int32_t>(theVersion));
  ASSERT_EQ(theEffect->GetChildCount(), 2u);
  const RTSEffect* theA = theEffect->GetChild(0);
  ASSERT_EQ(theA->GetChildCount(), 1u);
  EXPECT_EQ(theA->mName, UWideString("a"));
  EXPECT_EQ(theA->GetChild(0)->mName, UWideString("a1"));
  EXPECT_EQ(theEffect->GetChild(1)->mName, UWideString("b"));
  // Numbers follow the order of the nodes in the file, parent first and then each child with its
  // whole subtree. So a1 gets 2 before its parent's sibling b gets 3.
  EXPECT_EQ(theEffect->mIndex, 0);
  EXPECT_EQ(theA->mIndex, 1);
  EXPECT_EQ(theA->GetChild(0)->mIndex, 2);
  EXPECT_EQ(theEffect->GetChild(1)->mIndex, 3);
  EXPECT_EQ(theA->mVersion, 0);  // only the root carries it
  // Unlike the version, the file name reaches the nodes below the root too.
  EXPECT_EQ(theA->GetChild(0)->mFileName, UWideString("x"));
  // The text never sets this field. Versions up to 20 load it as 0, and later ones come out as 1.
  EXPECT_EQ(theEffect->mTileDecal, theVersion <= 20 ? 0 : 1);
  theEffect->Dereference();

  // The file dumps to text and back to the same bytes.
  theFile.Rewind();
  // This second half works on raw nodes, which hold the file's own fields before any conversion; a
  // loaded RTSEffect could not give back the bytes of an old version.
  uint32_t theReadVersion = 0;
  RTSEffectRawNode theRaw, theAgain;
  ASSERT_EQ(RTSReadEffectFile(theFile, theReadVersion, theRaw), keseOK);
  std::string theError;
  // theReadVersion is both input and output here. The inner call makes the text from it before
  // RTSEffectTextToRaw runs and stores the version it parsed, so the write below uses the version
  // that went through the text.
  ASSERT_EQ(RTSEffectTextToRaw(RTSEffectRawToText(theReadVersion, theRaw), theReadVersion, theAgain, theError), keseOK)
      << theError;
  FSMemoryFile theCopy;
  ASSERT_EQ(RTSWriteEffectFile(theCopy, theReadVersion, theAgain), keseOK);
  // Comparing bytes also catches a field that the text form drops or rounds, which the few fields
  // checked above would not show.
  EXPECT_EQ(theCopy.GetBytes(), theFile.GetBytes());
}

// Range leaves out its end, so the versions run from 0 to 28.
INSTANTIATE_TEST_SUITE_P(Versions, RTSEffectEveryVersion, ::testing::Range(0u, 29u));

struct ConversionCase {
  const char* mName;
  const char* mText;
  // Receives the root of the loaded tree, so a case can also look at children, as the inheritance
  // cases do.
  std::function<void(const RTSEffect&)> mCheck;
};

class RTSEffectConversion : public ::testing::TestWithParam<ConversionCase> {};

// The cases go through the real file bytes: the text is written out in the layout of its own
// version and then loaded, so reading and conversion are tested together.
TEST_P(RTSEffectConversion, OldBytesBecomeTodaysFields) {
  int theResult = -1;
  RTSEffect* theEffect = RTSTestLoadEffect(GetParam().mText, theResult);
  ASSERT_EQ(theResult, kRTSResultOK);
  GetParam().mCheck(*theEffect);
  theEffect->Dereference();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RTSEffectConversion,
    ::testing::Values(
        ConversionCase{"PlanePlaceholderIsNoModel", "version = 0\nnode {\nModelName = \"Default_Plane\"\n}\n",
                       [](const RTSEffect& E) {
                         // The placeholder name itself is dropped, not just the flag, so nothing
                         // later tries to find a model called Default_Plane.
                         EXPECT_TRUE(E.mModelName.IsEmpty());
                         EXPECT_EQ(E.mHasModel, 0);
                       }},
        ConversionCase{"NamedModelOfVersion3IsAModel", "version = 3\nnode {\nModelName = \"tank\"\n}\n",
                       [](const RTSEffect& E) { EXPECT_EQ(E.mHasModel, 1); }},
        ConversionCase{"Version4KeepsItsModelFlag", "version = 4\nnode {\nModelName = \"tank\"\n}\n",
                       [](const RTSEffect& E) { EXPECT_EQ(E.mHasModel, 0); }},
        ConversionCase{"AimingEmitter", "version = 2\nnode {\nEmitter = 1\nAimFlag = 1\nFollowOrientation = 1\n}\n",
                       [](const RTSEffect& E) { EXPECT_EQ(E.mOrientationMode, 2); }},
        ConversionCase{"FollowingEmitter", "version = 1\nnode {\nEmitter = 1\nFollowOrientation = 1\n}\n",
                       [](const RTSEffect& E) { EXPECT_EQ(E.mOrientationMode, 1); }},
        ConversionCase{"RandomDirectionParticle", "version = 0\nnode {\nRandomDirection = 1\nAimFlag = 1\n}\n",
                       [](const RTSEffect& E) {
                         // RandomDirection wins over AimFlag, although both are set: the mode
                         // stays 0 and the randomness moves into a full spread of 1.
                         EXPECT_EQ(E.mOrientationMode, 0);
                         EXPECT_EQ(E.mDirectionSpread, 1.0f);
                       }},
        ConversionCase{"Version3ReadsTheModeItself", "version = 3\nnode {\nOrientationMode = 3\n}\n",
                       [](const RTSEffect& E) { EXPECT_EQ(E.mOrientationMode, 3); }},
        ConversionCase{"FacingByteSet", "version = 16\nnode {\nFacingByte = 5\n}\n",
                       [](const RTSEffect& E) { EXPECT_EQ(E.mFacing, 2); }},
        ConversionCase{"FacingByteClear", "version = 16\nnode {\nFacingByte = 0\n}\n",
                       [](const RTSEffect& E) { EXPECT_EQ(E.mFacing, 0); }},
        ConversionCase{"BlendFlag", "version = 1\nnode {\nBlendFlag = 3\n}\n",
                       [](const RTSEffect& E) { EXPECT_EQ(E.mBlendMode, 1); }},
        ConversionCase{"DecalByte", "version = 6\nnode {\nDecalByte = 1\n}\n",
                       [](const RTSEffect& E) { EXPECT_EQ(E.mDecalMode, 2); }},
        ConversionCase{"BudgetAtTheLimitStays", "version = 25\nnode {\nInstanceBudget = 20000\n}\n",
                       [](const RTSEffect& E) { EXPECT_EQ(E.mInstanceBudget, 20000u); }},
        ConversionCase{"BudgetPastTheLimitIsNone", "version = 25\nnode {\nInstanceBudget = 20001\n}\n",
                       [](const RTSEffect& E) { EXPECT_EQ(E.mInstanceBudget, 0u); }},
        ConversionCase{"ChildUnderAFollowerAlwaysUpdates",
                       "version = 5\nnode {\nFollowsUnit = 1\nnode {\n}\n}\n",
                       [](const RTSEffect& E) { EXPECT_EQ(E.GetChild(0)->mAlwaysUpdate, 1); }},
        ConversionCase{"OnlyAFollowersChildrenAlwaysUpdate",
                       "version = 11\nnode {\nnode {\nnode {\nFollowsUnit = 1\nnode {\n}\n}\n}\n}\n",
                       [](const RTSEffect& E) {
                         // The chain is root, child, follower, and the follower's child. Only that
                         // last node has a parent with FollowsUnit set.
                         EXPECT_EQ(E.GetChild(0)->GetChild(0)->GetChild(0)->mAlwaysUpdate, 1);
                         EXPECT_EQ(E.GetChild(0)->mAlwaysUpdate, 0);  // the rule looks at its own child only
                       }},
        ConversionCase{"LongOldEffectStartsOutOfViewEverywhere",
                       "version = 11\nnode {\nLifetime = 6001 0\nnode {\n}\n}\n",
                       [](const RTSEffect& E) {
                         // A life of 6001 is one past the longest that still counts as short, so
                         // the flag is set although the file does not store it.
                         EXPECT_EQ(E.mStartOutOfView, 1);
                         // The child has no such life of its own; the flag comes to it from the
                         // root's case.
                         EXPECT_EQ(E.GetChild(0)->mStartOutOfView, 1);
                       }},
        ConversionCase{"ShortOldEffectStartsInViewOnly",
                       "version = 11\nnode {\nLifetime = 6000 0\nnode {\n}\n}\n",
                       [](const RTSEffect& E) {
                         // Exactly 6000 is still short. Together with the case above this pins the
                         // limit between 6000 and 6001.
                         EXPECT_EQ(E.mStartOutOfView, 0);
                         EXPECT_EQ(E.GetChild(0)->mStartOutOfView, 0);
                       }},
        ConversionCase{"Version12KeepsItsStoredFlag",
                       "version = 12\nnode {\nLifetime = 100 0\nStartOutOfView = 1\nnode {\n}\n}\n",
                       [](const RTSEffect& E) {
                         // From version 12 on the stored flag decides: a life of 100 would never
                         // have set it under the old rule.
                         EXPECT_EQ(E.mStartOutOfView, 1);
                         // A stored flag belongs to its node alone and does not spread to the
                         // children, unlike the converted one.
                         EXPECT_EQ(E.GetChild(0)->mStartOutOfView, 0);
                       }}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

struct RefusalCase {
  const char* mName;
  // A function and not the bytes themselves, so that the file is built while the test runs. The
  // builders contain EXPECT checks, which should report into a running test and not during
  // registration.
  std::function<FSMemoryFile()> mBytes;
  // A plain int, because a refusal can carry either one of the kRTSResult values or a file error
  // such as keseReadFailed cast to int.
  int mResult;
};

class RTSEffectRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RTSEffectRefusal, KeepsTheDefaults) {
  // Taken before anything is built, so the comparison at the end covers all counted objects the
  // load creates, including the children of a tree that fails halfway.
  const uint32_t theLiveBefore = UReferenceCounter::GetLiveCount();
  FSMemoryFile theFile = GetParam().mBytes();
  auto* theEffect = new RTSEffect();
  EXPECT_EQ(theEffect->Load(theFile, UWideString("x.edf")), GetParam().mResult);
  // Each child link holds a reference to its parent. A load that failed deep in the tree may leave
  // such links, so they are cut before the test gives up its own reference.
  theEffect->RemoveAllChildren();
  theEffect->Dereference();
  EXPECT_EQ(UReferenceCounter::GetLiveCount(), theLiveBefore);
}


INSTANTIATE_TEST_SUITE_P(
    Cases, RTSEffectRefusal,
    ::testing::Values(RefusalCase{"BadMagic", [] { return TestHeaderFile(0x52545353, 28); }, kRTSResultMalformed},
                      RefusalCase{"Version29", [] { return TestHeaderFile(kRTSEffectMagic, 29); }, kRTSResultMalformed},
                      RefusalCase{"NoVersion",
                                  [] {
                                    FSMemoryFile theFile;
                                    // Only the magic number is present, so the failure comes from
                                    // reading the version behind it.
                                    theFile.Write(kRTSEffectMagic);
                                    // Without the rewind the read would already fail at the magic
                                    // number, and the case would not reach the version at all.
                                    theFile.Rewind();
                                    return theFile;
                                  },
                                  static_cast<int>(keseReadFailed)},
                      RefusalCase{"TruncatedGrandchild", RTSTestTruncatedFile, static_cast<int>(keseReadFailed)},
                      RefusalCase{"NestedPastTheLimit", RTSTestTooDeepFile, kRTSResultMalformed}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// Load must turn down a file that is already open in the wrong mode, before it touches any field.
TEST(RTSEffectReader, FileOpenForWritingIsRefused) {
  // The process id keeps test programs that run at the same time from sharing a file.
  const fs::path thePath = fs::temp_directory_path() / ("rtseffect-" + std::to_string(::getpid()) + ".edf");
  FSFile theFile(thePath.string());
  ASSERT_EQ(theFile.Open(kfsOpenWrite), keseOK);
  auto* theEffect = new RTSEffect();
  EXPECT_EQ(theEffect->Load(theFile), kRTSResultMalformed);
  // "New" is the name that a fresh node starts with, so the refusal changed nothing here.
  EXPECT_EQ(theEffect->mName, UWideString("New"));
  theEffect->Dereference();
  theFile.Discard();
  fs::remove(thePath);
}

TEST(RTSEffectReader, ClosedFileIsOpenedReadAndClosed) {
  // The extra "-2" keeps this path apart from the test above, which uses the same process id when
  // both run in one program.
  const fs::path thePath = fs::temp_directory_path() / ("rtseffect-" + std::to_string(::getpid()) + "-2.edf");
  FSMemoryFile theBytes = RTSTestEffectFile("version = 20\nnode {\nName = \"smoke\"\n}\n");
  FSFile theFile(thePath.string());
  ASSERT_EQ(theBytes.Save(theFile), keseOK);
  auto* theEffect = new RTSEffect();
  EXPECT_EQ(theEffect->Load(theFile), kRTSResultOK);
  // Load opened the file itself, so it also has to close it; the caller gets it back in the state
  // it was in.
  EXPECT_FALSE(theFile.GetIsOpen());
  EXPECT_EQ(theEffect->mName, UWideString("smoke"));
  // No name is passed this time, so it is taken from the path of the file, again without folder
  // and extension.
  EXPECT_EQ(theEffect->mFileName, UWideString(thePath.stem().string()));
  theEffect->Dereference();
  fs::remove(thePath);
}

}  // namespace

namespace {

// A failed read is not rolled back: blocks that were complete before the error stay applied, and
// the rest keep their defaults.
TEST(RTSEffectReader, ReadErrorInsideAGroupKeepsTheBlocksBeforeIt) {
  FSMemoryFile theFull = RTSTestEffectFile("version = 28\nnode {\nOffsetX = 4 5 0 0 1\nOffsetY = 6 7 0 0 1\n}\n");
  // Cut inside OffsetY: the header, four empty strings, the orientation,
  // group A and OffsetX come whole, then 10 bytes of OffsetY.
  const uint32_t theCut = 8 + 4 * 4 + 12 + 2 * 20 + 20 + 10;
  FSMemoryFile theFile(theFull.GetData(), theCut);
  auto* theEffect = new RTSEffect();
  EXPECT_EQ(theEffect->Load(theFile, UWideString("x.edf")), static_cast<int>(keseReadFailed));
  EXPECT_EQ(theEffect->mOffsetX.mStart, 4.0f);
  EXPECT_EQ(theEffect->mOffsetY.mStart, 0.0f);  // the short block and the rest of its group keep their defaults
  // 0.5 is the default size; group C lies behind the cut and was never read.
  EXPECT_EQ(theEffect->mSize.mStart, 0.5f);
  theEffect->Dereference();
}

/// A stream whose file holds a block cut short: the read that reaches
/// mShortAt comes back with only the bytes up to mShortEnd, without an error,
/// and the bytes after them follow on.
class ShortBlockFile : public FSMemoryFile {
 public:
  ShortBlockFile(const std::vector<unsigned char>& inBytes, uint32_t inShortAt, uint32_t inShortEnd)
      : FSMemoryFile(inBytes.data(), static_cast<uint32_t>(inBytes.size())),
        mShortAt(inShortAt),
        mShortEnd(inShortEnd) {}
  using FSMemoryFile::Read;
  // Only a read that starts exactly at mShortAt is shortened, so the reader has to fetch that
  // block with a read of its own. With the offsets of the test below, a request for 20 bytes there
  // returns 10, and the next read goes on right behind them.
  ESResult Read(void* outBuffer, uint32_t inByteCount, uint32_t& outBytesRead) override {
    // The second condition lets through a read that starts at the block but ends within the bytes
    // that are present.
    if (GetPosition() == mShortAt && mShortAt + inByteCount > mShortEnd)
      return FSMemoryFile::Read(outBuffer, mShortEnd - mShortAt, outBytesRead);
    return FSMemoryFile::Read(outBuffer, inByteCount, outBytesRead);
  }
  // Both are offsets from the start of the file: the first byte of the shortened block, and one
  // past its last byte present.
  uint32_t mShortAt;
  uint32_t mShortEnd;
};

// The counterpart of the cut file above: there the stream reports an error and the load fails,
// while here a block merely comes back short and the load goes on and succeeds.
TEST(RTSEffectReader, AShortBlockEndsOnlyItsGroup) {
  const FSMemoryFile theFull = RTSTestEffectFile(
      "version = 28\nnode {\nOffsetX = 4 5 0 0 1\nOffsetY = 6 7 0 0 1\nOffsetZ = 8 9 0 0 1\n"
      "Size = 3 4 0 0 1\nGravity = 9.5 0\nPriority = 4\n}\n");
  // Group B (five 20-byte blocks) starts with OffsetX, whose start and end
  // are the first floats 4 and 5 of the file; the file keeps 10 bytes of
  // OffsetY and goes on with group C.
  const float theOffsetX[2] = {4.0f, 5.0f};
  // Looks for the bytes of 4 and 5 side by side, which finds the start of group B without adding
  // up the sizes of the fields before it.
  const auto* const theFound = std::search(theFull.GetData(), theFull.GetData() + theFull.GetLength(),
                                           reinterpret_cast<const unsigned char*>(theOffsetX),
                                           reinterpret_cast<const unsigned char*>(theOffsetX) + sizeof(theOffsetX));
  const uint32_t theGroupB = static_cast<uint32_t>(theFound - theFull.GetData());
  // std::search returns the end when nothing matches, which makes the offset equal to the length.
  // Stopping here keeps the pointer sums below inside the buffer.
  ASSERT_LT(theGroupB, theFull.GetLength());
  // Skips OffsetX, the first 20-byte block, and so points at OffsetY.
  const uint32_t theShortAt = theGroupB + 20;
  std::vector<unsigned char> theBytes(theFull.GetData(), theFull.GetData() + theShortAt + 10);
  // Goes on 100 bytes after the start of group B. The second half of OffsetY and the three blocks
  // after it, 10 + 60 bytes, are missing from the new file.
  theBytes.insert(theBytes.end(), theFull.GetData() + theGroupB + 5 * 20, theFull.GetData() + theFull.GetLength());
  ShortBlockFile theFile(theBytes, theShortAt, theShortAt + 10);
  auto* theEffect = new RTSEffect();
  EXPECT_EQ(theEffect->Load(theFile, UWideString("x.edf")), kRTSResultOK);
  // All bytes are used up, which shows that the reader did not skip ahead by the full size of the
  // group.
  EXPECT_EQ(theFile.GetRemaining(), 0u);
  EXPECT_EQ(theEffect->mOffsetX.mStart, 4.0f);
  // The short block applies none of its bytes; the rest of group B keeps
  // its defaults; the later groups and fields are read from where it ended.
  EXPECT_EQ(theEffect->mOffsetY.mStart, 0.0f);
  // The bytes of OffsetZ are not in the file; a reader that went on with this group would have
  // taken those of group C for it.
  EXPECT_EQ(theEffect->mOffsetZ.mStart, 0.0f);
  // Differs from the default 0.5, so group C was really read, and from its first byte.
  EXPECT_EQ(theEffect->mSize.mStart, 3.0f);
  EXPECT_EQ(theEffect->mGravity.mBase, 9.5f);
  EXPECT_EQ(theEffect->mPriority, 4);
  theEffect->Dereference();
}

class RTSEffectSampleData : public ::testing::TestWithParam<std::string> {};

TEST_P(RTSEffectSampleData, EveryEffectOfTheSampleDataLoads) {
  std::ifstream theSource(fs::path(ORVANE_SOURCE_DIR) / "data" / "effects" / (GetParam() + ".txt"));
  ASSERT_TRUE(theSource) << GetParam();
  // The extra parentheses around the first iterator keep the compiler from taking this line for a
  // function declaration.
  const std::string theText((std::istreambuf_iterator<char>(theSource)), std::istreambuf_iterator<char>());
  int theResult = -1;
  RTSEffect* theEffect = RTSTestLoadEffect(theText, theResult);
  EXPECT_EQ(theResult, kRTSResultOK) << GetParam();
  // The samples are expected in the newest version, so none of them leans on the conversions of
  // old ones.
  EXPECT_EQ(theEffect->mVersion, kRTSEffectLastVersion) << GetParam();
  EXPECT_FALSE(theEffect->mName.IsEmpty()) << GetParam();
  theEffect->Dereference();
}

// The names are listed by hand: a new sample file is checked only once it is added here.
INSTANTIATE_TEST_SUITE_P(Files, RTSEffectSampleData,
                         ::testing::Values("spark", "arrow_flash", "torch", "move_marker", "attack_marker",
                                           "goal_marker"));

}  // namespace
