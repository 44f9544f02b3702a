// The message dialog and its buttons.
#include "kadrel/ui/KDUIFError.h"

#include <algorithm>
#include <cmath>

#include "engine/es/ESVerify.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
/// The focused text colour of the dialog's buttons.
constexpr UIColour kFocusColour{0.61f, 0.46f, 0.0f, 1.0f};
constexpr UIColour kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr uint32_t kLabelFont = 28, kButtonFont = 4;
/// The dialog's own background and its controls' backgrounds.
constexpr uint32_t kDialogBackground = 195, kControlBackground = 13;
/// The label font's height on a 1200-pixel-high screen.
constexpr float kLabelFontHeight = 24.0f;

// Rounds halves upwards: 2.5 becomes 3 and -2.5 becomes -2.
float Round(float inValue) { return std::floor(inValue + 0.5f); }

// Sets the id and type and leaves the record's other fields at their defaults.
UIControlRecord ControlRecord(uint32_t inID, uint32_t inType) {
  UIControlRecord theRecord;
  theRecord.mID = inID;
  theRecord.mType = inType;
  return theRecord;
}

/// One row of the layout table, in screen fractions.
struct Span {
  float mLeft, mRight;
};
// The button and label rows. On a 1200-pixel-high window the buttons run from 700 to 760 and the
// label from 440 to 680.
constexpr float kButtonTop = 0.5833333f, kButtonBottom = 0.6333333f;
constexpr float kLabelTop = 0.36666667f, kLabelBottom = 0.56666666f;
constexpr Span kWide{0.30625f, 0.69375f};
}  // namespace

// The rectangle starts empty; KDUIFError::Open places the buttons that the dialog kind uses.
KDUIFEBOK::KDUIFEBOK(UIForm* inForm, uint32_t inID)
    : UIButton(inForm, ControlRecord(inID, kuictButton), UIRectangle{}) {}

// A click counts when the button was down before the release, the release is of button 0, and it
// happens inside. It is recorded in mWasPressed and then Released asks for the form to be popped;
// the completion function is not called here but chosen later in KDUIFError::Close.
bool KDUIFEBOK::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  // Read before the base class handles the release, so that the test below sees the state from
  // before it.
  const bool theWasDown = GetPressed();
  const bool theUsed = UIButton::MouseUp(inPoint, inButton, inInside);
  if (theWasDown && inButton == 0 && inInside) {
    mWasPressed = 1;
    Released();
  }
  return theUsed;
}

void KDUIFEBOK::Released() {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPopForm(nullptr, true);
}

// Passes mReturnTo with the pop request, where the OK button passes null. FillCancel sets that
// form; the dialog's No and Cancel buttons are both of this class.
void KDUIFEBCancel::Released() {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPopForm(mReturnTo, true);
}

