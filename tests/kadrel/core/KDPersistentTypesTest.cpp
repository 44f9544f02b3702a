// The persistent wrappers and the registry of prototypes.
#include "kadrel/core/KDPersistentTypes.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/es/ESChecksum.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/u/UShutdown.h"

namespace {

// Passes typed values through the persistent wrappers and in-memory files, working mostly through
// the FSPersistent interface. A wrapper makes a fresh instance with CreateInstance, the instance
// restores itself from the file's bytes, and a static cast back to the concrete wrapper exposes
// what it read. Point and Manager are the payloads: one is a plain value saved field by field, the
// other an object whose live count shows who owns it. The last test works on the shared list of
// prototypes, so it clears the list before and after.
TEST(KDPTGeneric, RoundTripAndShortSection) {
  KDPTGeneric<uint32_t> theSeed(kkdcidRandomMapSeed, 0xA1B2C3D4u);
  FSMemoryFile theFile;
  ASSERT_EQ(theSeed.Persist(2, 25, theFile), keseOK);
  ASSERT_EQ(theFile.GetLength(), 4u);
  EXPECT_EQ(theFile.GetData()[0], 0xD4);  // little-endian

  std::unique_ptr<FSPersistent> theCopy(theSeed.CreateInstance());
  EXPECT_EQ(theCopy->GetTagID(), kkdcidRandomMapSeed);
  auto* theTyped = static_cast<KDPTGeneric<uint32_t>*>(theCopy.get());
  EXPECT_EQ(theTyped->mValue, 0u);  // a fresh instance, not a copy of the value
  // Persist left the position behind the four bytes it wrote; without the rewind, Restore would
  // find nothing to read.
  theFile.Rewind();
  ASSERT_EQ(theCopy->Restore(2, 25, theFile), keseOK);
  EXPECT_EQ(theTyped->mValue, 0xA1B2C3D4u);

  // Lengths 0, 1 and 3 all fall short of the four bytes of a uint32_t. The restore must fail as a
  // whole and keep the preset 77, not a partly filled value.
  for (uint32_t theLength : {0u, 1u, 3u}) {
    const unsigned char theBytes[3] = {1, 2, 3};
    FSMemoryFile theShort(theBytes, theLength);
    KDPTGeneric<uint32_t> theTarget(kkdcidRandomMapSeed, 77);
    EXPECT_EQ(theTarget.Restore(2, 25, theShort), keseReadFailed) << theLength;
    EXPECT_EQ(theTarget.mValue, 77u);
  }
}

struct Point {
  float mX = 0, mY = 0, mZ = 0;
  // Reading stops at the first failure, so the fields before it may already hold new values when
  // keseReadFailed is returned.
  ESResult Load(FSBasicFile& inFile) {
    return inFile.Read(&mX, 4) == keseOK && inFile.Read(&mY, 4) == keseOK && inFile.Read(&mZ, 4) == keseOK
               ? keseOK
               : keseReadFailed;
  }
  // The fields go out in the order in which Load reads them, twelve bytes in all; changing the
  // order on one side only would swap coordinates.
  ESResult Save(FSBasicFile& outFile) const {
    outFile.Write(&mX, 4);
    outFile.Write(&mY, 4);
    return outFile.Write(&mZ, 4);
  }
};

TEST(KDPTRestorable, ForwardsToTheValue) {
  KDPTRestorable<Point> theCamera(kkdcidCamera);
  theCamera.mValue = Point{1.5f, -2.0f, 3.25f};
  FSMemoryFile theFile;
  ASSERT_EQ(theCamera.Persist(2, 25, theFile), keseOK);
  std::unique_ptr<FSPersistent> theCopy(theCamera.CreateInstance());
  auto* theTyped = static_cast<KDPTRestorable<Point>*>(theCopy.get());
  EXPECT_EQ(theTyped->mValue.mX, 0.0f);
  theFile.Rewind();
  ASSERT_EQ(theCopy->Restore(2, 25, theFile), keseOK);
  EXPECT_EQ(theTyped->mValue.mZ, 3.25f);
}

struct Manager {
  // Raised by the constructor and lowered by the destructor, so a leaked or doubly deleted Manager
  // shows up as a count other than the expected one.
  static int sLive;
  uint32_t mState = 0;
  Manager() { ++sLive; }
  ~Manager() { --sLive; }
  void GetChecksum(ESChecksum& ioChecksum) { ioChecksum.AddChecksum("Manager", mState); }
  ESResult Restore(uint32_t, uint32_t, FSBasicFile& inFile) { return inFile.Read(&mState, 4); }
  ESResult Save(uint32_t, uint32_t, FSBasicFile& outFile) { return outFile.Write(&mState, 4); }
};
int Manager::sLive = 0;

TEST(KDPTPRestorable, PrototypeHoldsNothingAndInstancesOwnAFreshObject) {
  {
    // With a null object and no ownership, the prototype constructs no Manager. The single live
    // one counted below therefore comes from CreateInstance.
    KDPTPRestorable<Manager> thePrototype(kkdcidEffects, nullptr, false);
    EXPECT_EQ(thePrototype.GetObject(), nullptr);
    std::unique_ptr<FSPersistent> theInstance(thePrototype.CreateInstance());
    auto* theTyped = static_cast<KDPTPRestorable<Manager>*>(theInstance.get());
    ASSERT_NE(theTyped->GetObject(), nullptr);
    EXPECT_TRUE(theTyped->GetOwns());
    EXPECT_EQ(theInstance->GetTagID(), kkdcidEffects);
    EXPECT_EQ(Manager::sLive, 1);

    const uint32_t theState = 42;
    FSMemoryFile theFile(&theState, 4);
    ASSERT_EQ(theInstance->Restore(2, 25, theFile), keseOK);
    ESChecksum theChecksum(false);
    theInstance->GetChecksum(theChecksum);
    EXPECT_EQ(theChecksum.GetTotalChecksum(), 42u);

    Manager theHeld;  // a wrapper that does not own leaves its object alone
    { KDPTPRestorable<Manager> theView(kkdcidEffects, &theHeld, false); }
    // The two are the instance's own object and theHeld; a view that deleted its object would
    // leave one.
    EXPECT_EQ(Manager::sLive, 2);
  }
  EXPECT_EQ(Manager::sLive, 0);
}

TEST(KDRegisterPersistentTypes, RegistersTheSeedMapAndCameraSections) {
  FSPersistentList::Shutdown(true);
  EXPECT_EQ(KDRegisterPersistentTypes(), 3u);
  EXPECT_TRUE(FSPersistentList::Instance().GetIsRegistered(kkdcidRandomMapSeed));
  EXPECT_TRUE(FSPersistentList::Instance().GetIsRegistered(kkdcidMap));
  EXPECT_TRUE(FSPersistentList::Instance().GetIsRegistered(kkdcidCamera));
  EXPECT_FALSE(FSPersistentList::Instance().GetIsRegistered(kkdcidUnitUpgrades));
  // The created object passes to the caller, which has to delete it.
  FSPersistent* theObject = nullptr;
  ASSERT_EQ(FSPersistentList::Instance().CreateInstance(kkdcidRandomMapSeed, theObject), keseOK);
  delete theObject;
  FSPersistentList::Shutdown(true);
  UResetShutdown();  // the list's shutdown was registered; nothing else is to run it
}

}  // namespace
