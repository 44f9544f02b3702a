// The interface's render layer.
#include "kadrel/graphics/KDROUserInterface.h"

#include "engine/ui/UIManager.h"

KDROUserInterface* gUserInterfaceLayer = nullptr;

void KDROUserInterface::Prepare() {
  if (mManager != nullptr) mManager->CopyData();
}

void KDROUserInterface::Render() {
  if (mManager == nullptr || mHidden) return;
  mManager->DrawPolygons();
  mManager->DrawTextA();
}
