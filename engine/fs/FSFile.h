// A disk file as a byte stream. Reading goes straight to the file; writing
// goes to a temporary file beside it that Close renames over the target, so
// that a failed or interrupted write never leaves a half-written file.
#pragma once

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
  /// file for reading is keseFileNotFound.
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
  ESResult Read(void* outBuffer, uint32_t inByteCount, uint32_t& outBytesRead);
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