// Builds every control once, whatever the dialog is later used for. A Fill method then sets texts,
// functions and visible buttons and posts the push, Open lays the controls out, and Close passes
// on the pressed button's function.
KDUIFError::KDUIFError(KDUIManager* inManager, uint32_t inEditMode) : UIForm(inManager, UIFormRecord{}) {
  const UIFontRecord* theFont = inManager->GetFontEntry(kLabelFont);
  // Scales the label font with the window: 24 pixels at a height of 1200, 12 at 600. The lower
  // limit of 1 keeps a tiny window from asking for a zero height.
  const uint32_t theHeight = std::max<uint32_t>(
      1, static_cast<uint32_t>(Round(kLabelFontHeight * static_cast<float>(inManager->GetWindowHeight()) / 1200.0f)));
  mError = new UITextLabel(this, ControlRecord(5, kuictTextLabel), UIRectangle{});
  ESVerify(this->mError);
  mError->SetFont(theFont != nullptr ? theFont->mFace : UIFontRecord{}.mFace, theHeight);
  mError->SetColours(kWhite, UIColour{1.0f, 1.0f, 1.0f, 0.3f});
  mOk = new KDUIFEBOK(this, 1);
  ESVerify(this->mOk);
  mNo = new KDUIFEBCancel(this, 2);
  ESVerify(this->mNo);
  mCancel = new KDUIFEBCancel(this, 3);
  ESVerify(this->mCancel);
  UIControlRecord theEdit = ControlRecord(4, kuictEditBox);
  // Despite its name, inEditMode is used as the longest text the edit box takes.
  theEdit.mMaxLength = inEditMode;
  mEditBox = new UIEditBox(this, theEdit, UIRectangle{});
  ESVerify(this->mEditBox);
  mEditBox->SetColours(kWhite, UIColour{0.0f, 0.0f, 0.0f, 1.0f});
  for (UIControl* theControl : {static_cast<UIControl*>(mError), static_cast<UIControl*>(mOk),
                                static_cast<UIControl*>(mNo), static_cast<UIControl*>(mCancel),
                                static_cast<UIControl*>(mEditBox)}) {
    AddControl(theControl, 0);
  }
  for (KDUIFEBOK* theButton : {mOk, static_cast<KDUIFEBOK*>(mNo), static_cast<KDUIFEBOK*>(mCancel)}) {
    // Sets the text colour and hands each button its own back colour again, so that stays
    // unchanged.
    theButton->SetColours(kWhite, theButton->GetBackColour());
  }
  mDialogKind = kkdDialogMessage;
  UIBackgroundRecord theBackground;
  // Without a table entry the background keeps the record's default values.
  if (const UIBackgroundRecord* theTable = inManager->GetBackgroundTable(kDialogBackground)) theBackground = *theTable;
  AddBackground(new UIBackground(theBackground, Fraction(0.28125f, 0.71875f, 0.33333334f, 0.6666667f)));
}

UIRectangle KDUIFError::Fraction(float inLeft, float inRight, float inTop, float inBottom) const {
  const float theWidth = static_cast<float>(GetManager()->GetWindowWidth());
  const float theHeight = static_cast<float>(GetManager()->GetWindowHeight());
  const float theLeft = Round(inLeft * theWidth), theTop = Round(inTop * theHeight);
  return UIRectangle{theLeft, theTop, Round(inRight * theWidth) - theLeft, Round(inBottom * theHeight) - theTop};
}

void KDUIFError::ShowControls(bool inOk, bool inNo, bool inCancel, bool inEdit) {
  mOk->SetDisplayMode(inOk ? 1 : 0);
  mNo->SetDisplayMode(inNo ? 1 : 0);
  mCancel->SetDisplayMode(inCancel ? 1 : 0);
  mEditBox->SetDisplayMode(inEdit ? 1 : 0);
}

void KDUIFError::SetCaption(UIButton& ioButton, const std::string& inCaption) { ioButton.SetText(inCaption); }

void KDUIFError::SetMessage(const std::string& inText) {
  // Kept beside the label's own text because ShrinkLabel counts its line breaks.
  mMessage = inText;
  mError->SetText(inText);
}

// The push is posted to the interface thread, so each Fill method calls this last, when the dialog
// is complete. Without that thread nothing is shown.
void KDUIFError::PostPush() {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPushForm(this, true);
}

void KDUIFError::FillMessage(const std::string& inText, uint32_t, void* inData, KDUIFEBOK::Completion inFunction,
                             bool inShowButton, const std::string& inCaption) {
  mDialogKind = kkdDialogMessage;
  mFirstCaption = inCaption;
  SetCaption(*mOk, inCaption);
  mOk->SetCompletion(inFunction, inData);
  SetMessage(inText);
  // Without its button the dialog stays until the program pops it.
  ShowControls(inShowButton, false, false, false);
  PostPush();
}

