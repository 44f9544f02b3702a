// The saved record of an effect instance: a bit-exact round trip, the older
// record form, damaged values and a definition that is gone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "rts/graphics/RTSEffectManager.h"
#include "rts/graphics/RTSEffectRandom.h"
#include "support/RTSPlainEffects.h"
#include "tests/rts/graphics/RTSEffectTestSupport.h"

namespace fs = std::filesystem;

namespace {

/// Byte offsets of the fields that only newer records hold, for a record
/// whose definition name is inName.
struct RecordLayout {
  // Runs from theFloats + 44 up to + 60 in LayoutFor, which is where the older form closes up.
  uint32_t mOffsetsYZ;  ///< fields 21–24, 16 bytes
  // Lies behind mOffsetsYZ, so cutting out that block first would move this offset.
  uint32_t mSpinAngle;  ///< field 34, 4 bytes
  // Sits ahead of both version-dependent fields, so its offset is the same in either record form.
  uint32_t mLifetime;   ///< field 17
};

// Works out the offsets by saving the name alone and measuring it, so the tests need not know how
// a string is stored. Everything ahead of and behind the name has a fixed size. A change in the
// order or width of the saved fields must be repeated here, or the tests will patch the wrong
// bytes.
RecordLayout LayoutFor(const UWideString& inName) {
  FSMemoryFile theName;
  EXPECT_EQ(inName.Save(theName), keseOK);
  // The fixed part comes to 32 + 36 + 12 = 80 bytes. For a name that takes N bytes, the floats
  // start at 88 + N, the lifetime is at 116 + N, the Y and Z offsets at 132 + N and the spin angle
  // at 184 + N.
  const uint32_t theAfterName = 2 * 16 + 3 * 12 + 12 + theName.GetLength();
  const uint32_t theFloats = theAfterName + 8;  // index and effect number
  // The values follow the declaration order of RecordLayout, not their order in the record: the
  // lifetime comes last here but first in the file.
  return {theFloats + 11 * 4, theFloats + 24 * 4, theFloats + 7 * 4};
}

// Gives each test its own data folder, path and cache. The cache is also installed as the global
// manager, and the tests release every instance themselves before TearDown empties the cache.
class RTSEffectInstanceRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folders.
    mRoot = fs::temp_directory_path() / ("rtseffectrecord-" + std::to_string(::getpid()));
    fs::create_directories(mRoot / "effects");
    // The inner node is what MakeLiving starts, so the records here refer to a child within a tree
    // and not to the root of a file.
    RTSWriteTestEffectFile(mRoot / "effects", "spark", "version = 28\nnode {\nnode {\n}\n}\n");
    mPath = new FSPath();
    mPath->AddDirectory("", mRoot.string(), true);
    mCache = new RTSEffectManager(mPath);
    gEffectClassManager = mCache;
    // A fixed seed makes the spread values the same on each run, so a failure can be repeated.
    gEffectRandom.SetSeed(99);
  }
  // Takes things down in reverse. The global pointer is cleared first so that it never points at a
  // deleted manager, and the path is let go only after the manager that was built on it.
  void TearDown() override {
    gEffectClassManager = nullptr;
    mCache->Clear();
    delete mCache;
    mPath->Dereference();
    fs::remove_all(mRoot);
  }
  /// An instance of the spark's child, started with spread in every value
  /// and aged a little.
  RTSPlainEffectInstance* MakeLiving() {
    RTSEffect* theChild = mCache->GetEffect("spark")->GetChild(0);
    // A spread is multiplied by a signed draw of at most 0.5 either way, so this delay falls
    // between -20 and 20.
    theChild->mDelay = {0, 40};
    // The first two numbers are the start and end values, the next two their spreads. The start is
    // thus 1 ± 0.25, which gives the record fractions that a lossy round trip would change.
    theChild->mOffsetY = {1.0f, 2.0f, 0.5f, 0.5f, 1};
    theChild->mOffsetZ = {3.0f, 4.0f, 0.5f, 0.5f, 1};
    theChild->mSpinSpeed = {1.0f, 2.0f, 0.5f, 0.5f, 1};
    theChild->mDirectionSpread = 0.5f;
    auto* theInstance = new RTSPlainEffectInstance(nullptr);
    theInstance->Start(17, theChild, GE3DPoint(5, 6, 7), GEVector(1, 2, 3), 1.5f, 1.25f);
    theInstance->Advance(300.0f);
    return theInstance;
  }

  /// A fresh instance that read the record of inFile as the manager does
  /// (Reset, then Load); the read's result in outResult.
  static RTSPlainEffectInstance* ReadRecord(FSBasicFile& inFile, uint32_t inMajor, uint32_t inMinor,
                                            int& outResult) {
    // The caller owns the instance and must release it even when the load failed, since it is
    // returned in both cases.
    auto* theInstance = new RTSPlainEffectInstance(nullptr);
    theInstance->Reset();
    outResult = theInstance->Load(inMajor, inMinor, inFile);
    return theInstance;
  }

  fs::path mRoot;
  FSPath* mPath = nullptr;
  RTSEffectManager* mCache = nullptr;
};

