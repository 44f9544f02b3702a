// Plug-in modules loaded with the dynamic loader.
#include "engine/pim/PIMModule.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/es/ESDebugOut.h"

// Finds plug-in libraries in one folder and keeps at most one loaded per PIMModule. The shared
// sType and sDirectory must be set after PIMInitialize, which clears them, and before GetModule.
// GetModule walks the folder in name order and stops at the first library whose reported type
// equals sType; calling it again with false continues from there. The object owns the loader
// handle, which moves transfer and Unload closes.
uint32_t PIMModule::sType = 0;
std::string PIMModule::sDirectory;

namespace {
constexpr const char* kpimLibrarySuffix = ".so";

// Regular files (not links, which could lead out of the folder) with the
// library suffix, sorted by name.
std::vector<std::string> PIMListCandidates(const std::filesystem::path& inFolder) {
  std::vector<std::string> theNames;
  std::error_code theError;
  for (std::filesystem::directory_iterator theIt(inFolder, theError), theEnd; !theError && theIt != theEnd;
       theIt.increment(theError)) {
    std::error_code theStatusError;
    if (!std::filesystem::is_regular_file(theIt->symlink_status(theStatusError))) continue;
    const std::string theName = theIt->path().filename().string();
    // The size test drops a file named just ".so".
    if (theName.size() > 3 && theName.ends_with(kpimLibrarySuffix)) theNames.push_back(theName);
  }
  // Directory order is unspecified; GetModule needs sorted names to resume after the last one.
  std::sort(theNames.begin(), theNames.end());
  return theNames;
}
}  // namespace

ESResult PIMInitialize() {
  PIMModule::sType = 0;
  PIMModule::sDirectory.clear();
  return keseOK;
}

PIMModule::~PIMModule() { Unload(); }

PIMModule::PIMModule(PIMModule&& ioOther) noexcept
    : mName(std::move(ioOther.mName)), mFileName(std::move(ioOther.mFileName)), mHandle(ioOther.mHandle) {
  // Leaves one owner, so the handle is not closed twice.
  ioOther.mHandle = nullptr;
}

PIMModule& PIMModule::operator=(PIMModule&& ioOther) noexcept {
  if (this != &ioOther) {
    // Closes the module held so far, whose handle would otherwise be lost.
    Unload();
    mName = std::move(ioOther.mName);
    mFileName = std::move(ioOther.mFileName);
    mHandle = ioOther.mHandle;
    ioOther.mHandle = nullptr;
  }
  return *this;
}

ESResult PIMModule::GetModule(bool inFirst) {
  Unload();
  // Unload keeps mFileName, which marks the place: after "b.so" the search resumes at the first
  // greater name.
  const std::string theAfter = inFirst ? std::string() : mFileName;
  std::error_code theError;
  const std::filesystem::path theFolder = std::filesystem::absolute(sDirectory, theError);
  if (sDirectory.empty() || theError || !std::filesystem::is_directory(theFolder, theError)) return keseFileNotFound;

  for (const std::string& theName : PIMListCandidates(theFolder)) {
    if (!theAfter.empty() && theName <= theAfter) continue;
    // Set before loading, so a later call also steps past files that failed.
    mFileName = theName;
    // An absolute path: the loader must not look the name up anywhere else.
    const std::string thePath = (theFolder / theName).string();
    // RTLD_NOW makes unresolved functions fail here rather than at a later call. RTLD_LOCAL keeps
    // modules that export the same names apart.
    void* theHandle = dlopen(thePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (theHandle == nullptr) {
      const char* theReason = dlerror();
      ESDebugOut("PIMModule: %s is not a loadable module: %s\n", thePath.c_str(), theReason ? theReason : "");
      continue;
    }
    using PIMTypeFunction = uint32_t (*)();
    using PIMNameFunction = const char* (*)();
    const auto theType = reinterpret_cast<PIMTypeFunction>(dlsym(theHandle, kTypeExportName));
    const auto theNameFunction = reinterpret_cast<PIMNameFunction>(dlsym(theHandle, kNameExportName));
    if (theType == nullptr || theNameFunction == nullptr) {
      ESDebugOut("PIMModule: %s lacks %s or %s and is skipped\n", thePath.c_str(), kTypeExportName, kNameExportName);
      dlclose(theHandle);
      continue;
    }
    if (theType() != sType) {
      dlclose(theHandle);
      continue;
    }
    const char* theModuleName = theNameFunction();
    mName = theModuleName != nullptr ? theModuleName : "";
    mHandle = theHandle;
    return keseOK;
  }
  mName.clear();
  return keseNotFound;
}

void PIMModule::Unload() {
  if (mHandle != nullptr) {
    dlclose(mHandle);
    mHandle = nullptr;
  }
}

// Null means no module, no name or no such symbol. A returned pointer is valid only until Unload,
// which GetModule also calls.
void* PIMModule::GetFunction(const char* inName) const {
  if (mHandle == nullptr || inName == nullptr) return nullptr;
  return dlsym(mHandle, inName);
}
