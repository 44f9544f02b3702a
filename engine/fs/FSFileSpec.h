// A file named by volume, directory and file name, as the game names files:
// Windows-style texts that are mapped onto the host when the file is used.
// A file specification may also name a member of an archive (found through
// FSPath or FSArchive::FindFile); such a file opens for reading only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/fs/FSFile.h"

class FSArchive;

class FSFileSpec : public FSFile {
 public:
  /// The default folder (FSInitialize) and no file name.
  FSFileSpec();
  /// A file name below the default folder.
  explicit FSFileSpec(const std::string& inFileName);
  /// inVolume is "" (or "/") on this host. inDirectory is an absolute folder
  /// text or one relative to the default folder; inFileName is relative to it
  /// and may hold folders ("Campaigns\Tessu.kda"). Both may use backslashes.
  FSFileSpec(const std::string& inVolume, const std::string& inDirectory, const std::string& inFileName);
  /// A member of an archive (holds one reference on it).
  FSFileSpec(FSArchive& inArchive, const std::string& inMemberName);
  FSFileSpec(const FSFileSpec& inOther);
  FSFileSpec& operator=(const FSFileSpec& inOther);
  ~FSFileSpec() override;

  const std::string& GetVolume() const { return mVolume; }
  const std::string& GetDirectory() const { return mDirectory; }
  const std::string& GetFileName() const { return mFileName; }
  void SetVolume(const std::string& inVolume) { mVolume = inVolume; }
  void SetDirectory(const std::string& inDirectory) { mDirectory = inDirectory; }
  void SetFileName(const std::string& inFileName) { mFileName = inFileName; }

  /// Volume + directory + file name as text (a separator is put between the
  /// directory and the name when the directory does not end in one).
  std::string GetFile() const override;

  /// Archive members: kfsOpenRead only (anything else is keseUnsupported).
  ESResult Open(uint32_t inMode) override;
  /// Makes a new empty file; an existing one is keseAlreadyExists.
  ESResult Create();
  /// Removes the file; a missing one is keseFileNotFound; an archive member
  /// is keseUnsupported.
  ESResult Delete() override;
  /// Copies this file's content to inTarget, replacing it whole.
  ESResult Copy(FSFileSpec& inTarget);
  /// Makes the folder named by the volume and directory, with every missing
  /// level; the file name is not used. An existing folder is keseOK.
  ESResult CreateDirectory();
  ESResult CreateDirectoryA() { return CreateDirectory(); }
  /// True when the file (or archive member) exists.
  bool GetExists() const;

  /// Lists the files of the folder (volume + directory) that match inPattern
  /// ("*.kds", case-insensitive; no folders in the pattern) in ascending
  /// order of name, and makes this specification name the first one.
  /// None: keseFileNotFound.
  ESResult GetFirstFile(const std::string& inPattern);
  /// Names the next file of the listing; past the last: keseFileNotFound.
  ESResult GetNextFile();

  bool GetIsArchiveFile() const { return mArchive != nullptr; }
  /// The archive of a member (no reference added), else null.
  FSArchive* GetArchive() const { return mArchive; }

  /// Ordering by volume, directory and file name, each compared without
  /// regard to case, ties broken by the exact text.
  bool operator<(const FSFileSpec& inOther) const;
  bool operator==(const FSFileSpec& inOther) const;

 protected:
  ESResult GetHostPath(std::string& outHostPath) const override;

 private:
  ESResult ResolveFolder(std::string& outHostFolder) const;

  std::string mVolume;
  std::string mDirectory;
  std::string mFileName;
  FSArchive* mArchive = nullptr;      // one reference held when set
  std::vector<std::string> mListing;  // GetFirstFile's names, in order
  size_t mListingNext = 0;
};
