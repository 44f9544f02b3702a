// The input service's start: makes the keyboard and mouse objects, which
// read what the window back-end queues (nothing when headless).
#include "engine/is/ISInitialize.h"

#include <atomic>

#include "engine/is/ISKeyboard.h"
#include "engine/is/ISMouse.h"

namespace {
std::atomic<bool> sInitialized{false};
}

ESResult ISInitialize(void*, GEWindow*, const void*, uint32_t, uint32_t) {
  if (gISKeyboard == nullptr) gISKeyboard = new ISKeyboard();
  if (gISMouse == nullptr) gISMouse = new ISMouse();
  sInitialized = true;
  return keseOK;
}

void ISShutdown() {
  delete gISKeyboard;
  gISKeyboard = nullptr;
  delete gISMouse;
  gISMouse = nullptr;
  sInitialized = false;
}
bool ISGetIsInitialized() { return sInitialized; }
bool ISGetKeyDown(uint32_t inKey) { return gISKeyboard != nullptr && gISKeyboard->GetKeyDown(inKey); }
