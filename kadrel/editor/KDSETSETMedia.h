// The media effects' editors (category 4): the category editor, its nine
// type editors (sound file, scenario text, dialog, message, question, play
// and stop music, groove level, mood) and the question form (form 36), where
// the four answers of a question are typed and tied to effects. Every type
// but the sound and the text shows a recipient combo. Interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kadrel/editor/KDSETSEffectType.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/ui/KDAction.h"

/// The question form and the places of its controls (by id).
inline constexpr uint32_t kSETSQuestionForm = 36, kSETSQFClose = 1, kSETSQFFirstText = 10, kSETSQFFirstEffect = 20;
inline constexpr int32_t kSETSQFRows = 4;

class KDSETSETMedia : public KDSETSETCategory {
 public:
  explicit KDSETSETMedia(KDSETriggerScreen* inScreen);
  int32_t& Action(KDSMEffect& ioEffect) const override;
  /// The new action is stored at once, with the category.
  void ChangeAction(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;

 protected:
  std::string NameBody(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
};

/// The recipient row every type but the sound and the text shows.
struct KDSETSETMediaRecipients {
  static void LayOut(KDSETSEControlSet& ioControls);
  static void Fill(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls);
  static void Read(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls);
  static void Hide(KDSETSEControlSet& ioControls);
};

/// Action 0: a sound file from the editor form's sound combo.
class KDSETSETMediaPlayGraphic : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
  /// The sound combo's file: empty for line 0 or no line.
  static std::string ChosenSound(KDSETSEControlSet& ioControls);
};

/// Action 1: clear a scenario text or add a line to it.
class KDSETSETMediaChangeText : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
};

/// Action 2: a dialog line with a sound, a speaking object and either a
/// camera scroll or a player-view effect to run (the latter not saved).
class KDSETSETMediaSendDialog : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
  /// The camera slider's value text: 0 and 1 have words, v >= 2 shows v - 1.
  static std::string CameraText(uint32_t inPosition);
  /// Camera radio ([0], inCamera) or view radio: the rows each shows.
  static void ShowCameraRows(KDSETSEControlSet& ioControls, bool inCamera);
};

class KDSETSETMediaSendMessage : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
};

/// Action 4: a question with up to four answers, edited in form 36.
class KDSETSETMediaQuestion : public KDSETSEffectType {
 public:
  explicit KDSETSETMediaQuestion(KDSETriggerScreen* inScreen) : mScreen(inScreen) {}
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;

  KDSETriggerScreen* GetScreen() const { return mScreen; }

  /// The working copy of the answers, written to the effect on commit.
  std::vector<KDSMEQuestionAnswer> mAnswers;

 private:
  KDSETriggerScreen* mScreen;  ///< not owned
};

class KDSETSETMediaPlayMusic : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
};

class KDSETSETMediaStopMusic : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
};

/// Actions 7 and 8: one number (groove level or mood), told by its label.
class KDSETSETMediaMusicValue : public KDSETSEffectType {
 public:
  explicit KDSETSETMediaMusicValue(uint32_t inLabel) : mLabel(inLabel) {}
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;

 private:
  uint32_t mLabel;
};

class KDSETSETMediaMusicGrooveLevel : public KDSETSETMediaMusicValue {
 public:
  KDSETSETMediaMusicGrooveLevel() : KDSETSETMediaMusicValue(31309) {}
};

class KDSETSETMediaMusicMood : public KDSETSETMediaMusicValue {
 public:
  KDSETSETMediaMusicMood() : KDSETSETMediaMusicValue(31310) {}
};

/// The text radios' click: the clear radio hides the text box, the other shows it.
class KDSEEClearAddLine : public UIEvent {
 public:
  KDSEEClearAddLine(KDSETSEControlSet* inControls, bool inClearRadio) : mControls(inControls), mClearRadio(inClearRadio) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSEControlSet* mControls;  ///< not owned
  bool mClearRadio;
};

/// The dialog's camera (1) and view (0) radios.
class KDSETSETMSDCameraViewChange : public UIEvent {
 public:
  KDSETSETMSDCameraViewChange(KDSETSEControlSet* inControls, int32_t inCamera) : mControls(inControls), mCamera(inCamera) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSEControlSet* mControls;  ///< not owned
  int32_t mCamera;
};

/// The dialog's camera slider: rewrites its value label.
class KDSETSETMSDCameraScrollChange : public UIEvent {
 public:
  explicit KDSETSETMSDCameraScrollChange(KDSETSEControlSet* inControls) : mControls(inControls) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSEControlSet* mControls;  ///< not owned
};

/// The question's button: opens form 36 on the editor's answers.
class KDSEEDisplayQuestions : public UIEvent {
 public:
  explicit KDSEEDisplayQuestions(KDSETSETMediaQuestion* inEditor) : mEditor(inEditor) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSETMediaQuestion* mEditor;  ///< not owned
};

/// Form 36 opens: each row shows an answer, its combo the effects.
class KDSEEOpenQuestionForm : public UIEvent {
 public:
  explicit KDSEEOpenQuestionForm(KDSETSETMediaQuestion* inEditor) : mEditor(inEditor) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSETMediaQuestion* mEditor;  ///< not owned
};

/// Form 36's close button: the four rows become the editor's answers.
class KDSEECloseQuestionForm : public UIEvent {
 public:
  explicit KDSEECloseQuestionForm(KDSETSETMediaQuestion* inEditor) : mEditor(inEditor) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSETMediaQuestion* mEditor;  ///< not owned
};

/// The question form closed: its answers become the editor's and the shown
/// question's. The editor form fills its tab again when the form over it
/// closes, so answers kept in the editor alone would be lost then. Queued to
/// the interface thread (world write lock); not on the undo list.
class KDAStoreQuestionAnswers : public KDAction {
 public:
  KDAStoreQuestionAnswers(KDSETSETMediaQuestion* inEditor, std::vector<KDSMEQuestionAnswer> inAnswers)
      : KDAction(false), mEditor(inEditor), mAnswers(std::move(inAnswers)) {}
  void Perform() override;
  void Undo() override {}

 private:
  KDSETSETMediaQuestion* mEditor;  ///< not owned; lives with the effect editor
  std::vector<KDSMEQuestionAnswer> mAnswers;
};
