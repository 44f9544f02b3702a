// A pool of fixed-size objects made in blocks, so that objects created and
// destroyed in quantity (list nodes, effect instances, units, player events)
// do not go to the general heap each time. When every block is full and no
// block may be added, an object is made alone on the heap and deleted alone.
//
// Two ways of use, which may be mixed in one pool:
// - Take / Return: an object is constructed the first time its place is
//   used and then reused as it is, without running a constructor again (the
//   caller resets what it needs). Return keeps it constructed.
// - New / Delete: the object is constructed with the given arguments each
//   time and destroyed when it is given back.
// Every operation is thread-safe. Objects are constructed and destroyed
// outside the pool's lock, so their constructors may use the pool.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESVerify.h"

template <class T>
class UMemoryPool {
 public:
  /// The size a pool has before start-up sets it: 250 objects per block, one
  /// block at most, none made yet.
  static constexpr uint32_t kDefaultObjectsPerBlock = 250;

  explicit UMemoryPool(uint32_t inObjectsPerBlock = kDefaultObjectsPerBlock, uint32_t inMaxBlocks = 1,
                       uint32_t inInitialBlocks = 0) {
    Configure(inObjectsPerBlock, inMaxBlocks, inInitialBlocks);
  }
  UMemoryPool(const UMemoryPool&) = delete;
  UMemoryPool& operator=(const UMemoryPool&) = delete;
  ~UMemoryPool() {
    if (mInUse != 0) {
      ESDebugOut("UMemoryPool: destroyed with %u objects still taken\n", mInUse);
    }
    DestroyBlocks();
  }

  /// Sets the block size, the most blocks and makes inInitialBlocks blocks at
  /// once (at most the maximum). Refused (false) while any object is taken.
  bool Initialize(uint32_t inObjectsPerBlock, uint32_t inMaxBlocks, uint32_t inInitialBlocks) {
    {
      const std::lock_guard theLock(mMutex);
      if (mInUse != 0) return false;
    }
    DestroyBlocks();
    Configure(inObjectsPerBlock, inMaxBlocks, inInitialBlocks);
    return true;
  }

  /// An object that is constructed (by default construction) when its place
  /// is first used and otherwise comes back as it was returned.
  T* Take() {
    const Place thePlace = Reserve();
    if (thePlace.mBlock == nullptr) return MakeAlone([] { return new T(); });
    if (thePlace.mWasConstructed) return thePlace.mObject;
    return ConstructAt(thePlace, [](void* inMemory) { return ::new (inMemory) T(); });
  }

  /// A freshly constructed object.
  template <class... Arguments>
  T* New(Arguments&&... inArguments) {
    const Place thePlace = Reserve();
    if (thePlace.mBlock == nullptr) {
      return MakeAlone([&] { return new T(std::forward<Arguments>(inArguments)...); });
    }
    if (thePlace.mWasConstructed) thePlace.mObject->~T();
    return ConstructAt(thePlace, [&](void* inMemory) {
      return ::new (inMemory) T(std::forward<Arguments>(inArguments)...);
    });
  }

  /// Gives an object back and keeps it constructed for the next Take; an
  /// object made alone on the heap is deleted.
  void Return(T* inObject) { GiveBack(inObject, false); }
  /// Gives an object back and destroys it; an object made alone is deleted.
  void Delete(T* inObject) { GiveBack(inObject, true); }

  /// Destroys every block when no object is taken; false (nothing done)
  /// otherwise.
  bool ReleaseIfEmpty() {
    {
      const std::lock_guard theLock(mMutex);
      if (mInUse != 0) return false;
    }
    DestroyBlocks();
    return true;
  }

  /// Every object taken, those in blocks in block and place order first,
  /// then those made alone in the order they were made.
  std::vector<T*> GetObjectsInUse() const {
    const std::lock_guard theLock(mMutex);
    std::vector<T*> theObjects;
    for (const std::unique_ptr<Block>& theBlock : mBlocks) {
      for (uint32_t i = 0; i < mObjectsPerBlock; ++i) {
        if (theBlock->mStates[i] == kTaken) theObjects.push_back(theBlock->GetObject(i));
      }
    }
    theObjects.insert(theObjects.end(), mHeapObjects.begin(), mHeapObjects.end());
    return theObjects;
  }

