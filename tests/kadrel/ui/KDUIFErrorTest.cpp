// The message dialog: layouts by kind, its buttons, closing and the
// completion function run by the interface thread.
#include <string>
#include <vector>

#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"

namespace {
/// What the completion functions saw.
struct Calls {
  std::vector<std::string> mSeen;
  UIForm* mDialog = nullptr;
  // Starts as true so that the closing test passes only if First really ran and found the dialog
  // gone; a function that was not called would leave true behind.
  bool mDialogOnStack = true;
};
Calls sCalls;

void First(void* inData) {
  sCalls.mSeen.push_back("first");
  sCalls.mDialogOnStack = gUIManager->IsFormOnStack(sCalls.mDialog);
  (void)inData;
}
void Second(void*) { sCalls.mSeen.push_back("second"); }
// inText points to a std::string, which is copied here while the call lasts, so the check does not
// depend on the dialog's own text living on.
void Prompted(void* inText) { sCalls.mSeen.push_back(*static_cast<std::string*>(inText)); }

class KDUIFErrorTest : public KDUIManagerFixture {
 public:
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    // The record is static and shared by the tests, so it is emptied before each one.
    sCalls = Calls{};
    // Form 90 lies under the dialog, so the tests can tell that closing the dialog brings back the
    // form below it.
    gUIManager->Push(Form(90), true);
  }
  /// Lets the interface thread push the dialog.
  KDUIFError* Shown(KDUIFError* inDialog) {
    // Noted before Settle, because the dialog is pushed during Settle and the completion function
    // later looks this pointer up on the stack.
    sCalls.mDialog = inDialog;
    Settle();
    EXPECT_EQ(gUIManager->GetCurrentForm(), inDialog);
    return inDialog;
  }
};

struct LayoutCase {
  const char* mName;
  int32_t mKind;
  /// Expected rectangles at 1024 x 768 (left, top, width, height); a zero
  /// width: the control is hidden.
  UIRectangle mOk, mNo, mCancel, mLabel, mEdit;
};

class KDUIFErrorLayout : public KDUIFErrorTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(KDUIFErrorLayout, PlacesEachKindsControls) {
  const LayoutCase& theCase = GetParam();
  KDUIManager& theManager = Manager();
  // Seven lines are enough to keep the label at its full height of 153. A short text shrinks the
  // label, as a later test shows, and would not match the table.
  const std::string theLong = "one\ntwo\nthree\nfour\nfive\nsix\nseven";
  KDUIFError* theDialog = nullptr;
  switch (theCase.mKind) {
    case kkdDialogMessage: theDialog = theManager.CreateMessageBox(theLong, 2, nullptr, nullptr, true, "OK"); break;
    case kkdDialogQuestion: theDialog = theManager.CreateQuestionBox(theLong, 2, nullptr, First, Second, "A", "B"); break;
    case kkdDialogThreeButtons:
      theDialog = theManager.CreateThreeButtonBox(theLong, 2, nullptr, First, Second, "A", "B", "C");
      break;
    case kkdDialogPrompt: theDialog = theManager.CreatePromptBox(theLong, 2, Prompted, 40, false); break;
    default: theDialog = theManager.CreateCancelBox(theLong, 2, nullptr, First, nullptr); break;
  }
  Shown(theDialog);
  EXPECT_EQ(theDialog->GetDialogKind(), theCase.mKind);
  const auto Check = [](UIControl& inControl, const UIRectangle& inExpected, const char* inWhat) {
    EXPECT_EQ(inControl.IsShown(), inExpected.mWidth != 0.0f) << inWhat;
    if (inExpected.mWidth != 0.0f) {
      const UIRectangle& theActual = inControl.GetRectangle();
      EXPECT_EQ(theActual, inExpected) << inWhat << ": " << theActual.mLeft << " " << theActual.mTop << " "
                                       << theActual.mWidth << " " << theActual.mHeight;
    }
  };
  Check(theDialog->GetOK(), theCase.mOk, "first button");
  Check(theDialog->GetNo(), theCase.mNo, "second button");
  Check(theDialog->GetCancel(), theCase.mCancel, "third button");
  Check(theDialog->GetLabel(), theCase.mLabel, "label");
  Check(theDialog->GetEditBox(), theCase.mEdit, "edit box");
  gUIManager->Pop(true);
  Settle();
}