// Saves, loads, relinks and saves again, then compares the two files byte for byte. That covers
// every saved field without naming it, including those added later.
TEST_F(RTSEffectInstanceRecord, SaveLoadSaveIsBitExact) {
  RTSPlainEffectInstance* theLiving = MakeLiving();
  FSMemoryFile theFirst;
  ASSERT_EQ(theLiving->Save(theFirst), 0);
  theFirst.Rewind();
  // Starts as a failure value, so a result that was never set cannot pass for success.
  int theRead = -1;
  RTSPlainEffectInstance* theLoaded = ReadRecord(theFirst, 2, 25, theRead);
  ASSERT_EQ(theRead, 0);
  // A zero result alone would not show that trailing fields were left unread, so the read must
  // also end exactly at the end of the record.
  EXPECT_EQ(theFirst.GetPosition(), theFirst.GetLength());
  // Load brings back only the name of the definition. RepairPointers turns it into a pointer and
  // drops the name, as the next two checks show.
  ASSERT_EQ(theLoaded->RepairPointers(0, 0), 0);
  // Pointer equality holds because the cache keeps one tree per name, and the living instance was
  // started from that same tree.
  EXPECT_EQ(theLoaded->mDefinition, theLiving->mDefinition);
  EXPECT_EQ(theLoaded->mDefinitionName, nullptr);
  FSMemoryFile theSecond;
  ASSERT_EQ(theLoaded->Save(theSecond), 0);
  EXPECT_EQ(theFirst.GetBytes(), theSecond.GetBytes());
  EXPECT_FLOAT_EQ(theLoaded->mDetail, 1.0f);
  EXPECT_TRUE(theLoaded->mSaved);
  theLoaded->Release();
  theLiving->Release();
}

