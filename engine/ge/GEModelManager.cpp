// Model cache: see GEModelManager.h.
#include "engine/ge/GEModelManager.h"

#include "engine/es/ESVerify.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ge/GEModel.h"

namespace {

// Shares loaded models through a map whose text key joins the lower-case name, the bump flag and
// the frame map: "Tank", bump-mapped, with frame 3 dropped gives "tank|b|3:-1". LoadModel answers
// from the map or reads the file and stores the result. The map owns one reference per model,
// which RemoveModel and Clear give back, and one lock guards map and counter.
std::string MakeKey(const UWideString& inName, const std::map<uint32_t, int32_t>& inFrameMap, bool inBumpMapped) {
  std::string theKey = inName.ToLower().ToUTF8();
  theKey += inBumpMapped ? "|b" : "|-";
  for (const auto& [theFrame, theOffset] : inFrameMap) theKey += "|" + std::to_string(theFrame) + ":" + std::to_string(theOffset);
  return theKey;
}

}  // namespace

GEModelManager* gModelManager = nullptr;

GEModelManager::GEModelManager(FSPath* inRootPath) : mRootPath(inRootPath) {
  if (mRootPath != nullptr) mRootPath->AddReference();
}

GEModelManager::~GEModelManager() {
  Clear();
  if (mRootPath != nullptr) mRootPath->Dereference();
}

GEModel* GEModelManager::LoadModel(const UWideString& inName, const std::map<uint32_t, int32_t>& inFrameMap,
                                   bool inBumpMapped, bool) {
  if (inName.IsEmpty() || mRootPath == nullptr) return nullptr;
  const std::string theKey = MakeKey(inName, inFrameMap, inBumpMapped);
  // Held through the file read, so a second thread asking for the same model waits and then finds
  // it cached.
  const std::lock_guard theGuard(mLock);
  if (auto theFound = mModels.find(theKey); theFound != mModels.end()) {
    theFound->second->Reference();
    return theFound->second;
  }
  // The file search refuses names that would leave the data folders.
  FSFileSpec theFile;
  if (mRootPath->FindFile(inName.ToUTF8() + kExtension, theFile) != keseOK) return nullptr;
  // Counts each file found, even one that then fails to open or load.
  ++mFileLoads;
  auto* theModel = new GEModel();
  ESResult theResult = theFile.Open(kfsOpenRead);
  if (theResult == keseOK) theResult = theModel->Load(theFile);
  theFile.Close();
  if (theResult != keseOK) {
    // A failed model is not cached, so the next request tries the file again.
    theModel->Dereference();
    return nullptr;
  }
  // Done before the model enters the map, so no other caller meets it with its frames unfolded.
  theModel->DropFrames(inFrameMap);
  theModel->SetBumpMapped(inBumpMapped);
  mModels.emplace(theKey, theModel);  // the cache's reference
  theModel->Reference();              // the caller's
  return theModel;
}

ESResult GEModelManager::RemoveModel(GEModel* inModel) {
  const std::lock_guard theGuard(mLock);
  for (auto theEntry = mModels.begin(); theEntry != mModels.end(); ++theEntry) {
    if (theEntry->second != inModel) continue;
    // A count of one is the map's own reference. New holders come through LoadModel, which needs
    // this same lock.
    if (inModel->GetReferenceCount() != 1) return keseFailed;
    mModels.erase(theEntry);
    inModel->Dereference();
    return keseOK;
  }
  return keseNotFound;
}

// Models still held elsewhere live on, but the next LoadModel of such a name reads its file again.
void GEModelManager::Clear() {
  const std::lock_guard theGuard(mLock);
  for (auto& [theKey, theModel] : mModels) theModel->Dereference();
  mModels.clear();
}

uint32_t GEModelManager::GetModelCount() const {
  const std::lock_guard theGuard(mLock);
  return static_cast<uint32_t>(mModels.size());
}

uint32_t GEModelManager::GetFileLoadCount() const {
  const std::lock_guard theGuard(mLock);
  return mFileLoads;
}

void GEModelManager::DumpAllLoadedMedia(std::string& outReport) const {
  const std::lock_guard theGuard(mLock);
  for (const auto& [theKey, theModel] : mModels)
    outReport += "model " + theKey + " references " + std::to_string(theModel->GetReferenceCount()) + "\n";
}
