// Environments: the ".env" versions, damaged files, the cache's names, the
// blend of two slots and the light directions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "rts/graphics/RTSEnvironment.h"
#include "rts/graphics/RTSEnvironmentManager.h"
#include "rts/graphics/RTSEnvironmentText.h"

namespace fs = std::filesystem;

namespace {

/// An environment whose every saved field differs from the defaults.
RTSEnvironment MakeChanged(float inShift) {
  // inShift is the one value that tells two environments apart: 0 and 1 give the ends of a blend,
  // and a fraction gives an environment for the file tests. Fields set without inShift come out
  // the same from each call, so a blend of two such environments can't show that they were mixed.
  RTSEnvironment theEnvironment;
  for (uint32_t i = 0; i < RTSEnvironment::kLightCount; ++i) {
    RTSEnvironmentLightSetting& theLight = theEnvironment.mLights[i];
    theLight.mAmbientColor = GEColor{0.1f * i, 0.2f + inShift, 0.3f, 1.0f};
    theLight.mDirectionalColor = GEColor{0.5f, 0.6f, 0.7f * inShift, 1.0f};
    theLight.mAmbientIntensity = 0.11f + inShift;
    theLight.mDirectionalIntensity = 0.9f - inShift;
    // The angles change with the index, so lights read into the wrong slot show up: light 0 gets
    // 20 and 100 degrees, light 5 gets 25 and 150.
    theLight.mElevation = 20.0f + i;
    theLight.mAzimuth = 100.0f + 10.0f * i;
  }
  for (uint32_t i = 0; i < RTSEnvironment::kTextureCount; ++i) {
    // std::to_string writes a float with six decimals, so texture 4 with a shift of 1 is named
    // "tex4_1.000000".
    theEnvironment.mTextures[i].mRequestedName = UWideString("tex" + std::to_string(i) + "_" + std::to_string(inShift));
  }
  theEnvironment.mModels[0].mRequestedName = UWideString("sky" + std::to_string(inShift));
  theEnvironment.mModels[1].mRequestedName = UWideString("moon");
  theEnvironment.mCausticBaseName = UWideString("ripple");
  theEnvironment.mColor1 = GEColor{0.2f, 0.3f, 0.4f, 1.0f};
  // Red rises with the shift while blue falls, so shifts of 0 and 1 swap the two and an even blend
  // gives 0.5 in both.
  theEnvironment.mColor2 = GEColor{inShift, 0.5f, 1.0f - inShift, 1.0f};
  theEnvironment.mColor3 = GEColor{0.7f, 0.1f, 0.2f, 1.0f};
  theEnvironment.mColor4 = GEColor{0.3f, 0.9f, 0.6f, 1.0f};
  theEnvironment.mWaterPeriod = 90;
  theEnvironment.mCausticFrameCount = 16;
  theEnvironment.mTerrainPeriod = 7000;
  theEnvironment.mCausticFrameTime = 50;
  theEnvironment.mFogOffset = 2.0f;
  theEnvironment.mFogStartFactor = 0.5f;
  // The directions are derived from elevation and azimuth and go stale when either changes, so
  // this has to come after the loop above.
  theEnvironment.UpdateLightDirections();
  return theEnvironment;
}

// Builds the file image in memory: magic, major and minor, then the settings in the layout of that
// version. Passing an older version is how the tests get old files. The check is an EXPECT because
// gtest's ASSERT macros need a function that returns void.
FSMemoryFile FileOf(const RTSEnvironment& inEnvironment, uint32_t inMajor, uint32_t inMinor) {
  FSMemoryFile theFile;
  theFile.Write(RTSEnvironment::kMagic);
  theFile.Write(inMajor);
  theFile.Write(inMinor);
  EXPECT_EQ(inEnvironment.WriteSettings(theFile, inMajor, inMinor), keseOK);
  return theFile;
}

// Gives each test its own folder tree and a manager that finds environments by name below
// data/environments.
class RTSEnvironmentFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    mRoot = fs::temp_directory_path() / ("rtsenvironment-" + std::to_string(::getpid()));
    fs::create_directories(mRoot / "data" / "environments");
    mPath = new FSPath();
    mPath->AddDirectory("", (mRoot / "data").string(), true);
    mManager = new RTSEnvironmentManager(mPath);
  }
  void TearDown() override {
    // The manager was built on mPath, so it goes first. The path is reference counted and is
    // released with Dereference, not deleted.
    delete mManager;
    mPath->Dereference();
    fs::remove_all(mRoot);
  }
  void WriteFile(const fs::path& inFile, const FSMemoryFile& inBytes) {
    // Opening the stream empties an existing file, so a shorter image leaves no tail of a longer
    // one behind. The temporary stream closes at the end of the statement, so the bytes are
    // written out before anyone reads the file.
    std::ofstream(inFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(inBytes.GetData()), inBytes.GetLength());
  }
  // Puts the file where the manager looks names up. Callers pass the bare name; the extension is
  // added here.
  void Write(const std::string& inName, const FSMemoryFile& inBytes) {
    WriteFile(mRoot / "data" / "environments" / (inName + ".env"), inBytes);
  }
  /// Reads inBytes as an environment file: the result and the environment.
  int Read(const FSMemoryFile& inBytes, RTSEnvironment& outEnvironment) {
    // Lies outside the data folder and is overwritten by each call, so files read this way stay
    // out of the manager's reach.
    const fs::path theFile = mRoot / "read.env";
    WriteFile(theFile, inBytes);
    FSFileSpec theSpec("", mRoot.string(), "read.env");
    return outEnvironment.Load(theSpec);
  }

  fs::path mRoot;
  FSPath* mPath = nullptr;
  RTSEnvironmentManager* mManager = nullptr;
};

