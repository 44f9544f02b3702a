// Plug-in modules: shared libraries of one type found in one folder, whose
// entry points are bound by name.
//
// A module declares itself with two exported C functions:
//   extern "C" uint32_t PIMGetModuleType(void);      // its 32-bit type code
//   extern "C" const char* PIMGetModuleName(void);   // its name, UTF-8
// A library lacking either, or of another type, is not a module of the type
// asked for.
#pragma once

#include <cstdint>
#include <string>

#include "engine/es/ESResult.h"

/// Prepares the module service: no type and no folder chosen. keseOK.
ESResult PIMInitialize();

class PIMModule {
public:
  /// Names of the two exports every module has.
  static constexpr const char* kTypeExportName = "PIMGetModuleType";
  static constexpr const char* kNameExportName = "PIMGetModuleName";

  /// The type code and the folder that GetModule searches. Set them on one
  /// thread before searching.
  static uint32_t sType;
  static std::string sDirectory;

  PIMModule() = default;
  ~PIMModule();
  PIMModule(const PIMModule&) = delete;
  PIMModule& operator=(const PIMModule&) = delete;
  PIMModule(PIMModule&& ioOther) noexcept;
  PIMModule& operator=(PIMModule&& ioOther) noexcept;

  /// Loads the first module of type sType in sDirectory (inFirst), or the
  /// next one after the file this object last held. The folder's regular
  /// files whose names end in ".so" are tried in name order; a file that
  /// does not load, lacks the exports or is of another type is skipped
  /// (with a diagnostic line for the first two). Any module held before is
  /// unloaded. keseOK; keseNotFound when no further module exists;
  /// keseFileNotFound when sDirectory is not a folder.
  ESResult GetModule(bool inFirst);

  /// Closes the library; the name and file are kept, so GetModule(false)
  /// still continues after it.
  void Unload();

  bool IsLoaded() const { return mHandle != nullptr; }

  /// The module's name (what PIMGetModuleName returned when loading).
  const std::string& GetName() const { return mName; }
  /// The library's file name inside sDirectory.
  const std::string& GetFileName() const { return mFileName; }

  /// The address of an exported entry point, or null when the module is not
  /// loaded or does not export it.
  void* GetFunction(const char* inName) const;
  template <class Function>
  Function GetFunction(const char* inName) const {
    return reinterpret_cast<Function>(GetFunction(inName));
  }

private:
  std::string mName;      // first member: the module's name
  std::string mFileName;  // file name within the folder
  void* mHandle = nullptr;
};
