// The calamity manager's class table.
#include "kadrel/calamities/KDCalamityManager.h"

KDCalamityManager& KDCalamityManager::Instance() {
  static KDCalamityManager sManager;
  return sManager;
}

KDCalamityClass* KDCalamityManager::GetCalamityClass(int32_t inIndex) const {
  if (inIndex < 0 || static_cast<size_t>(inIndex) >= mClasses.size()) return nullptr;
  return mClasses[static_cast<size_t>(inIndex)].get();
}

void KDCalamityManager::SetCalamityClass(std::unique_ptr<KDCalamityClass> inClass) {
  if (inClass == nullptr || inClass->mID < 0) return;
  const auto theIndex = static_cast<size_t>(inClass->mID);
  if (mClasses.size() <= theIndex) mClasses.resize(theIndex + 1);
  mClasses[theIndex] = std::move(inClass);
}