  /// True when the object lies inside one of the pool's blocks.
  bool IsInBlock(const T* inObject) const {
    const std::lock_guard theLock(mMutex);
    return FindBlock(inObject) != nullptr;
  }

  uint32_t GetInUseCount() const { return Locked([this] { return mInUse; }); }
  uint32_t GetHighestInUseCount() const { return Locked([this] { return mHighestInUse; }); }
  uint32_t GetHeapObjectCount() const {
    return Locked([this] { return static_cast<uint32_t>(mHeapObjects.size()); });
  }
  uint32_t GetBlockCount() const { return Locked([this] { return static_cast<uint32_t>(mBlocks.size()); }); }
  uint32_t GetObjectsPerBlock() const { return Locked([this] { return mObjectsPerBlock; }); }
  uint32_t GetMaxBlocks() const { return Locked([this] { return mMaxBlocks; }); }

 private:
  enum : uint8_t { kRaw = 0, kConstructedFree = 1, kTaken = 2 };

  struct alignas(T) Storage {
    unsigned char mBytes[sizeof(T)];
  };

  struct Block {
    explicit Block(uint32_t inCount)
        : mStorage(new Storage[inCount]), mStates(inCount, kRaw), mEnd(mStorage.get() + inCount) {
      mFree.reserve(inCount);
      // A stack of free places, place 0 on top.
      for (uint32_t i = inCount; i > 0; --i) mFree.push_back(i - 1);
    }
    T* GetObject(uint32_t inIndex) const {
      return std::launder(reinterpret_cast<T*>(mStorage[inIndex].mBytes));
    }
    uint32_t IndexOf(const T* inObject) const {
      return static_cast<uint32_t>(reinterpret_cast<const Storage*>(inObject) - mStorage.get());
    }

    std::unique_ptr<Storage[]> mStorage;
    std::vector<uint8_t> mStates;
    std::vector<uint32_t> mFree;
    const Storage* mEnd;
  };

  /// A place handed out by Reserve: null block for an object made alone.
  struct Place {
    Block* mBlock = nullptr;
    uint32_t mIndex = 0;
    T* mObject = nullptr;
    bool mWasConstructed = false;
  };

  template <class F>
  auto Locked(F inFunction) const {
    const std::lock_guard theLock(mMutex);
    return inFunction();
  }

  void Configure(uint32_t inObjectsPerBlock, uint32_t inMaxBlocks, uint32_t inInitialBlocks) {
    const std::lock_guard theLock(mMutex);
    mObjectsPerBlock = ESVerify(inObjectsPerBlock > 0) ? inObjectsPerBlock : 1;
    mMaxBlocks = inMaxBlocks;
    mCurrentBlock = 0;
    for (uint32_t i = 0; i < inInitialBlocks && mBlocks.size() < mMaxBlocks; ++i) AddBlock();
  }

  void AddBlock() {
    mBlocks.push_back(std::make_unique<Block>(mObjectsPerBlock));
    Block* theBlock = mBlocks.back().get();
    mBlockByStart.emplace(theBlock->mStorage.get(), theBlock);
  }

  // Finds a free place (current block, then the first with room, then a new
  // block) and marks it taken; counts the object in either case.
  Place Reserve() {
    const std::lock_guard theLock(mMutex);
    ++mInUse;
    if (mInUse > mHighestInUse) mHighestInUse = mInUse;
    Block* theBlock = nullptr;
    if (mCurrentBlock < mBlocks.size() && !mBlocks[mCurrentBlock]->mFree.empty()) {
      theBlock = mBlocks[mCurrentBlock].get();
    } else {
      for (size_t i = 0; i < mBlocks.size() && theBlock == nullptr; ++i) {
        if (!mBlocks[i]->mFree.empty()) theBlock = mBlocks[mCurrentBlock = i].get();
      }
      if (theBlock == nullptr && mBlocks.size() < mMaxBlocks) {
        AddBlock();
        mCurrentBlock = mBlocks.size() - 1;
        theBlock = mBlocks.back().get();
      }
    }
    if (theBlock == nullptr) return Place{};  // made alone, registered by the caller
    Place thePlace;
    thePlace.mBlock = theBlock;
    thePlace.mIndex = theBlock->mFree.back();
    theBlock->mFree.pop_back();
    thePlace.mObject = theBlock->GetObject(thePlace.mIndex);
    thePlace.mWasConstructed = theBlock->mStates[thePlace.mIndex] == kConstructedFree;
    theBlock->mStates[thePlace.mIndex] = kTaken;
    return thePlace;
  }