void KDUIFError::FillQuestion(const std::string& inText, uint32_t, void* inData, KDUIFEBOK::Completion inFirst,
                              KDUIFEBOK::Completion inSecond, const std::string& inFirstCaption,
                              const std::string& inSecondCaption, const std::string* inThirdCaption) {
  // A null third caption means two buttons. The kind chosen here decides the layout in Open, and
  // the same test decides below whether the third button shows.
  mDialogKind = inThirdCaption != nullptr ? kkdDialogThreeButtons : kkdDialogQuestion;
  mFirstCaption = inFirstCaption;
  mSecondCaption = inSecondCaption;
  SetCaption(*mOk, inFirstCaption);
  SetCaption(*mNo, inSecondCaption);
  mOk->SetCompletion(inFirst, inData);
  mNo->SetCompletion(inSecond, inData);
  // The third button only closes.
  if (inThirdCaption != nullptr) SetCaption(*mCancel, *inThirdCaption);
  // Clears the function, so one set by an earlier fill cannot run from this question.
  mCancel->SetCompletion(nullptr, nullptr);
  SetMessage(inText);
  ShowControls(true, true, inThirdCaption != nullptr, false);
  PostPush();
}

void KDUIFError::FillPrompt(const std::string& inText, uint32_t, KDUIFEBOK::Completion inFunction, bool) {
  mDialogKind = kkdDialogPrompt;
  // The prompt brings no caption of its own, so the button takes string 30228.
  mFirstCaption = KDGetString(30228).ToUTF8();
  SetCaption(*mOk, mFirstCaption);
  // No data is given here, because Close hands the function the typed text instead.
  mOk->SetCompletion(inFunction, nullptr);
  SetMessage(inText);
  ShowControls(true, false, false, true);
  // Typing goes to the edit box; the engine's box takes no further flag.
  SetFocus(mEditBox);
  PostPush();
}

void KDUIFError::FillCancel(const std::string& inText, uint32_t, void* inData, KDUIFEBOK::Completion inFunction,
                            UIForm* inReturnTo) {
  mDialogKind = kkdDialogCancel;
  SetCaption(*mCancel, KDGetString(30225).ToUTF8());
  mCancel->SetCompletion(inFunction, inData);
  // The form the Cancel button passes along when it asks for the pop.
  mCancel->SetReturnForm(inReturnTo);
  SetMessage(inText);
  ShowControls(false, false, true, false);
  PostPush();
}

// Positions depend on the window size and the dialog kind, so they are computed at each opening,
// after the fill has set the kind.
void KDUIFError::Open() {
  UIForm::Open();
  UIManager* theManager = GetManager();
  // Ten pixels at a window height of 1200, rounded up otherwise: 768 gives 6.4 and so 7.
  const uint32_t theBorder =
      static_cast<uint32_t>(std::ceil(static_cast<float>(theManager->GetWindowHeight()) * 10.0f / 1200.0f));
  const auto Button = [&](UIButton& ioButton, float inLeft, float inRight) {
    ioButton.SetRectangle(Fraction(inLeft, inRight, kButtonTop, kButtonBottom));
    const UIFontRecord* theFont = theManager->GetFontEntry(kButtonFont);
    // The font fills the button less a border above and below: 60 pixels high with a border of 10
    // leaves 40. The limit of 1 below keeps a small button from giving a zero or negative height.
    const float theHeight = ioButton.GetRectangle().mHeight - 2.0f * static_cast<float>(theBorder);
    ioButton.SetFont(theFont != nullptr ? theFont->mFace : UIFontRecord{}.mFace,
                     static_cast<uint32_t>(std::max(1.0f, theHeight)));
  };
  mError->SetRectangle(Fraction(kWide.mLeft, kWide.mRight, kLabelTop, kLabelBottom));
  switch (mDialogKind) {
    case kkdDialogMessage:
      Button(*mOk, kWide.mLeft, kWide.mRight);
      // Needs the full label rectangle set above, since it shrinks from that.
      ShrinkLabel(theBorder);
      break;
    case kkdDialogQuestion:
      // On a window 1600 pixels wide the two buttons cover 490 to 795 and 805 to 1110, with a
      // 10-pixel gap.
      Button(*mOk, 0.30625f, 0.496875f);
      Button(*mNo, 0.503125f, 0.69375f);
      break;
    case kkdDialogThreeButtons:
      Button(*mOk, 0.30625f, 0.43125f);
      Button(*mNo, 0.4375f, 0.5625f);
      Button(*mCancel, 0.56875f, 0.69375f);
      break;
    case kkdDialogPrompt:
      Button(*mOk, kWide.mLeft, kWide.mRight);
      // Replaces the full label rectangle to make room for the edit box above it: at a height of
      // 1200 the box covers 440 to 500 and the label 520 to 680.
      mError->SetRectangle(Fraction(kWide.mLeft, kWide.mRight, 0.43333334f, kLabelBottom));
      mEditBox->SetRectangle(Fraction(kWide.mLeft, kWide.mRight, kLabelTop, 0.41666666f));
      // Each opening of a prompt starts with an empty box.
      mEditBox->SetText("");
      SetFocus(mEditBox);
      break;
    default: Button(*mCancel, kWide.mLeft, kWide.mRight); break;
  }
  // These colours replace the ones from the constructor; without the table entry those stay.
  if (const UIBackgroundRecord* theTable = theManager->GetBackgroundTable(kControlBackground)) {
    for (UIControl* theControl : {static_cast<UIControl*>(mNo), static_cast<UIControl*>(mError),
                                  static_cast<UIControl*>(mOk), static_cast<UIControl*>(mCancel),
                                  static_cast<UIControl*>(mEditBox)}) {
      theControl->SetColours(kWhite, theTable->mColour);
    }
  }
}

