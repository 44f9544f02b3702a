// The scenario text file's export and import from the Instructions tab: the
// file is the text-file box's name plus ".lcl" in the scenario folder; the
// editor writes and checks the version line, the scenario manager the
// entries. The buttons' events ask first where a file would be replaced or
// read; the actions do the work on the interface thread under the world
// write lock of the action runner.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/fs/FSFile.h"
#include "kadrel/ui/KDAction.h"
#include "kadrel/ui/KDUIScreenEvents.h"

/// The text file format version the editor writes and accepts.
inline constexpr uint32_t kSETextFileVersion = 0;
inline constexpr const char* kSETextFileExtension = ".lcl";

/// Whether a typed or stored text-file name may be joined to the scenario
/// folder: a plain file name that does not start with a dot.
bool KDSEIsTextFileName(const std::string& inName);

class KDSEIAExport : public KDAction {
 public:
  explicit KDSEIAExport(const FSFileSpec& inFile) : KDAction(false), mFile(inFile) {}
  void Perform() override;
  void Undo() override {}
  const FSFileSpec& GetFile() const { return mFile; }

 private:
  FSFileSpec mFile;
};

class KDSEIAImport : public KDAction {
 public:
  KDSEIAImport(const FSFileSpec& inFile, uint8_t inCheck) : KDAction(false), mFile(inFile), mCheck(inCheck) {}
  void Perform() override;
  void Undo() override {}
  /// The version of a first line "{Version_n}"; false when the line has no
  /// version mark or its closing brace.
  static bool ReadVersion(const std::string& inLine, uint32_t& outVersion);

 private:
  FSFileSpec mFile;
  uint8_t mCheck;
};

/// Export button (1113): asks before an existing file is replaced.
class KDSEIEExport : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDSEIEExport"; }
};

/// Import button (1112): asks before the texts are read.
class KDSEIEImport : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDSEIEImport"; }
};