  template <class F>
  T* ConstructAt(const Place& inPlace, F inConstruct) {
    try {
      return inConstruct(inPlace.mBlock->mStorage[inPlace.mIndex].mBytes);
    } catch (...) {
      const std::lock_guard theLock(mMutex);
      inPlace.mBlock->mStates[inPlace.mIndex] = kRaw;
      inPlace.mBlock->mFree.push_back(inPlace.mIndex);
      --mInUse;
      throw;
    }
  }

  template <class F>
  T* MakeAlone(F inMake) {
    T* theObject = nullptr;
    try {
      theObject = inMake();
    } catch (...) {
      const std::lock_guard theLock(mMutex);
      --mInUse;
      throw;
    }
    const std::lock_guard theLock(mMutex);
    mHeapObjects.push_back(theObject);
    return theObject;
  }

  Block* FindBlock(const T* inObject) const {
    const auto* theAddress = reinterpret_cast<const Storage*>(inObject);
    auto theIterator = mBlockByStart.upper_bound(theAddress);
    if (theIterator == mBlockByStart.begin()) return nullptr;
    --theIterator;
    Block* theBlock = theIterator->second;
    return std::less<const Storage*>()(theAddress, theBlock->mEnd) ? theBlock : nullptr;
  }

  void GiveBack(T* inObject, bool inDestroy) {
    if (inObject == nullptr) return;
    Block* theBlock = nullptr;
    uint32_t theIndex = 0;
    {
      const std::lock_guard theLock(mMutex);
      theBlock = FindBlock(inObject);
      if (theBlock != nullptr) {
        theIndex = theBlock->IndexOf(inObject);
        if (!ESVerify(theBlock->mStates[theIndex] == kTaken)) return;  // given back twice
      }
    }
    if (theBlock == nullptr) {
      // Made alone: forget it and delete it (objects from elsewhere are refused).
      {
        const std::lock_guard theLock(mMutex);
        auto theIterator = std::find(mHeapObjects.begin(), mHeapObjects.end(), inObject);
        if (!ESVerify(theIterator != mHeapObjects.end())) return;
        mHeapObjects.erase(theIterator);
        --mInUse;
      }
      delete inObject;
      return;
    }
    if (inDestroy) inObject->~T();
    const std::lock_guard theLock(mMutex);
    theBlock->mStates[theIndex] = inDestroy ? kRaw : kConstructedFree;
    theBlock->mFree.push_back(theIndex);
    --mInUse;
  }

  void DestroyBlocks() {
    std::vector<std::unique_ptr<Block>> theBlocks;
    {
      const std::lock_guard theLock(mMutex);
      theBlocks.swap(mBlocks);
      mBlockByStart.clear();
      mCurrentBlock = 0;
      for (const std::unique_ptr<Block>& theBlock : theBlocks) {
        for (uint8_t theState : theBlock->mStates) mInUse -= theState == kTaken ? 1 : 0;
      }
    }
    for (const std::unique_ptr<Block>& theBlock : theBlocks) {
      for (uint32_t i = 0; i < theBlock->mStates.size(); ++i) {
        if (theBlock->mStates[i] != kRaw) theBlock->GetObject(i)->~T();
      }
    }
  }

  mutable std::mutex mMutex;
  uint32_t mObjectsPerBlock = kDefaultObjectsPerBlock;
  uint32_t mMaxBlocks = 1;
  std::vector<std::unique_ptr<Block>> mBlocks;
  std::map<const Storage*, Block*, std::less<const Storage*>> mBlockByStart;
  size_t mCurrentBlock = 0;
  std::vector<T*> mHeapObjects;  ///< objects made alone, in the order made
  uint32_t mInUse = 0;           ///< objects taken, in blocks and alone
  uint32_t mHighestInUse = 0;
};