constexpr UIRectangle kNone{};
// The controls share the span from 314 to 710. Two buttons of 195 with a gap of 6 make 396, so the
// second starts at 515; three of 128 with two gaps of 6 make 396 as well, starting at 314, 448 and
// 582. In the prompt the edit box takes 282 to 320, and after 13 pixels the label runs from 333 to
// 435, the same bottom as kLabel.
constexpr UIRectangle kWideButton{314, 448, 396, 38}, kLabel{314, 282, 396, 153};
INSTANTIATE_TEST_SUITE_P(
    Kinds, KDUIFErrorLayout,
    ::testing::Values(
        LayoutCase{"Message", kkdDialogMessage, kWideButton, kNone, kNone, kLabel, kNone},
        LayoutCase{"Question", kkdDialogQuestion, {314, 448, 195, 38}, {515, 448, 195, 38}, kNone, kLabel, kNone},
        LayoutCase{"ThreeButtons", kkdDialogThreeButtons, {314, 448, 128, 38}, {448, 448, 128, 38},
                   {582, 448, 128, 38}, kLabel, kNone},
        LayoutCase{"Prompt", kkdDialogPrompt, kWideButton, kNone, kNone, {314, 333, 396, 102}, {314, 282, 396, 38}},
        LayoutCase{"Cancel", kkdDialogCancel, kNone, kNone, kWideButton, kLabel, kNone}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUIFErrorTest, AShortMessageShrinksItsLabelAroundTheSameCentre) {
  KDUIFError* theDialog = Shown(Manager().CreateMessageBox("short", 2, nullptr, nullptr, true, nullptr));
  const UIRectangle& theLabel = theDialog->GetLabel().GetRectangle();
  EXPECT_LT(theLabel.mHeight, 153.0f);
  // The full label's centre is 282 + 76.5 = 358.5. The one pixel of tolerance leaves room for
  // rounding the shrunken rectangle.
  EXPECT_NEAR(theLabel.mTop + theLabel.mHeight / 2.0f, 282.0f + 153.0f / 2.0f, 1.0f);
  gUIManager->Pop(true);
  Settle();
}

TEST_F(KDUIFErrorTest, AMessageWithoutItsButtonStaysUntilPopped) {
  // First is handed over although no button can be pressed. A pop from outside must not run it,
  // which the empty record at the end proves.
  KDUIFError* theDialog = Shown(Manager().CreateMessageBox("wait", 2, nullptr, First, false, nullptr));
  EXPECT_FALSE(theDialog->GetOK().IsShown());
  Settle();
  EXPECT_EQ(gUIManager->GetCurrentForm(), theDialog);
  gUIManager->Pop(true);
  Settle();
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(90));
  EXPECT_TRUE(sCalls.mSeen.empty());
}

TEST_F(KDUIFErrorTest, APromptPassesItsTextAtClosing) {
  KDUIFError* theDialog = Shown(Manager().CreatePromptBox("Name?", 2, Prompted, 40, false));
  EXPECT_EQ(theDialog->GetFocus(), &theDialog->GetEditBox());
  // The characters go to the dialog itself and reach the edit box through the focus, so this
  // depends on the edit box having the focus from the start.
  for (char theCharacter : std::string("later")) theDialog->CharacterTyped(static_cast<uint32_t>(theCharacter));
  Click(theDialog->GetOK());
  Settle();
  EXPECT_EQ(sCalls.mSeen, std::vector<std::string>{"later"});
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(90));
}

struct CloseCase {
  const char* mName;
  int32_t mButton;  ///< 1, 2, 3 pressed; 0 none (the engine pops it)
  std::vector<std::string> mSeen;
};

class KDUIFErrorClosing : public KDUIFErrorTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(KDUIFErrorClosing, RunsThePressedButtonsFunctionOnceAfterThePop) {
  KDUIFError* theDialog =
      Shown(Manager().CreateThreeButtonBox("Which?", 2, nullptr, First, Second, nullptr, nullptr, nullptr));
  switch (GetParam().mButton) {
    case 1: Click(theDialog->GetOK()); break;
    case 2: Click(theDialog->GetNo()); break;
    case 3: Click(theDialog->GetCancel()); break;
    default: gUIManager->Pop(true); break;
  }
  // The first Settle lets the closing finish and the function run. The second gives a repeated
  // call the chance to show up, since the record is compared whole.
  Settle();
  Settle();
  EXPECT_EQ(sCalls.mSeen, GetParam().mSeen);
  // Only First notes whether the dialog was still on the stack, so only the first button can check
  // that the pop came before the call.
  if (GetParam().mButton == 1) EXPECT_FALSE(sCalls.mDialogOnStack);
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(90));
}

INSTANTIATE_TEST_SUITE_P(Buttons, KDUIFErrorClosing,
                         ::testing::Values(CloseCase{"First", 1, {"first"}}, CloseCase{"Second", 2, {"second"}},
                                           CloseCase{"Third", 3, {}}, CloseCase{"NoPress", 0, {}}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });
}  // namespace
