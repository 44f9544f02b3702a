// The interface loop: one pass with a form of 200 controls shown and input
// arriving, and draining 1,000 posted messages (each received message
// sleeps 1 ms in the drain, as the loop does, so this one is bound by that).
#include <benchmark/benchmark.h>

#include <sstream>

#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISKeyboard.h"
#include "engine/is/ISMouse.h"
#include "engine/ui/UIManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDGameFormOperations.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {

// Times two kinds of interface pass over the same set-up, which each benchmark builds for itself.
// The set-up creates the global UI manager, loads the generated form text into it, pushes the form
// by its id and starts the input devices. One loop queues a mouse move, runs a pass and copies the
// draw data; the other posts its batch first, so that a single pass finds the whole queue waiting.
std::string FormOf200Controls() {
  std::ostringstream theText;
  theText << "<forms><form id=\"12\">";
  for (int i = 0; i < 200; ++i) {
    const char* theType = i % 4 == 0 ? "button" : i % 4 == 1 ? "label" : i % 4 == 2 ? "edit" : "statusbar";
    // Controls start on a grid of 20 columns and 10 rows: control 45 falls in column 5, row 2, at
    // 200, 120, and the last, 199, at 760, 540.
    theText << "<control type=\"" << theType << "\" id=\"" << i << "\" rect=\"" << (i % 20) * 40 << ' ' << (i / 20) * 60
            << " 38 20\" text=\"Control " << i << "\"/>";
  }
  theText << "</form></forms>";
  return theText.str();
}

struct InterfaceSetUp {
  InterfaceSetUp() {
    gUIManager = new UIManager(nullptr, nullptr, 1024, 768, nullptr, 0);
    gUIManager->LoadDatabaseText(FormOf200Controls());
    gUIManager->Push(gUIManager->GetFormByID(12), true);
    gISKeyboard = new ISKeyboard();
    gISMouse = new ISMouse();
    gISKeyboard->StartThread();
    gISMouse->StartThread();
    mInterface = new KDUserInterface();
    // The empty hook captures nothing, so it can stay in place after this set-up is destroyed.
    KDGetScreenHooks().mLobby = [](uint32_t, uintptr_t, uintptr_t) {};
  }
  // The interface was made last and goes first, while the manager and the input devices still
  // exist. The globals are then cleared so that no stale pointer is left for the next set-up.
  ~InterfaceSetUp() {
    delete mInterface;
    delete gUIManager;
    gUIManager = nullptr;
    delete gISKeyboard;
    gISKeyboard = nullptr;
    delete gISMouse;
    gISMouse = nullptr;
  }
  KDUserInterface* mInterface;
};

void BM_PassWithTwoHundredControls(benchmark::State& ioState) {
  InterfaceSetUp theSetUp;
  int32_t theX = 0;
  for (auto _ : ioState) {
    GEInputEvent theMove;
    theMove.mKind = GEInputEvent::kMouseMove;
    // 7 and 1024 share no factor, so the pointer visits all 1,024 columns before repeating; after
    // 1022 it wraps to 5.
    theMove.mX = theX = (theX + 7) % 1024;
    theMove.mY = 300;
    GEPushInputEvent(theMove);
    theSetUp.mInterface->RunPass();
    gUIManager->CopyData();
  }
}
BENCHMARK(BM_PassWithTwoHundredControls)->Unit(benchmark::kMillisecond);

void BM_DrainThousandMessages(benchmark::State& ioState) {
  InterfaceSetUp theSetUp;
  for (auto _ : ioState) {
    for (uint32_t i = 0; i < 1000; ++i) theSetUp.mInterface->PostLobbyRefreshSlot(i, i);
    theSetUp.mInterface->RunPass();
  }
}
// The sleeps alone take at least a second per pass, so the count is fixed rather than left to the
// library's estimate.
BENCHMARK(BM_DrainThousandMessages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
