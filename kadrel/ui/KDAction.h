// A user-interface action: a small reference-counted command that any thread
// hands to the interface thread (KDUserInterface::QueueAction), performed
// once in the next pass under the UI manager's lock and the world write lock.
#pragma once

#include <cstdint>

#include "engine/u/UReferenceCounter.h"

class KDMessage;

class KDAction : public UReferenceCounter {
 public:
  explicit KDAction(bool inUndoable) : mUndoable(inUndoable) {}
  virtual void Perform() = 0;
  virtual void Undo() = 0;
  bool GetUndoable() const { return mUndoable; }

 private:
  uint8_t mUndoable;
};

/// An action that carries at most one prepared game message: performing it
/// hands the message to the communications object for all players, once.
class KDMessageAction : public KDAction {
 public:
  KDMessageAction() : KDAction(false) {}
  ~KDMessageAction() override;
  /// Holds inMessage (the action takes the caller's reference); a message
  /// still held is released first.
  void SetMessage(KDMessage* inMessage);
  KDMessage* GetMessage() const { return mMessage; }
  void Perform() override;
  void Undo() override {}

 private:
  KDMessage* mMessage = nullptr;
};
