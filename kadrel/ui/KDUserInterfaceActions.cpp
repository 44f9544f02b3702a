// The action queue with its undo and redo lists, the message-carrying
// action, and the link to the communications object.
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ui/UIManager.h"
#include "kadrel/communications/KDMessage.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDAction.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceLocks.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// Undoable actions kept.
constexpr size_t kkduiUndoDepth = 100;
/// What Undo and Redo answer on an empty list.
constexpr int32_t kkduiNothingToUndo = 7;

// The list's reference passes to the caller, who must release it or hand it on. The lock is let go
// before the action runs, so a Perform can queue more actions.
KDAction* TakeFront(std::deque<KDAction*>& ioList, TSCriticalSection& inLock) {
  TSCriticalSectionGuard theGuard(inLock);
  if (ioList.empty()) return nullptr;
  KDAction* theAction = ioList.front();
  ioList.pop_front();
  return theAction;
}

KDAction* TakeBack(std::deque<KDAction*>& ioList, TSCriticalSection& inLock) {
  TSCriticalSectionGuard theGuard(inLock);
  if (ioList.empty()) return nullptr;
  KDAction* theAction = ioList.back();
  ioList.pop_back();
  return theAction;
}

void Append(std::deque<KDAction*>& ioList, TSCriticalSection& inLock, KDAction* inAction) {
  TSCriticalSectionGuard theGuard(inLock);
  ioList.push_back(inAction);
}

void ReleaseAll(std::deque<KDAction*>& ioList, TSCriticalSection& inLock) {
  // Entries come out one at a time, so the list lock is not held while Dereference runs.
  for (KDAction* theAction = TakeFront(ioList, inLock); theAction != nullptr; theAction = TakeFront(ioList, inLock)) {
    theAction->Dereference();
  }
}

uint32_t Count(const std::deque<KDAction*>& inList, TSCriticalSection& inLock) {
  TSCriticalSectionGuard theGuard(inLock);
  return static_cast<uint32_t>(inList.size());
}
}  // namespace

KDMessageAction::~KDMessageAction() { SetMessage(nullptr); }

// Takes over the caller's reference to the new message without adding one; null just drops the
// held one.
void KDMessageAction::SetMessage(KDMessage* inMessage) {
  if (mMessage != nullptr) mMessage->Dereference();
  mMessage = inMessage;
}

void KDMessageAction::Perform() {
  KDMessage* theMessage = mMessage;
  // Cleared before sending, because the send uses up the reference; the destructor then has
  // nothing to release, and a second Perform sends nothing.
  mMessage = nullptr;
  if (theMessage != nullptr) KDSendToAllPlayers(theMessage);
}

KDCommunicationsLink& KDGetCommunicationsLink() {
  static KDCommunicationsLink sLink;
  return sLink;
}

// Uses up the caller's reference either way: the installed handler receives it, or it is released
// here when there is none.
void KDSendToAllPlayers(KDMessage* inMessage) {
  if (inMessage == nullptr) return;
  KDCommunicationsLink& theLink = KDGetCommunicationsLink();
  if (theLink.mSendToAll) {
    theLink.mSendToAll(inMessage);
  } else {
    inMessage->Dereference();
  }
}

void KDUserInterface::QueueAction(KDAction* inAction) {
  if (inAction == nullptr) return;
  // The queue's own reference; the caller keeps its own and still has to release it.
  inAction->Reference();
  Append(mActionQueue, mActionLock, inAction);
}

void KDUserInterface::PerformQueuedActions() {
  // An empty queue costs neither the UI lock nor the world write lock.
  if (Count(mActionQueue, mActionLock) == 0) return;
  KDUILockGuard theUI(gUIManager);
  KDWorldLockGuard theWrite(gWorld.GetLock(), true);
  KDAction* theLastUndoable = nullptr;
  {
    TSCriticalSectionGuard theGuard(mUndoLock);
    // Kept for comparison only, so no reference is taken. An action that already ended the undo
    // list before this pass is not added again.
    if (!mUndoList.empty()) theLastUndoable = mUndoList.back();
  }
  // Actions queued by a Perform run in this same pass.
  for (KDAction* theAction = TakeFront(mActionQueue, mActionLock); theAction != nullptr;
       theAction = TakeFront(mActionQueue, mActionLock)) {
    theAction->Perform();
    if (theAction->GetUndoable()) {
      // A newly performed undoable action makes the undone ones obsolete.
      ReleaseAll(mRedoList, mRedoLock);
      if (theAction != theLastUndoable) {
        theAction->Reference();  // the list's own reference
        Append(mUndoList, mUndoLock, theAction);
        // With 100 kept, the append makes 101 and the oldest is released.
        if (Count(mUndoList, mUndoLock) > kkduiUndoDepth) {
          if (KDAction* theOldest = TakeFront(mUndoList, mUndoLock)) theOldest->Dereference();
        }
      }
    }
    // Drops the queue's reference; an undoable action lives on through the undo list's.
    theAction->Dereference();
  }
}

int32_t KDUserInterface::Undo() {
  KDAction* theAction = TakeBack(mUndoList, mUndoLock);
  if (theAction == nullptr) return kkduiNothingToUndo;
  theAction->Undo();
  // The reference moves along with the action, so no count changes.
  Append(mRedoList, mRedoLock, theAction);
  return 0;
}

int32_t KDUserInterface::Redo() {
  KDAction* theAction = TakeBack(mRedoList, mRedoLock);
  if (theAction == nullptr) return kkduiNothingToUndo;
  theAction->Perform();
  // No trimming is needed: with 98 undoable and 2 redoable, redoing both gives 100, and new
  // undoable actions empty the redo list first.
  Append(mUndoList, mUndoLock, theAction);
  return 0;
}

uint32_t KDUserInterface::GetActionCount() const { return Count(mActionQueue, mActionLock); }
uint32_t KDUserInterface::GetUndoCount() const { return Count(mUndoList, mUndoLock); }
uint32_t KDUserInterface::GetRedoCount() const { return Count(mRedoList, mRedoLock); }

// Queued actions are dropped without being performed, and undoable ones stay in effect.
void KDUserInterface::ClearActions() {
  ReleaseAll(mActionQueue, mActionLock);
  ReleaseAll(mUndoList, mUndoLock);
  ReleaseAll(mRedoList, mRedoLock);
}
