// A named game-state checksum: parts of the game add 32-bit values under a
// name; the total proves that two states agree, and the entry list tells
// where they differ when they do not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One contribution, as added by ESChecksum::AddChecksum.
struct ESChecksumEntry {
  std::string mName;
  uint32_t mValue = 0;

  bool operator==(const ESChecksumEntry&) const = default;
};

class ESChecksum {
public:
  explicit ESChecksum(bool inVerbose = false);
  virtual ~ESChecksum() = default;

  ESChecksum(const ESChecksum&) = default;
  ESChecksum& operator=(const ESChecksum&) = default;

  /// Adds one named value. The total is the 32-bit wrap-around sum of every
  /// value added, so it does not depend on the order of the additions.
  /// Every contribution is kept as an entry (in both modes, so that a saved
  /// checksum restored entry by entry gives back its total).
  void AddChecksum(const char* inName, uint32_t inValue);

  uint32_t GetTotalChecksum() const { return mTotal; }

  /// Verbose checksums name every difference when compared.
  bool GetIsVerboseMode() const { return mVerbose; }
  void SetVerboseMode(bool inVerbose) { mVerbose = inVerbose; }

  /// The contributions in the order they were added.
  const std::vector<ESChecksumEntry>& GetEntries() const { return mEntries; }

  /// Forgets every entry; the total becomes 0. The verbose flag is kept.
  void Clear();

  /// True when the totals agree and the entry lists agree name by name and
  /// value by value. Otherwise false, and when either checksum is verbose
  /// one text per difference is appended to outDifferences ("this" is the
  /// first side of every text, inOther the second).
  bool Compare(const ESChecksum& inOther, std::vector<std::string>& outDifferences) const;

private:
  // Saved with a game (by the saved-game helper), entry by entry.
  bool mVerbose;
  uint32_t mTotal = 0;
  std::vector<ESChecksumEntry> mEntries;
};