// Compares the bytes both would save as version 1.4, so a new saved field is covered once
// WriteSettings writes it. Derived values such as the light directions are not in those bytes and
// need checks of their own. A failed ASSERT leaves only this helper, not the calling test.
void ExpectSameSettings(const RTSEnvironment& inA, const RTSEnvironment& inB) {
  FSMemoryFile theA, theB;
  ASSERT_EQ(inA.WriteSettings(theA, 1, 4), keseOK);
  ASSERT_EQ(inB.WriteSettings(theB, 1, 4), keseOK);
  EXPECT_EQ(theA.GetBytes(), theB.GetBytes());
}

TEST_F(RTSEnvironmentFiles, VersionOnePointFourRoundTrips) {
  const RTSEnvironment theOriginal = MakeChanged(0.25f);
  FSFileSpec theSpec("", mRoot.string(), "saved.env");
  // Saving works on a copy, so nothing it does to its object can reach the reference that is
  // compared below.
  RTSEnvironment theWriter = theOriginal;
  ASSERT_EQ(theWriter.Save(theSpec), keseOK);
  FSFileSpec theReadSpec("", mRoot.string(), "saved.env");
  RTSEnvironment theRead;
  ASSERT_EQ(theRead.Load(theReadSpec), keseOK);
  ExpectSameSettings(theRead, theOriginal);
  EXPECT_EQ(theRead.mModels[1].mRequestedName, UWideString("moon"));
}

