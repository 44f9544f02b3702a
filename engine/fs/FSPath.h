// An ordered search path of folders and archives: a relative name is looked
// for in each entry in turn and the first that holds it wins. Shared between
// threads and owners by reference count; lookups and changes are locked.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/fs/FSReferenceCounted.h"
#include "engine/es/ESResult.h"

class FSArchive;
class FSFileSpec;

class FSPath : public FSReferenceCounted {
 public:
  /// An empty path.
  FSPath() = default;
  /// A path holding one folder (volume "" on this host; the folder text as
  /// for FSFileSpec).
  FSPath(const std::string& inVolume, const std::string& inDirectory);
  ~FSPath() override;

  /// Adds a folder at the end (inAppend) or in front. A folder already held
  /// (same text) is not added twice: keseAlreadyExists. A folder text that
  /// climbs out (".."), or a volume other than the root, is keseInvalidName.
  ESResult AddDirectory(const std::string& inDirectory, bool inAppend = true);
  ESResult AddDirectory(const std::string& inVolume, const std::string& inDirectory, bool inAppend);
  /// Adds an archive (one reference is taken) at the end or in front; an
  /// archive already held is keseAlreadyExists; null is keseFailed.
  ESResult AddArchive(FSArchive* inArchive, bool inAppend = true);
  /// Drops an archive and its reference; keseNotFound when not held.
  ESResult RemoveArchive(FSArchive* inArchive);
  bool GetHasArchive(const FSArchive* inArchive) const;

  /// Finds a relative name ("db\dbobjects.dat"; either separator, any case).
  /// keseOK: outFile names it (a file of a folder entry, volume and
  /// directory of that entry and the name as asked; or an archive member).
  /// keseFileNotFound when no entry holds it; keseInvalidName when the name
  /// would leave its folder.
  ESResult FindFile(const std::string& inName, FSFileSpec& outFile) const;
  /// The same, giving a new file specification that the caller deletes
  /// (null unless keseOK).
  ESResult FindFile(const std::string& inName, FSFileSpec*& outFile) const;

  /// Adds to outNames the bare names of the files of every entry that match
  /// inPattern ("*.kda"; a folder part, "Scenarios\*.scn", is looked up in
  /// each entry). A pattern that climbs out is keseInvalidName.
  ESResult ListFiles(const std::string& inPattern, std::set<std::string>& outNames) const;

  uint32_t GetArchiveCount() const;
  /// The inIndex-th archive in search order (no reference added), or null.
  FSArchive* GetArchive(uint32_t inIndex) const;
  /// True when inFile is a member of one of this path's archives.
  bool GetIsArchiveFile(const FSFileSpec& inFile) const;
  /// Looks inName up and tells whether the file found lies in an archive
  /// (keseFileNotFound when it is not found at all).
  ESResult GetFileArchiveStatus(const std::string& inName, bool& outIsInArchive) const;

 private:
  struct Entry {
    std::string mVolume;
    std::string mDirectory;          // folder entry when mArchive is null
    FSArchive* mArchive = nullptr;   // one reference held
  };

  ESResult Insert(Entry inEntry, bool inAppend);

  mutable std::mutex mLock;
  std::vector<Entry> mEntries;  // in search order
};