// Makes an older record by cutting the newer fields out of a full one, then loads it under an
// older version number. If the loader still expected those fields, it would take the bytes behind
// them and the later values would come out shifted.
TEST_F(RTSEffectInstanceRecord, AnOlderRecordHasNoYZOffsetsOrSpinAngle) {
  RTSPlainEffectInstance* theLiving = MakeLiving();
  FSMemoryFile theFull;
  ASSERT_EQ(theLiving->Save(theFull), 0);
  const RecordLayout theLayout = LayoutFor(UWideString("spark"));
  std::vector<unsigned char> theBytes = theFull.GetBytes();
  // The field further back is cut first. Removing the 16 bytes of the Y and Z offsets first would
  // move the spin angle forward and make its offset wrong.
  theBytes.erase(theBytes.begin() + theLayout.mSpinAngle, theBytes.begin() + theLayout.mSpinAngle + 4);
  theBytes.erase(theBytes.begin() + theLayout.mOffsetsYZ, theBytes.begin() + theLayout.mOffsetsYZ + 16);
  FSMemoryFile theOld(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  int theRead = -1;
  RTSPlainEffectInstance* theLoaded = ReadRecord(theOld, 1, 122, theRead);
  ASSERT_EQ(theRead, 0);
  EXPECT_EQ(theOld.GetPosition(), theOld.GetLength());
  // Compares values that Load itself sets, so no relinking is needed before the checks.
  EXPECT_EQ(theLoaded->mOffsetX, theLiving->mOffsetX);
  EXPECT_EQ(theLoaded->mOrbitSpeed, theLiving->mOrbitSpeed);
  EXPECT_EQ(theLoaded->mAge, theLiving->mAge);
  EXPECT_EQ(theLoaded->mSpinSpeed, theLiving->mSpinSpeed);
  theLoaded->Release();
  theLiving->Release();
}

// A bad spin angle is repaired, not refused: it is already zero after Load, before any relinking,
// and the rest of the record stays usable.
TEST_F(RTSEffectInstanceRecord, ANonFiniteSpinAngleReadsAsZero) {
  RTSPlainEffectInstance* theLiving = MakeLiving();
  FSMemoryFile theFile;
  ASSERT_EQ(theLiving->Save(theFile), 0);
  const float theNaN = std::numeric_limits<float>::quiet_NaN();
  // Overwrites the four bytes in place, so the record keeps its length and every other field its
  // value.
  theFile.SetPosition(LayoutFor(UWideString("spark")).mSpinAngle);
  static_cast<FSBasicFile&>(theFile).Write(theNaN);
  // The write leaves the position in the middle of the record, so the file must be rewound before
  // it is read.
  theFile.Rewind();
  int theRead = -1;
  RTSPlainEffectInstance* theLoaded = ReadRecord(theFile, 2, 25, theRead);
  ASSERT_EQ(theRead, 0);
  EXPECT_EQ(theLoaded->mSpinAngle, 0.0f);
  EXPECT_EQ(theLoaded->RepairPointers(0, 0), 0);
  theLoaded->Release();
  theLiving->Release();
}

// Unlike the spin angle, a bad lifetime costs the instance its life. Load still returns 0 and only
// RepairPointers reports the end, so a caller has to check both results.
TEST_F(RTSEffectInstanceRecord, ANonFiniteLifetimeIsDroppedAtRelinking) {
  RTSPlainEffectInstance* theLiving = MakeLiving();
  for (float theValue : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    // Each value gets a freshly saved record, so the damage of one round does not reach the next.
    FSMemoryFile theFile;
    ASSERT_EQ(theLiving->Save(theFile), 0);
    theFile.SetPosition(LayoutFor(UWideString("spark")).mLifetime);
    static_cast<FSBasicFile&>(theFile).Write(theValue);
    theFile.Rewind();
    int theRead = -1;
    RTSPlainEffectInstance* theLoaded = ReadRecord(theFile, 2, 25, theRead);
    ASSERT_EQ(theRead, 0);
    EXPECT_EQ(theLoaded->RepairPointers(0, 0), kRTSEffectInstanceEnded);
    // The name is given up on the failing path too, not just after a successful relink.
    EXPECT_EQ(theLoaded->mDefinitionName, nullptr);
    theLoaded->Release();
  }
  theLiving->Release();
}

// The record itself is whole, so Load succeeds. The missing definition is noticed only when
// RepairPointers looks the name up.
TEST_F(RTSEffectInstanceRecord, ARecordOfAMissingEffectFileIsDropped) {
  RTSPlainEffectInstance* theLiving = MakeLiving();
  FSMemoryFile theFile;
  ASSERT_EQ(theLiving->Save(theFile), 0);
  // Released before the cache is cleared, because the instance points at a definition that the
  // cache holds.
  theLiving->Release();
  // Both the cached tree and the file have to go: a tree still in the cache would be returned
  // without reading the disk.
  mCache->Clear();
  fs::remove(mRoot / "effects" / "spark.edf");
  theFile.Rewind();
  int theRead = -1;
  RTSPlainEffectInstance* theLoaded = ReadRecord(theFile, 2, 25, theRead);
  ASSERT_EQ(theRead, 0);
  EXPECT_EQ(theLoaded->RepairPointers(0, 0), kRTSEffectInstanceEnded);
  EXPECT_EQ(theLoaded->mDefinition, nullptr);
  theLoaded->Release();
}

// Cuts the record at 0, 3, 6 and so on, always short of its full length. As 3 shares no factor
// with 4, the cuts fall inside four-byte fields as well as between them.
TEST_F(RTSEffectInstanceRecord, AnyTruncationFailsTheLoad) {
  RTSPlainEffectInstance* theLiving = MakeLiving();
  FSMemoryFile theFull;
  ASSERT_EQ(theLiving->Save(theFull), 0);
  for (uint32_t theLength = 0; theLength < theFull.GetLength(); theLength += 3) {
    FSMemoryFile theCut(theFull.GetData(), theLength);
    // Starts as success here, the reverse of the other tests, because this one expects a failure.
    int theRead = 0;
    RTSPlainEffectInstance* theLoaded = ReadRecord(theCut, 2, 25, theRead);
    EXPECT_NE(theRead, 0) << theLength;
    theLoaded->Release();
  }
  theLiving->Release();
}

}  // namespace

