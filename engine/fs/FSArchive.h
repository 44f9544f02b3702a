// One file holding many: named members stored with their folders
// ("Scenarios\kdn1ve1s_Intro.scn") and a table of named description tags.
// Members are looked up without regard to case. The byte layout is given in
// engine/fs/README.md.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSReferenceCounted.h"

class FSArchive : public FSReferenceCounted {
 public:
  /// Largest block size Create accepts (member data starts on block bounds).
  static constexpr uint32_t kMaxBlockSize = 65536;
  /// Longest member or tag name, in bytes.
  static constexpr uint32_t kMaxNameLength = 1024;

  /// An archive kept in inFile; nothing is read until Open.
  explicit FSArchive(const FSFileSpec& inFile);
  /// Archives are shared (FSPath, file specifications of members hold
  /// references); give the maker's reference back with Dereference. A stack
  /// or owned instance may be destroyed directly when nobody else holds it.
  ~FSArchive() override;

  /// Reads the tag table and the member index. A missing file is
  /// keseFileNotFound; anything malformed is keseCorruptData and leaves the
  /// archive closed with no tags and no members.
  ESResult Open();
  /// The same over an archive image already in memory (received or built).
  ESResult OpenFromMemory(const void* inBytes, uint32_t inByteCount);
  void Close();
  bool GetIsOpen() const { return mSource != nullptr; }

  /// Writes the archive file: the tags set so far and the files inFiles
  /// (names relative to inDirectory, stored under those names), each member
  /// starting on a multiple of inBlockSize (1 to kMaxBlockSize). The file is
  /// replaced whole, through a temporary file. On success the archive is open
  /// on the new content. A missing source is keseFileNotFound; a name twice
  /// (without regard to case) is keseAlreadyExists; an escaping name is
  /// keseInvalidName.
  ESResult Create(const std::string& inDirectory, const std::vector<std::string>& inFiles, uint32_t inBlockSize);

  /// Sets a tag (replacing its value) for the next Create. Names are
  /// compared exactly; an empty or too long name is keseInvalidName.
  ESResult SetTag(const std::string& inName, const std::string& inValue);
  /// keseNotFound when the tag does not exist.
  ESResult GetTag(const std::string& inName, std::string& outValue) const;
  /// The tags in the order they were first set (or stored).
  const std::vector<std::pair<std::string, std::string>>& GetTags() const { return mTags; }

  /// A member by relative name (either separator, any case). keseOK gives a
  /// new file specification (the caller deletes it) naming the member;
  /// keseFileNotFound when there is none; keseInvalidName for escaping names.
  ESResult FindFile(const std::string& inName, FSFileSpec*& outFile);
  ESResult FindFile(const std::string& inName, FSFileSpec& outFile);
  bool GetHasFile(const std::string& inName) const;

  /// The whole content of a member, checked against its stored CRC-32
  /// (a mismatch or a short archive is keseCorruptData).
  ESResult ReadFile(const std::string& inName, std::vector<unsigned char>& outBytes) const;

  uint32_t GetFileCount() const { return static_cast<uint32_t>(mMembers.size()); }
  /// The stored name of member inIndex ("" past the end).
  std::string GetFileName(uint32_t inIndex) const;
  /// Adds to outNames the bare names of the members in folder inFolder
  /// (relative, "" for the top) whose names match inPattern.
  void ListFiles(const std::string& inFolder, const std::string& inPattern, std::set<std::string>& outNames) const;

  const FSFileSpec& GetFileSpec() const { return mFile; }

 private:
  struct Member {
    std::string mName;  // stored name, components joined by '\'
    uint32_t mOffset = 0;
    uint32_t mSize = 0;
    uint32_t mCrc = 0;
  };

  ESResult OpenSource(std::unique_ptr<FSBasicFile> inSource);
  ESResult ReadIndex(FSBasicFile& inSource);
  const Member* FindMember(const std::string& inName) const;

  FSFileSpec mFile;
  std::vector<std::pair<std::string, std::string>> mTags;
  std::vector<Member> mMembers;
  std::map<std::string, size_t> mMemberIndex;  // folded stored name -> mMembers index
  // The open archive; member reads seek it, one at a time.
  mutable std::mutex mSourceLock;
  std::unique_ptr<FSBasicFile> mSource;
};
