// The persistent type registry: the prototypes from which the saved-game
// reader makes the object of each section, and the three wrappers that turn
// a value or an object into a persistent section.
#pragma once

#include <cstdint>

#include "engine/fs/FSBasicFile.h"
#include "engine/fs/FSPersistent.h"

/// Section ids of a saved game; each is the tag of the object saved in it.
enum KDChunkID : uint32_t {
  kkdcidInvalid = 0,
  kkdcidChecksum = 1,
  kkdcidRandomMapSeed = 2,
  kkdcidCamera = 3,
  kkdcidMap = 4,
  kkdcidPlayers = 5,
  kkdcidScenarioManager = 6,
  kkdcidWorld = 7,
  kkdcidMultiplayer = 8,
  kkdcidUnitUpgrades = 9,  ///< never written; no prototype, so such a chunk fails to load
  kkdcidEffects = 10,
  kkdcidCalamityList = 11,
  kkdcidEnvironment = 12,
  kkdcidZones = 13,
};

/// A 32-bit value as a section (the random-map seed). Saved: 4 bytes.
template <class T>
class KDPTGeneric : public FSPersistent {
  static_assert(sizeof(T) == 4, "the section holds exactly four bytes");

 public:
  explicit KDPTGeneric(uint32_t inTagID, T inValue = T{}) : FSPersistent(inTagID), mValue(inValue) {}
  /// A short read is a damaged section: keseReadFailed.
  ESResult Restore(uint32_t, uint32_t, FSBasicFile& inFile) override {
    T theValue{};
    if (inFile.Read(&theValue, sizeof theValue) != keseOK) return keseReadFailed;
    mValue = theValue;
    return keseOK;
  }
  ESResult Persist(uint32_t, uint32_t, FSBasicFile& outFile) override {
    return outFile.Write(&mValue, sizeof mValue) == keseOK ? keseOK : keseWriteFailed;
  }
  FSPersistent* CreateInstance() const override { return new KDPTGeneric<T>(mTagID); }

  T mValue;  ///< saved
};

/// A value with its own Load and Save as a section (the camera point).
template <class T>
class KDPTRestorable : public FSPersistent {
 public:
  explicit KDPTRestorable(uint32_t inTagID) : FSPersistent(inTagID), mValue() {}
  ESResult Restore(uint32_t, uint32_t, FSBasicFile& inFile) override { return mValue.Load(inFile); }
  ESResult Persist(uint32_t, uint32_t, FSBasicFile& outFile) override { return mValue.Save(outFile); }
  FSPersistent* CreateInstance() const override { return new KDPTRestorable<T>(mTagID); }

  T mValue;  ///< saved
};

/// An object of the game held by pointer as a section (the map, the
/// managers). The registered prototype holds nothing; every instance made
/// from it owns a fresh object.
template <class T>
class KDPTPRestorable : public FSPersistent {
 public:
  KDPTPRestorable(uint32_t inTagID, T* inObject, bool inOwns)
      : FSPersistent(inTagID), mObject(inObject), mOwns(inOwns) {}
  ~KDPTPRestorable() override {
    if (mOwns) delete mObject;
  }
  KDPTPRestorable(const KDPTPRestorable&) = delete;
  KDPTPRestorable& operator=(const KDPTPRestorable&) = delete;

  void GetChecksum(ESChecksum& ioChecksum) override {
    if (mObject != nullptr) mObject->GetChecksum(ioChecksum);
  }
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override {
    return mObject != nullptr ? mObject->Restore(inMajor, inMinor, inFile) : keseNotInitialized;
  }
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) override {
    if (mObject == nullptr) return keseNotInitialized;
    // Persistent classes name the slot Persist; some game classes call it Save.
    if constexpr (requires { mObject->Save(inMajor, inMinor, outFile); }) {
      return mObject->Save(inMajor, inMinor, outFile);
    } else {
      return mObject->Persist(inMajor, inMinor, outFile);
    }
  }
  FSPersistent* CreateInstance() const override { return new KDPTPRestorable<T>(mTagID, new T(), true); }

  T* GetObject() const { return mObject; }
  bool GetOwns() const { return mOwns; }
  /// Hands the held object over: the wrapper no longer owns it.
  T* ReleaseObject() {
    mOwns = false;
    return mObject;
  }

 private:
  T* mObject;
  bool mOwns;
};

/// Makes the prototype of a section whose class lives in a component above
/// this one (the saved-game helpers of sections 1, 5, 7, 8 and 11, the
/// scenario and effect managers); null when it has none.
using KDSectionPrototypeMaker = FSPersistent* (*)(uint32_t inSectionID);
void KDSetSectionPrototypeMaker(KDSectionPrototypeMaker inMaker);

/// Registers the prototype of every section whose class exists with the
/// engine's persistent list, in the order 1, 2, 4, 3, 5, 6, 7, 8, 10, 11,
/// 12, 13 of their section ids, then the list's shutdown as a shutdown
/// callback. Returns how many prototypes were registered.
uint32_t KDRegisterPersistentTypes();
