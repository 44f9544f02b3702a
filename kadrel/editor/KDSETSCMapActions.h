// The camera tab's click and rectangle selections: the Units tab's, except
// that a rectangle takes camera units too, and that a selected camera then
// becomes the camera tab's selected line (and the editor selection alone).
// Prepared on the interface thread, performed by the action runner under
// the world write lock.
#pragma once

#include <cstdint>

#include "kadrel/editor/KDSEALasso.h"
#include "kadrel/editor/KDSEAMouseClick.h"

class KDSETSCamera;

class KDSETSCMouseClick : public KDSEAMouseClick {
 public:
  explicit KDSETSCMouseClick(KDSETSCamera* inEditor) : mEditor(inEditor) {}
  void Perform() override;

 private:
  KDSETSCamera* mEditor;  ///< not owned; owns this action
};

class KDSETSCLasso : public KDSEALasso {
 public:
  explicit KDSETSCLasso(KDSETSCamera* inEditor) : mEditor(inEditor) {}
  void SelectInRectangle(const GERectangle& inRectangle, int32_t inClassFilter, bool inRemove, bool inNoAdd) override;
  void Perform() override;

 private:
  KDSETSCamera* mEditor;  ///< not owned; owns this action
};
