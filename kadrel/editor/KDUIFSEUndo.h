// The editor form's undo and redo buttons and their actions. The action
// runner keeps only undoable actions on its lists; every editor action is
// made not undoable, so in the editor both lists stay empty and the buttons
// change nothing (the interface answers 7). Interface thread.
#pragma once

#include "engine/ui/UIControl.h"
#include "kadrel/ui/KDAction.h"

class KDAUndo : public KDAction {
 public:
  KDAUndo() : KDAction(false) {}
  void Perform() override;
  void Undo() override {}
  /// What the interface answered last (0, or 7 with an empty list).
  int32_t GetResult() const { return mResult; }

 private:
  int32_t mResult = 0;
};

class KDARedo : public KDAction {
 public:
  KDARedo() : KDAction(false) {}
  void Perform() override;
  void Undo() override {}
  int32_t GetResult() const { return mResult; }

 private:
  int32_t mResult = 0;
};

/// A button that queues its action when released (the undo and the redo button).
class KDUIFSEUndo : public UIButton {
 public:
  /// Holds inAction's reference.
  KDUIFSEUndo(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, KDAction* inAction)
      : UIButton(inForm, inRecord, inRectangle), mAction(inAction) {}
  ~KDUIFSEUndo() override;
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  KDAction* GetAction() const { return mAction; }

 private:
  KDAction* mAction;
};

class KDUIFSERedo : public KDUIFSEUndo {
 public:
  using KDUIFSEUndo::KDUIFSEUndo;
};
