// The undo and redo buttons.
#include "kadrel/editor/KDUIFSEUndo.h"

#include "kadrel/ui/KDUserInterface.h"

namespace {
// Queues an undo or redo action when its button is released, and keeps the interface's answer as
// the action's result, or 7 when there is no interface thread.
constexpr int32_t kUNNoInterface = 7;
}  // namespace

void KDAUndo::Perform() { mResult = gUserInterfaceThread != nullptr ? gUserInterfaceThread->Undo() : kUNNoInterface; }
void KDARedo::Perform() { mResult = gUserInterfaceThread != nullptr ? gUserInterfaceThread->Redo() : kUNNoInterface; }

KDUIFSEUndo::~KDUIFSEUndo() {
  if (mAction != nullptr) mAction->Dereference();
}

bool KDUIFSEUndo::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  // Only button 0, let go inside after a press, counts.
  const bool theClicked = inButton == 0 && inInside && GetPressed();
  if (theClicked && mAction != nullptr && gUserInterfaceThread != nullptr) gUserInterfaceThread->QueueAction(mAction);
  return UIButton::MouseUp(inPoint, inButton, inInside);
}
