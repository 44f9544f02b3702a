// A disk file as a byte stream. Reading goes straight to the file; writing
// goes to a temporary file beside it that Close renames over the target, so
// that a failed or interrupted write never leaves a half-written file.
// FSFileSpec, the disk file named the game's way, is of the same family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/fs/FSBasicFile.h"

/// Open modes of FSFile::Open.
enum FSOpenMode : uint32_t {
  kfsOpenClosed = 0,
  kfsOpenRead = 1,   ///< an existing file, from its start
  kfsOpenWrite = 2,  ///< a new content that replaces the file at Close
};

class FSFile : public FSBasicFile {
 public:
  FSFile() = default;
  /// A file named by a host path that the program made (not by outside data).
  explicit FSFile(const std::string& inHostPath);
  /// Copies name the same file; the copy is closed.
  FSFile(const FSFile& inOther);
  FSFile& operator=(const FSFile& inOther);
  /// Closes the file (committing a write).
  ~FSFile() override;

  using FSBasicFile::Read;
  using FSBasicFile::Write;

  /// kfsOpenRead or kfsOpenWrite. An open file is closed first. A missing
  /// file for reading is keseFileNotFound; a file its owner made read-only
  /// is not opened for writing (keseReadOnly). Opening for writing clears
  /// the temporary files that unfinished writes left in the folder.
  virtual ESResult Open(uint32_t inMode);
  /// Ends reading, or commits a write: the temporary file replaces the target.
  /// When a write failed, the temporary file is discarded, the target is left
  /// as it was and the result is keseWriteFailed. Closing a closed file is OK.
  ESResult Close();
  /// Ends a write without committing it: the temporary file is removed and
  /// the target stays as it was. On a file open for reading it is Close.
  void Discard();
  bool GetIsOpen() const { return mMode != kfsOpenClosed; }
  uint32_t GetOpenMode() const { return mMode; }

  /// Not open: keseNotOpen. Fewer bytes left than asked: keseReadFailed.
  ESResult Read(void* outBuffer, uint32_t inByteCount) override;
  /// Reads up to inByteCount bytes and reports how many came (fewer only at the
  /// end of the file); keseOK unless the file is not open or cannot be read.
  ESResult Read(void* outBuffer, uint32_t inByteCount, uint32_t& outBytesRead) override;
  ESResult Write(const void* inBuffer, uint32_t inByteCount) override;
  uint32_t GetPosition() const override { return mPosition; }
  /// A position beyond the length is keseOutOfRange.
  ESResult SetPosition(uint32_t inPosition) override;
  /// The length of the open file; of the file on disk when closed (0 when it
  /// does not exist).
  uint32_t GetLength() const override;
  /// Closes (without committing a write) and removes the file.
  ESResult Delete() override;

  /// The file's path as text: the host path here, the composed name for a
  /// file specification.
  virtual std::string GetFile() const { return mHostPath; }

 protected:
  /// Where the file lies on the host; file specifications map their names.
  virtual ESResult GetHostPath(std::string& outHostPath) const;
  /// Opens the host file for inMode.
  ESResult OpenHostFile(const std::string& inHostPath, uint32_t inMode);
  /// Opens a read-only stream over bytes already in memory (archive members).
  void OpenBytes(std::vector<unsigned char>&& inBytes);
  void SetHostPath(const std::string& inHostPath) { mHostPath = inHostPath; }

 private:
  void Reset();

  std::string mHostPath;
  uint32_t mMode = kfsOpenClosed;
  FILE* mStream = nullptr;            // disk file being read, or temporary file being written
  std::string mTargetPath;            // file being written: what Close renames onto
  std::string mTemporaryPath;
  bool mWriteFailed = false;
  bool mInMemory = false;             // reading from mBytes
  std::vector<unsigned char> mBytes;
  uint32_t mPosition = 0;
  uint32_t mLength = 0;
};

// A file named by volume, directory and file name, as the game names files:
// Windows-style texts that are mapped onto the host when the file is used.
// A file specification may also name a member of an archive (found through
// FSPath or FSArchive::FindFile); such a file opens for reading only.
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
  /// Where the file lies on this host, for services that open it by path
  /// themselves (a file sent to another machine).
  ESResult GetHostFile(std::string& outHostPath) const { return GetHostPath(outHostPath); }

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