void KDUIFError::ShrinkLabel(uint32_t inBorder) {
  // The label fits its text when the text is short: the rectangle shrinks
  // to the text's lines plus the border, around the same centre.
  const UIRectangle theOld = mError->GetRectangle();
  const float theLineHeight = static_cast<float>(mError->GetPixelHeight()) + 4.0f;
  // Counts line breaks in the message, so a line wrapped by the label is not counted.
  const uint32_t theLines = 1 + static_cast<uint32_t>(std::count(mMessage.begin(), mMessage.end(), '\n'));
  const uint32_t theFit = static_cast<uint32_t>(theOld.mHeight / theLineHeight);
  // The first test must come first: with unsigned numbers, theFit - 2 would wrap for 0 or 1. A
  // text within two lines of filling the label keeps the full rectangle.
  if (theFit < 2 || theLines >= theFit - 2) return;
  // With a label 240 high around 560, a 24-pixel font and a border of 10, eight lines fit. Two
  // lines then need 2 x 28 + 10 = 66 pixels, so the label runs from 527 to 593.
  const float theHeight = static_cast<float>(theLines) * theLineHeight + static_cast<float>(inBorder);
  const float theCentre = theOld.mTop + theOld.mHeight / 2.0f;
  const float theTop = Round(theCentre - theHeight / 2.0f);
  mError->SetRectangle(UIRectangle{theOld.mLeft, theTop, theOld.mWidth, Round(theCentre + theHeight / 2.0f) - theTop});
}

void KDUIFError::Close() {
  KDUIFEBOK::Completion theFunction = nullptr;
  void* theData = nullptr;
  // The buttons are asked in a fixed order and the first one pressed supplies the function and
  // data. If the program popped the dialog and no button was pressed, both stay null.
  if (mOk->GetWasPressed()) {
    theFunction = mOk->GetFunction();
    theData = mOk->GetData();
    if (mDialogKind == kkdDialogPrompt) {
      // The text as it is now, not as it was when the prompt opened.
      mPromptText = mEditBox->GetText();
      // Points into this dialog, so the text lasts only as long as the dialog does; a completion
      // that needs it later must copy it.
      theData = &mPromptText;
    }
  } else if (mNo->GetWasPressed()) {
    theFunction = mNo->GetFunction();
    theData = mNo->GetData();
  } else if (mCancel->GetWasPressed()) {
    theFunction = mCancel->GetFunction();
    theData = mCancel->GetData();
  }
  // Destruction is posted and not done here, because this method still runs on the object and
  // calls the base class next. The function and its data travel with the same request.
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostDestroyClosedForm(this, theFunction, theData);
  UIForm::Close();
}