TEST_F(RTSEnvironmentFiles, OlderVersionsKeepTheDefaultsTheyLack) {
  const RTSEnvironment theChanged = MakeChanged(0.5f);
  // A default-constructed environment is the yardstick for fields that the older files lack.
  const RTSEnvironment theDefaults;
  // 1.0: no models, colours 3 and 4 or terrain period.
  RTSEnvironment theOld;
  // The changed values for the missing fields never reach the file, so the reader has to leave
  // those fields as the constructor set them.
  ASSERT_EQ(Read(FileOf(theChanged, 1, 0), theOld), keseOK);
  EXPECT_EQ(theOld.mColor3, theDefaults.mColor3);
  EXPECT_EQ(theOld.mColor4, theDefaults.mColor4);
  EXPECT_EQ(theOld.mTerrainPeriod, theDefaults.mTerrainPeriod);
  EXPECT_EQ(theOld.mModels[0].mRequestedName, theDefaults.mModels[0].mRequestedName);
  // Colour 2 and the fog factor are in the 1.0 layout. They must arrive changed, or a reader that
  // ignored the file would pass the checks above.
  EXPECT_EQ(theOld.mColor2, theChanged.mColor2);
  EXPECT_EQ(theOld.mFogStartFactor, theChanged.mFogStartFactor);
  // 1.1: colour 4 takes colour 3.
  RTSEnvironment theOneOne;
  ASSERT_EQ(Read(FileOf(theChanged, 1, 1), theOneOne), keseOK);
  EXPECT_EQ(theOneOne.mColor3, theChanged.mColor3);
  // MakeChanged gives colours 3 and 4 different values, so this holds only if the reader copies
  // colour 3 instead of keeping the default.
  EXPECT_EQ(theOneOne.mColor4, theChanged.mColor3);
  EXPECT_EQ(theOneOne.mTerrainPeriod, theDefaults.mTerrainPeriod);
  // 0.x stops after the five scalars.
  RTSEnvironment theZero;
  // The major version decides here: a minor of 9 does not bring in the fields of 1.1 to 1.4.
  ASSERT_EQ(Read(FileOf(theChanged, 0, 9), theZero), keseOK);
  EXPECT_EQ(theZero.mColor3, theDefaults.mColor3);
  EXPECT_EQ(theZero.mCausticFrameTime, theChanged.mCausticFrameTime);
}

TEST_F(RTSEnvironmentFiles, EntriesBeyondTheSlotsAreReadAndDropped) {
  const RTSEnvironment theChanged = MakeChanged(0.5f);
  FSMemoryFile theFile;
  // The layout is spelled out by hand because the lists must be longer than the slots of
  // RTSEnvironment. It has to stay in step with what version 1.4 reads.
  theFile.Write(RTSEnvironment::kMagic);
  theFile.Write(uint32_t{1});
  theFile.Write(uint32_t{4});
  theFile.Write(uint32_t{8});  // two lights too many
  for (uint32_t i = 0; i < 8; ++i) {
    // Entries 6 and 7 repeat light 5, as the environment has no further lights to take values
    // from.
    const RTSEnvironmentLightSetting& theLight = theChanged.mLights[std::min(i, 5u)];
    theLight.mAmbientColor.Save(theFile);
    theLight.mDirectionalColor.Save(theFile);
    theFile.Write(theLight.mAmbientIntensity);
    theFile.Write(theLight.mDirectionalIntensity);
    theFile.Write(theLight.mElevation);
    theFile.Write(theLight.mAzimuth);
  }
  theFile.Write(uint32_t{12});  // two textures too many
  // The names t0 to t11 carry their index, so t9 in the last slot shows that t10 and t11 did not
  // overwrite it.
  for (uint32_t i = 0; i < 12; ++i) UWideString("t" + std::to_string(i)).Save(theFile);
  theFile.Write(uint32_t{3});  // one model too many
  for (uint32_t i = 0; i < 3; ++i) UWideString("m" + std::to_string(i)).Save(theFile);
  // From here on the fields have no count in front of them. They are found only by reading on from
  // the end of the lists.
  theChanged.mCausticBaseName.Save(theFile);
  theChanged.mColor1.Save(theFile);
  theChanged.mColor2.Save(theFile);
  theFile.Write(theChanged.mWaterPeriod);
  theFile.Write(theChanged.mCausticFrameCount);
  theFile.Write(theChanged.mCausticFrameTime);
  theFile.Write(theChanged.mFogOffset);
  theFile.Write(theChanged.mFogStartFactor);
  // Colour 3, the terrain period and colour 4 close the layout in this order.
  theChanged.mColor3.Save(theFile);
  theFile.Write(theChanged.mTerrainPeriod);
  theChanged.mColor4.Save(theFile);

  RTSEnvironment theRead;
  ASSERT_EQ(Read(theFile, theRead), keseOK);
  EXPECT_EQ(theRead.mTextures[9].mRequestedName, UWideString("t9"));
  EXPECT_EQ(theRead.mModels[1].mRequestedName, UWideString("m1"));
  EXPECT_EQ(theRead.mLights[5].mAzimuth, theChanged.mLights[5].mAzimuth);
  // The fields after the lists come out right only if the surplus entries were consumed. A reader
  // that stopped after ten textures would take the bytes of "t10" for the model count.
  EXPECT_EQ(theRead.mCausticBaseName, theChanged.mCausticBaseName);
  EXPECT_EQ(theRead.mColor2, theChanged.mColor2);
  EXPECT_EQ(theRead.mColor4, theChanged.mColor4);
  EXPECT_EQ(theRead.mTerrainPeriod, theChanged.mTerrainPeriod);
}

