// The camera tab's map selection control: the trigger editors' control, but
// a click, a box or a double click replaces the selection (a camera found in it becomes the
// tab's chosen camera, through the tab's own actions) and the right button
// does what the left does.
//
// Interface thread, fed by the camera tab's map mouse handling.
#pragma once

#include "kadrel/editor/KDSEUICTriggerSelectUnits.h"

class KDSETSCLasso;
class KDSETSCMouseClick;

class KDSEUICCameraSelectUnits : public KDSEUICTriggerSelectUnits {
 public:
  KDSEUICCameraSelectUnits(UIForm* inForm, KDSETSCMouseClick* inClick, KDSETSCLasso* inLasso);

  int32_t MouseLButtonUp() override;
  int32_t MouseRButtonUp() override;
};
