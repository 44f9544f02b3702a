// The manager's message dialog creators.
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUIManager.h"

namespace {
/// The edit-box mode of dialogs without a prompt.
constexpr uint32_t kPlainEditMode = 256;
// String ids of the default captions, looked up only when a caller passes null for a caption.
constexpr uint32_t kOKString = 30228, kYesString = 30288, kNoString = 30289, kCancelString = 30225;

// Only null selects the default: an empty string is kept, giving an empty caption. The result is a
// copy, so the caller's pointer need not outlive the call.
std::string CaptionOr(const char* inCaption, uint32_t inDefault) {
  return inCaption != nullptr ? std::string(inCaption) : KDGetString(inDefault).ToUTF8();
}
}  // namespace

KDUIFError* KDUIManager::CreateMessageBox(const std::string& inText, uint32_t inAlignment, void* inData,
                                          Completion inFunction, bool inShowButton, const char* inCaption) {
  // The edit mode goes in at construction, before the dialog is filled, so each creator must pick
  // it first.
  auto* theDialog = new KDUIFError(this, kPlainEditMode);
  // The caption is resolved even when inShowButton is false.
  theDialog->FillMessage(inText, inAlignment, inData, inFunction, inShowButton, CaptionOr(inCaption, kOKString));
  return theDialog;
}

KDUIFError* KDUIManager::CreateQuestionBox(const std::string& inText, uint32_t inAlignment, void* inData,
                                           Completion inFirst, Completion inSecond, const char* inFirstCaption,
                                           const char* inSecondCaption) {
  auto* theDialog = new KDUIFError(this, kPlainEditMode);
  // The null at the end means there is no third caption; CreateThreeButtonBox shares this call and
  // passes a pointer there instead.
  theDialog->FillQuestion(inText, inAlignment, inData, inFirst, inSecond, CaptionOr(inFirstCaption, kYesString),
                          CaptionOr(inSecondCaption, kNoString), nullptr);
  return theDialog;
}

KDUIFError* KDUIManager::CreateThreeButtonBox(const std::string& inText, uint32_t inAlignment, void* inData,
                                              Completion inFirst, Completion inSecond, const char* inFirstCaption,
                                              const char* inSecondCaption, const char* inThirdCaption) {
  auto* theDialog = new KDUIFError(this, kPlainEditMode);
  // The third caption travels by pointer, so it needs a named string that lives until this
  // function returns.
  const std::string theThird = CaptionOr(inThirdCaption, kCancelString);
  // Only two completions are passed on, so the third button has no function of its own.
  theDialog->FillQuestion(inText, inAlignment, inData, inFirst, inSecond, CaptionOr(inFirstCaption, kYesString),
                          CaptionOr(inSecondCaption, kNoString), &theThird);
  return theDialog;
}

KDUIFError* KDUIManager::CreatePromptBox(const std::string& inText, uint32_t inAlignment, Completion inFunction,
                                         uint32_t inEditMode, bool inEditFlag) {
  auto* theDialog = new KDUIFError(this, inEditMode);
  // Unlike the other creators this one passes no data pointer, and its caller chooses the edit
  // mode.
  theDialog->FillPrompt(inText, inAlignment, inFunction, inEditFlag);
  return theDialog;
}

KDUIFError* KDUIManager::CreateCancelBox(const std::string& inText, uint32_t inAlignment, void* inData,
                                         Completion inFunction, UIForm* inReturnTo) {
  auto* theDialog = new KDUIFError(this, kPlainEditMode);
  theDialog->FillCancel(inText, inAlignment, inData, inFunction, inReturnTo);
  return theDialog;
}