TEST_F(RTSEnvironmentFiles, EveryTruncationFailsAndAWrongMagicIsMalformed) {
  const FSMemoryFile theWhole = FileOf(MakeChanged(0.5f), 1, 4);
  // A step of 3 cuts four-byte values at each possible offset: lengths 0, 3, 6 and 9 leave
  // remainders 0, 3, 2 and 1. The early lengths end inside the header, and the full length is left
  // out because it must load.
  for (uint32_t theLength = 0; theLength < theWhole.GetLength(); theLength += 3) {
    RTSEnvironment theRead;
    EXPECT_NE(Read(FSMemoryFile(theWhole.GetData(), theLength), theRead), keseOK) << theLength;
  }
  FSMemoryFile theWrong;
  theWrong.Write(uint32_t{0x12345678});
  theWrong.Write(uint32_t{1});
  theWrong.Write(uint32_t{4});
  // The same bytes also go into the environments folder, so the manager finds a file and fails on
  // its content, not on a missing name.
  Write("wrong", theWrong);
  RTSEnvironment theRead;
  EXPECT_EQ(Read(theWrong, theRead), 9);
  EXPECT_EQ(mManager->GetEnvironment("wrong"), nullptr);
  // A failed load must leave no entry in the cache.
  EXPECT_EQ(mManager->GetCachedCount(), 0u);
}

TEST_F(RTSEnvironmentFiles, NamesThatLeaveTheEnvironmentsFolderFindNothing) {
  // This file is valid and really exists one level up, so a null for "../outside" means that the
  // name was refused.
  WriteFile(mRoot / "data" / "outside.env", FileOf(MakeChanged(0.5f), 1, 4));
  Write("inside", FileOf(MakeChanged(0.5f), 1, 4));
  const std::string theFull = (mRoot / "data" / "outside").string();
  for (const std::string& theName : {std::string("../outside"), std::string("..\\outside"), theFull,
                                     std::string("sub/inside"), std::string("C:outside"), std::string("")}) {
    EXPECT_EQ(mManager->GetEnvironment(theName), nullptr) << theName;
    // Result 3 stands for an environment that was not found, and the slot stays empty after it.
    EXPECT_EQ(mManager->SetEnvironment(1, theName, nullptr, nullptr, nullptr, 0), 3) << theName;
    EXPECT_EQ(mManager->GetSlot(1), nullptr);
  }
  RTSEnvironment* const theInside = mManager->GetEnvironment("inside");
  ASSERT_NE(theInside, nullptr);
  // The second request returns the same object from the cache. The count of 1 below also shows
  // that the refused names left no entries.
  EXPECT_EQ(mManager->GetEnvironment("inside"), theInside);
  EXPECT_EQ(mManager->GetCachedCount(), 1u);
}

