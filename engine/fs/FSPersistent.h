// Persistent objects: restorable objects with a 32-bit tag (the saved game's
// section id) that can make a fresh instance of their own kind, and the
// registry that makes an object from its tag when a chunk is read.
//
// FSPersistent declares the whole interface itself rather than deriving from
// FSRestorable, so that a class may have both as bases (a restorable base
// class and the persistent face of its own); one override serves both.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "engine/es/ESResult.h"

class ESChecksum;
class FSBasicFile;

class FSPersistent {
 public:
  explicit FSPersistent(uint32_t inTagID) : mTagID(inTagID) {}
  virtual ~FSPersistent() = default;

  /// Adds the object's state to a checksum; by default it adds nothing.
  virtual void GetChecksum(ESChecksum& ioChecksum);
  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) = 0;
  /// By default there is nothing to repair.
  virtual ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) = 0;
  /// A new object of the same kind and tag, ready to Restore (the caller
  /// owns it).
  virtual FSPersistent* CreateInstance() const = 0;
  virtual uint32_t GetTagID() const { return mTagID; }

 protected:
  uint32_t mTagID;
};

/// The registry of prototypes by tag. Thread-safe.
class FSPersistentList {
 public:
  static FSPersistentList& Instance();
  /// Deletes every registered prototype (a shutdown callback; the flag tells
  /// a clean shutdown and changes nothing here).
  static void Shutdown(bool inClean = true);

  /// Registers a prototype; the list owns it from then on in every case. A
  /// second prototype for a tag already registered is refused
  /// (keseAlreadyExists) and deleted; null is keseFailed.
  ESResult RegisterPersistent(FSPersistent* inPrototype);
  /// A new object for inTagID through its prototype (the caller owns it);
  /// keseNotFound when no prototype has that tag.
  ESResult CreateInstance(uint32_t inTagID, FSPersistent*& outObject) const;
  bool GetIsRegistered(uint32_t inTagID) const;
  uint32_t GetCount() const;

 private:
  FSPersistentList() = default;

  mutable std::mutex mLock;
  std::map<uint32_t, std::unique_ptr<FSPersistent>> mPrototypes;
};
