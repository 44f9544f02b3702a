// The scenario editor's hooks into the interface layer.
#include "kadrel/ui/KDScenarioEditorHooks.h"

KDScenarioEditorHooks& KDGetScenarioEditorHooks() {
  static KDScenarioEditorHooks sHooks;
  return sHooks;
}

bool KDEditorNeedsWorldWrite() {
  const KDScenarioEditorHooks& theHooks = KDGetScenarioEditorHooks();
  return theHooks.mNeedsWorldWrite != nullptr && theHooks.mNeedsWorldWrite();
}