TEST_F(RTSEnvironmentFiles, BlendAtOneHalfMixesValuesAndTakesTheLastNames) {
  const RTSEnvironment theFirst = MakeChanged(0.0f);
  const RTSEnvironment theLast = MakeChanged(1.0f);
  Write("first", FileOf(theFirst, 1, 4));
  Write("last", FileOf(theLast, 1, 4));
  ASSERT_EQ(mManager->SetEnvironment(1, "first", nullptr, nullptr, nullptr, 0), 0);
  ASSERT_EQ(mManager->SetEnvironment(2, "last", nullptr, nullptr, nullptr, 0), 0);
  mManager->SetBlendFactor(0.5f);
  EXPECT_FALSE(mManager->Blend());  // nothing was loaded, so nothing reloads
  const RTSEnvironment& theWorking = mManager->GetWorkingEnvironment();
  EXPECT_FLOAT_EQ(theWorking.mColor2.mRed, 0.5f);
  EXPECT_FLOAT_EQ(theWorking.mColor2.mBlue, 0.5f);
  // The ambient intensities are 0.11 and 1.11, so their middle is 0.61.
  EXPECT_FLOAT_EQ(theWorking.mLights[3].mAmbientIntensity, 0.61f);
  // Names can't be mixed, so one side is taken whole. One half already belongs to slot 2, and 0.49
  // below still belongs to slot 1.
  EXPECT_EQ(theWorking.mModels[0].mRequestedName, theLast.mModels[0].mRequestedName);
  EXPECT_EQ(theWorking.mTextures[4].mRequestedName, theLast.mTextures[4].mRequestedName);
  // The fog the layers get is colour 2 of the blend.
  const GEFogAttributes theFog = theWorking.GetFog();
  EXPECT_TRUE(theFog.mEnabled);
  EXPECT_FLOAT_EQ(theFog.mColor[0], 0.5f);
  // Both files hold a fog offset of 2 and a start factor of 0.5, so the blend keeps them: the fog
  // ends 2 before the view distance and starts at half its end.
  EXPECT_FLOAT_EQ(theFog.mEnd, theWorking.mViewDistance - theWorking.mFogOffset);
  EXPECT_FLOAT_EQ(theFog.mStart, theFog.mEnd * 0.5f);
  // Just below one half the names are the first's.
  mManager->SetBlendFactor(0.49f);
  mManager->Blend();
  EXPECT_EQ(mManager->GetWorkingEnvironment().mModels[0].mRequestedName, theFirst.mModels[0].mRequestedName);
}

TEST_F(RTSEnvironmentFiles, WithOnlySlotTwoTheWorkingEnvironmentIsSlotTwo) {
  const RTSEnvironment theOnly = MakeChanged(0.75f);
  Write("only", FileOf(theOnly, 1, 4));
  ASSERT_EQ(mManager->SetEnvironment(2, "only", nullptr, nullptr, nullptr, 0), 0);
  // A factor of 0.3 would lean towards slot 1. That slot is empty, so the factor must have no
  // effect.
  mManager->SetBlendFactor(0.3f);
  mManager->Blend();
  const RTSEnvironment& theWorking = mManager->GetWorkingEnvironment();
  EXPECT_EQ(theWorking.mColor2, theOnly.mColor2);
  EXPECT_EQ(theWorking.mTerrainPeriod, theOnly.mTerrainPeriod);
  for (uint32_t i = 0; i < RTSEnvironment::kLightCount; ++i) {
    EXPECT_FLOAT_EQ(theWorking.mLights[i].mAzimuth, theOnly.mLights[i].mAzimuth) << i;
    // The file holds only the angles, so matching directions show that they were worked out again
    // after loading.
    EXPECT_FLOAT_EQ(theWorking.mLights[i].mDirection.z, theOnly.mLights[i].mDirection.z) << i;
  }
  // The working environment keeps its own caustic settings.
  EXPECT_EQ(theWorking.mCausticBaseName, UWideString("caust"));
}

