// A keyboard for the interface's tests with Shift held down from its making
// until let go; the keyboard in use before comes back at its end.
#pragma once

#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISKeyboard.h"

class KDHeldShift {
 public:
  KDHeldShift() : mSaved(gISKeyboard) {
    gISKeyboard = &mKeyboard;
    mKeyboard.StartThread();
    Apply(GEInputEvent::kKeyDown);
  }
  ~KDHeldShift() { gISKeyboard = mSaved; }
  KDHeldShift(const KDHeldShift&) = delete;
  KDHeldShift& operator=(const KDHeldShift&) = delete;

  void LetGo() { Apply(GEInputEvent::kKeyUp); }

 private:
  void Apply(GEInputEvent::Kind inKind) {
    GEInputEvent theShift;
    theShift.mKind = inKind;
    theShift.mKey = kgeKeyShift;
    mKeyboard.Apply({theShift});
  }

  ISKeyboard mKeyboard;
  ISKeyboard* mSaved;
};
