// Small stand-ins the game-option tests share: database tables with chosen
// sizes and bounds, a byte stream in memory, and a random-map type list.
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/core/KDGameOptionsTables.h"
#include "kadrel/random_map/KDRandomMap.h"

/// Tables with a few records; civilizations are (first epoch, last epoch)
/// ranges, index 0 being "none".
class KDFakeOptionsTables : public KDGameOptionsTables {
 public:
  uint32_t GetNumberOfStartingResources() const override { return mStartingResources; }
  uint32_t GetNumberOfGameVariants() const override {
    return static_cast<uint32_t>(mGameVariants.size());
  }
  // An index can be below the count and still have no record, as with 2 in the default list, so a
  // caller that checks only the count would accept too much.
  bool HasGameVariant(uint32_t inIndex) const override {
    return inIndex < mGameVariants.size() && mGameVariants[inIndex];
  }
  // Four pairs of entry and word are answered from the members below; any other pair reads as 0,
  // which a caller would take as a bound of zero.
  uint32_t GetWorldTableWord(uint32_t inEntry, uint32_t inWord) const override {
    if (inEntry == kkdwtUnitLimitEntry && inWord == kkdwtSixthWord) return mUnitLimitDefault;
    if (inEntry == kkdwtUnitLimitEntry && inWord == kkdwtSeventhWord) return mUnitLimitMaximum;
    if (inEntry == kkdwtNewGameUnitLimitEntry && inWord == kkdwtSixthWord) return mNewGameUnitLimit;
    if (inEntry == kkdwtWondersEntry && inWord == kkdwtSixthWord) return mWondersMaximum;
    return 0;
  }
  // A civilization that covers the epoch is kept, otherwise the lowest index that covers it wins.
  // With the default ranges (1, 8) gives 2 and (3, 7) gives 1. When none covers the epoch the
  // result is one past the last index, so epoch 10 gives 4.
  int32_t ChooseCivilizationForEpoch(int32_t inCivilization, int32_t inEpoch) const override {
    // The lower bound is tested first, which rejects "none" and keeps a negative index from
    // reaching the vector.
    const auto theHolds = [&](int32_t inIndex) {
      return inIndex > 0 && inIndex < static_cast<int32_t>(mCivilizations.size()) &&
             mCivilizations[inIndex].first <= inEpoch && inEpoch <= mCivilizations[inIndex].second;
    };
    if (theHolds(inCivilization)) return inCivilization;
    for (int32_t i = 1; i < static_cast<int32_t>(mCivilizations.size()); ++i) {
      if (theHolds(i)) return i;
    }
    return static_cast<int32_t>(mCivilizations.size());
  }

  uint32_t mStartingResources = 4;
  std::vector<bool> mGameVariants = {true, true, false, true};  ///< record 2 is empty
  uint32_t mUnitLimitDefault = 200;
  uint32_t mUnitLimitMaximum = 1000;
  uint32_t mNewGameUnitLimit = 300;
  uint32_t mWondersMaximum = 5;
  /// Civilization 1 covers epochs 5..7, 2 covers 6..9, 3 covers 8..9.
  std::vector<std::pair<int32_t, int32_t>> mCivilizations = {{0, 0}, {5, 7}, {6, 9}, {8, 9}};
};

/// Installs fake tables and a random-map type list for a test's lifetime.
class KDScopedOptionsWorld {
 public:
  // The address of a member is installed, so this object must stay alive while options are used.
  // The previous type list is saved before it is cleared, and the order of the names becomes the
  // type index: "Coastal" is 0 and "Tourney" is 3.
  explicit KDScopedOptionsWorld(std::initializer_list<const char*> inTypeNames = {
                                    "Coastal", "Plains", "Random", "Tourney"}) {
    KDGameOptionsTables::Install(&mTables);
    mSavedTypes = KDRandomMap::sRandomMapGenerators;
    KDRandomMap::sRandomMapGenerators.clear();
    for (const char* theName : inTypeNames) {
      KDRandomMap::MapTypes theType;
      theType.mName = theName;
      theType.mDisplayName = theName;
      KDRandomMap::sRandomMapGenerators.push_back(theType);
    }
  }
  // Uninstalling comes first, so the static pointer does not outlast mTables. The type list
  // returns to its saved state even when a test has changed it.
  ~KDScopedOptionsWorld() {
    KDGameOptionsTables::Install(nullptr);
    KDRandomMap::sRandomMapGenerators = mSavedTypes;
  }
  // A copy would uninstall the tables in its own destructor while the first object still needs
  // them.
  KDScopedOptionsWorld(const KDScopedOptionsWorld&) = delete;
  KDScopedOptionsWorld& operator=(const KDScopedOptionsWorld&) = delete;

  KDFakeOptionsTables mTables;

 private:
  std::vector<KDRandomMap::MapTypes> mSavedTypes;
};

/// A growable byte stream; writes can be made to fail past a byte count.
class KDTestStream : public FSBasicFile {
 public:
  using FSBasicFile::Read;
  using FSBasicFile::Write;

  // A short read fails as a whole: neither the buffer nor the position changes.
  ESResult Read(void* outBuffer, uint32_t inByteCount) override {
    if (inByteCount > GetRemaining()) return keseReadFailed;
    std::memcpy(outBuffer, mBytes.data() + mPosition, inByteCount);
    mPosition += inByteCount;
    return keseOK;
  }
  // The limit is tested before anything is stored, so a failing write leaves no partial bytes:
  // with a limit of 3, a 4-byte write at 0 stores nothing. Writing in the middle overwrites and
  // keeps the bytes behind it.
  ESResult Write(const void* inBuffer, uint32_t inByteCount) override {
    if (mPosition + inByteCount > mWriteLimit) return keseWriteFailed;
    if (mPosition + inByteCount > mBytes.size()) mBytes.resize(mPosition + inByteCount);
    std::memcpy(mBytes.data() + mPosition, inBuffer, inByteCount);
    mPosition += inByteCount;
    return keseOK;
  }
  uint32_t GetPosition() const override { return mPosition; }
  // The end itself is a valid position, since appending starts there.
  ESResult SetPosition(uint32_t inPosition) override {
    if (inPosition > mBytes.size()) return keseOutOfRange;
    mPosition = inPosition;
    return keseOK;
  }
  uint32_t GetLength() const override { return static_cast<uint32_t>(mBytes.size()); }

  void Rewind() { mPosition = 0; }
  // Only shortens, because a length above the current one leaves the bytes alone. The position is
  // pulled back so that it does not lie past the new end.
  void Truncate(uint32_t inLength) {
    mBytes.resize(std::min<size_t>(inLength, mBytes.size()));
    mPosition = std::min<uint32_t>(mPosition, inLength);
  }

  std::vector<unsigned char> mBytes;
  uint32_t mPosition = 0;
  uint32_t mWriteLimit = UINT32_MAX;
};