// RTSWrapAzimuth takes degrees and returns radians from 0 up to, but not including, a full turn.
// Values that are not finite give 0; -90 becomes 270 degrees, or 4.712389, and 450 becomes 90
// degrees.
TEST(RTSEnvironmentAngles, AzimuthsWrapWithARemainder) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    float mDegrees;
    float mRadians;
  } kCases[] = {{kInf, 0.0f},   {-kInf, 0.0f},         {std::nanf(""), 0.0f}, {720.0f, 0.0f},
                {-90.0f, 4.712389f}, {450.0f, 1.5707964f}, {90.0f, 1.5707964f}};
  for (const auto& theCase : kCases) {
    EXPECT_NEAR(RTSWrapAzimuth(theCase.mDegrees), theCase.mRadians, 1e-4f) << theCase.mDegrees;
  }
  // Near the top of the float range neighbouring values lie far more than 360 apart, so taking off
  // one turn at a time would change nothing and never end. A remainder copes with it in one step.
  const float theHuge = RTSWrapAzimuth(3.0e38f);
  EXPECT_GE(theHuge, 0.0f);
  EXPECT_LT(theHuge, 6.2831855f);
}

TEST(RTSEnvironmentAngles, AnInfiniteAzimuthGivesAFiniteDownwardLight) {
  RTSEnvironment theEnvironment;
  theEnvironment.mLights[5].mAzimuth = std::numeric_limits<float>::infinity();
  theEnvironment.mLights[5].mElevation = 45.0f;
  theEnvironment.UpdateLightDirections();
  const UMVector3 theDirection = theEnvironment.mLights[5].mDirection;
  EXPECT_TRUE(std::isfinite(theDirection.x) && std::isfinite(theDirection.y) && std::isfinite(theDirection.z));
  // Azimuth 0: the light travels along +y and down.
  EXPECT_NEAR(theDirection.x, 0.0f, 1e-4f);
  // At 45 degrees of elevation the unit vector splits evenly: cos 45 along the ground and -sin 45
  // downwards, both 0.7071 in size.
  EXPECT_NEAR(theDirection.y, 0.70710677f, 1e-3f);
  EXPECT_NEAR(theDirection.z, -0.70710677f, 1e-3f);
  // The shadow direction follows light 5, so it has to be finite as well.
  EXPECT_FLOAT_EQ(theEnvironment.mShadowDirection[2], theDirection.z);
}

TEST(RTSEnvironmentText, TextGivesTheFieldsAndNamesABadLine) {
  RTSEnvironment theEnvironment;
  std::string theError;
  // The ten numbers of a light are the ambient colour, the directional colour, the two
  // intensities, then elevation and azimuth. The checks below pick the sixth, 0.3, and the tenth,
  // 250.
  ASSERT_EQ(RTSEnvironmentFromText("# evening\nLight5 = 1 1 1 0.1 0.2 0.3 0.4 0.6 15 250\nTexture7 = \"sky\"\n"
                                   "Color2 = 0.9 0.5 0.3\nTerrainPeriod = 7000\nFogStartFactor = 0.6\n",
                                   theEnvironment, theError),
            keseOK)
      << theError;
  EXPECT_FLOAT_EQ(theEnvironment.mLights[5].mAzimuth, 250.0f);
  EXPECT_FLOAT_EQ(theEnvironment.mLights[5].mDirectionalColor.mBlue, 0.3f);
  EXPECT_EQ(theEnvironment.mTextures[7].mRequestedName, UWideString("sky"));
  EXPECT_FLOAT_EQ(theEnvironment.mColor2.mRed, 0.9f);
  EXPECT_EQ(theEnvironment.mTerrainPeriod, 7000);
  EXPECT_FLOAT_EQ(theEnvironment.mFogStartFactor, 0.6f);
  // A colour needs three numbers; two are an error, and the message gives the line, counted from
  // 1.
  EXPECT_NE(RTSEnvironmentFromText("Color2 = 0.9 0.5\n", theEnvironment, theError), keseOK);
  EXPECT_NE(theError.find("line 1"), std::string::npos);
  // Lights run from 0 to 5. The line has its full ten numbers, so the index is what fails: text
  // rejects a surplus light, while the binary reader drops it.
  EXPECT_NE(RTSEnvironmentFromText("Light6 = 1 1 1 1 1 1 1 1 1 1\n", theEnvironment, theError), keseOK);
}

}  // namespace
