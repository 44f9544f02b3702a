// The data checksum: the bytes of the program and its data files summed
// into one 32-bit value once per run, so that machines running other code
// or data are refused before they join. Its low 13 bits also go into the
// version text that every connection request carries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/u/UWideString.h"

class FSPath;

/// The version text; the build's form until the checksum is computed, then
/// its part from the first "v" with the checksum's low 13 bits appended.
extern UWideString gVersionString;
inline constexpr const char* kKDBuildVersionString = "2004.09.27.v1.3";

class KDBinaryChecksumManager {
 public:
  /// What to sum: the files of a folder whose names match a pattern
  /// (wildcards allowed), by bytes or, in attribute mode, by their
  /// modification time and size.
  struct Entry {
    std::string mDirectory;  ///< a folder text, absolute or from the default directory
    std::string mPattern;
    bool mAttributes = false;
  };

  virtual ~KDBinaryChecksumManager() = default;

  void AddEntry(const std::string& inDirectory, const std::string& inPattern, bool inAttributes);
  /// The data checksum: computed on the first call with inCompute set (and
  /// the version text rewritten then), cached after; 0 with no entries.
  uint32_t GetChecksum(bool inCompute);
  /// The archives whose "Timestamp" tags are summed too (null: none).
  void SetDataPath(FSPath* inDataPath) { mDataPath = inDataPath; }
  /// Back to no entries, nothing computed and the build's version text
  /// (start-up begins with it, so that a second start in one process
  /// does not append a second suffix).
  void Clear();

  /// Sums the entries' files, last entry first, each byte unsigned,
  /// wrapping at 32 bits; then, unless inSkipArchives, the archives' tags.
  uint32_t SumEntries(const std::vector<Entry>& inEntries, bool inSkipArchives) const;
  uint32_t ComputeFileChecksum(const std::string& inDirectory, const std::string& inPattern, bool inAttributes,
                               bool inSkipArchives) const;

  const std::vector<Entry>& GetEntries() const { return mEntries; }

 private:
  static uint32_t SumFileBytes(const std::string& inHostPath);
  static uint32_t SumFileAttributes(const std::string& inHostPath);

  std::vector<Entry> mEntries;
  uint32_t mChecksum = 0;
  bool mComputed = false;
  FSPath* mDataPath = nullptr;
};

extern KDBinaryChecksumManager gBinaryChecksumManager;
