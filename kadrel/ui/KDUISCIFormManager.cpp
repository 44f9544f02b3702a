// The scenario information screen's manager.
#include "kadrel/ui/KDUISCIFormManager.h"

KDUISCIFormManager& KDUISCIFormManager::Get() {
  static KDUISCIFormManager sManager;
  return sManager;
}