namespace {

// Lists the effect numbers in list order. The packages of two managers are different objects, so
// their order can only be compared through these numbers.
std::vector<int32_t> Numbers(const std::vector<RTSEffectInstancePackage*>& inPackages) {
  std::vector<int32_t> theNumbers;
  for (const RTSEffectInstancePackage* thePackage : inPackages) theNumbers.push_back(thePackage->mEffectNumber);
  return theNumbers;
}

// Starts two effects for each of three time modes, 100 ms apart, and compares the order of every
// list before and after a save. Aged and timed packages keep their order, while the draw-time list
// comes back reversed.
TEST_F(RTSEffectInstanceRecord, ALoadedManagerKeepsAgedAndTimedOrderAndReversesTheDrawTimeOrder) {
  // With a lifetime of 5000 and only 600 ms of updates in total, none of the six effects ends
  // before the save.
  RTSWriteTestEffectFile(mRoot / "effects", "aged", "version = 28\nnode {\nLifetime = 5000 0\n}\n");
  RTSWriteTestEffectFile(mRoot / "effects", "timed", "version = 28\nnode {\nLifetime = 5000 0\nTimeMode = 1\n}\n");
  RTSWriteTestEffectFile(mRoot / "effects", "lazy", "version = 28\nnode {\nLifetime = 5000 0\nTimeMode = 2\n}\n");
  auto theManager = std::make_unique<RTSPlainEffectManager>();
  std::vector<int32_t> theStarted;
  uint32_t theClock = 0;
  for (const char* theName : {"aged", "aged", "timed", "timed", "lazy", "lazy"}) {
    theStarted.push_back(theManager->StartEffect(mCache->GetEffect(UWideString(theName)), GE3DPoint()));
    theClock += 100;
    theManager->Update(100.0f, theClock);
  }
  std::vector<int32_t> theTimed;
  for (const auto& [theKey, theQueue] : theManager->mTimedPackages) {
    for (RTSEffectInstancePackage* thePackage : theQueue) theTimed.push_back(thePackage->mEffectNumber);
  }
  // Fixes the order before the save, so the later comparison with theTimed cannot pass on two
  // equally wrong or empty lists.
  ASSERT_EQ(theTimed, (std::vector<int32_t>{theStarted[2], theStarted[3]}));
  FSMemoryFile theFile;
  ASSERT_EQ(theManager->Save(theFile), 0);
  theFile.Rewind();
  RTSPlainEffectManager theLoaded;
  ASSERT_EQ(theLoaded.Load(2, 25, theFile), 0);
  ASSERT_EQ(theLoaded.RepairPointers(0, 0), 0);
  EXPECT_EQ(Numbers(theLoaded.mAgedPackages), (std::vector<int32_t>{theStarted[0], theStarted[1]}));
  std::vector<int32_t> theLoadedTimed;
  for (const auto& [theKey, theQueue] : theLoaded.mTimedPackages) {
    for (RTSEffectInstancePackage* thePackage : theQueue) theLoadedTimed.push_back(thePackage->mEffectNumber);
  }
  EXPECT_EQ(theLoadedTimed, theTimed);
  // The effects were started as [4], [5] and are read back as [5], [4]. A second save and load
  // would therefore turn them round again.
  EXPECT_EQ(Numbers(theLoaded.mDrawTimePackages), (std::vector<int32_t>{theStarted[5], theStarted[4]}));
  EXPECT_EQ(theLoaded.GetClock(), theClock);
  EXPECT_EQ(theLoaded.mTickStamp, theManager->mTickStamp);
  EXPECT_EQ(theLoaded.mLiveCount, 6u);
  const std::vector<RTSEffectInstance*> theBefore = theManager->ListInstances();
  std::vector<RTSEffectInstance*> theAfter = theLoaded.ListInstances();
  ASSERT_EQ(theAfter.size(), 6u);
  // Stops after the aged and timed instances. The draw-time pair has changed places, so the same
  // index would no longer mean the same effect.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(theAfter[i]->mAge, theBefore[i]->mAge) << i;
  // Destroys the saving manager while theLoaded is still alive. Left to scope exit, theLoaded
  // would go first, as the later local.
  theManager.reset();
}

}  // namespace
