// The message dialog: every message, question and short text prompt the
// game shows. The manager's creators make and fill one and push it through
// the interface thread; a button press pops it; at closing it hands the
// pressed button's function to the interface thread, which runs it once
// the dialog is off the stack and then deletes the dialog. Interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"

class KDUIManager;

/// A dialog button: a completion function with its data and a pressed
/// byte; on release it marks itself pressed and asks the interface thread
/// to pop the top form.
class KDUIFEBOK : public UIButton {
 public:
  using Completion = void (*)(void* inData);
  KDUIFEBOK(UIForm* inForm, uint32_t inID);
  void SetCompletion(Completion inFunction, void* inData) {
    mFunction = inFunction;
    mData = inData;
  }
  Completion GetFunction() const { return mFunction; }
  void* GetData() const { return mData; }
  bool GetWasPressed() const { return mWasPressed != 0; }
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  /// What a release does after marking the button pressed.
  virtual void Released();

 private:
  Completion mFunction = nullptr;
  void* mData = nullptr;
  uint8_t mWasPressed = 0;
};

/// The cancel-kind button: returns to its form (the top form is popped
/// when it has none).
class KDUIFEBCancel : public KDUIFEBOK {
 public:
  using KDUIFEBOK::KDUIFEBOK;
  void SetReturnForm(UIForm* inForm) { mReturnTo = inForm; }
  void Released() override;

 private:
  UIForm* mReturnTo = nullptr;
};

/// Dialog kinds.
enum KDDialogKind : int32_t {
  kkdDialogMessage = 0,
  kkdDialogQuestion = 1,
  kkdDialogThreeButtons = 2,
  kkdDialogPrompt = 3,
  kkdDialogCancel = 4,
};

class KDUIFError : public UIForm {
 public:
  KDUIFError(KDUIManager* inManager, uint32_t inEditMode);

  void FillMessage(const std::string& inText, uint32_t inAlignment, void* inData, KDUIFEBOK::Completion inFunction,
                   bool inShowButton, const std::string& inCaption);
  void FillQuestion(const std::string& inText, uint32_t inAlignment, void* inData, KDUIFEBOK::Completion inFirst,
                    KDUIFEBOK::Completion inSecond, const std::string& inFirstCaption,
                    const std::string& inSecondCaption, const std::string* inThirdCaption);
  void FillPrompt(const std::string& inText, uint32_t inAlignment, KDUIFEBOK::Completion inFunction, bool inEditFlag);
  void FillCancel(const std::string& inText, uint32_t inAlignment, void* inData, KDUIFEBOK::Completion inFunction,
                  UIForm* inReturnTo);

  void Open() override;
  void Close() override;

  int32_t GetDialogKind() const { return mDialogKind; }
  const std::string& GetMessage() const { return mMessage; }
  KDUIFEBOK& GetOK() { return *mOk; }
  KDUIFEBCancel& GetNo() { return *mNo; }
  KDUIFEBCancel& GetCancel() { return *mCancel; }
  UITextLabel& GetLabel() { return *mError; }
  UIEditBox& GetEditBox() { return *mEditBox; }

 private:
  /// Shows or hides the four controls at once.
  void ShowControls(bool inOk, bool inNo, bool inCancel, bool inEdit);
  void SetCaption(UIButton& ioButton, const std::string& inCaption);
  void SetMessage(const std::string& inText);
  /// Pushes the dialog through the interface thread.
  void PostPush();
  UIRectangle Fraction(float inLeft, float inRight, float inTop, float inBottom) const;
  void ShrinkLabel(uint32_t inBorder);

  std::string mMessage, mFirstCaption, mSecondCaption;
  std::string mPromptText;  ///< the edit box's text at closing, handed to a prompt's function
  // The form owns its controls; these point at them.
  KDUIFEBOK* mOk = nullptr;
  KDUIFEBCancel* mNo = nullptr;
  KDUIFEBCancel* mCancel = nullptr;
  UITextLabel* mError = nullptr;
  UIEditBox* mEditBox = nullptr;
  int32_t mDialogKind = kkdDialogMessage;
};
