// The scenario-information manager's look-ups.
#include "kadrel/ui/KDUISCIFormManager.h"

#include "engine/ui/UIBlinkingButton.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "kadrel/core/KDFileNames.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/ui/KDUIEScenarioEvents.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIManager.h"

// Finds the picture, movie and sound that a scenario's description names and keeps each found file
// until the next look-up or Reset. Callers share this state through Get, which asks the form on
// every call: a form whose manager is missing or of another class is given a new one and owns it,
// so the pointer must not outlive the form. The three media look-ups pass their own extensions and
// folder to LookUp. GetPictureDataName has an answer only after LookUpPicture has found a file.
KDUISCIFormManager* KDUISCIFormManager::Get() {
  UIForm* const theForm = gUIManager != nullptr ? gUIManager->GetFormByID(kkdsiInformationForm) : nullptr;
  if (theForm == nullptr) {
    static KDUISCIFormManager sWithoutForm;
    return &sWithoutForm;
  }
  if (auto* const theManager = dynamic_cast<KDUISCIFormManager*>(theForm->GetFormManager())) return theManager;
  auto theManager = std::make_unique<KDUISCIFormManager>();
  KDUISCIFormManager* const theKept = theManager.get();
  theForm->SetFormManager(std::move(theManager));
  return theKept;
}

// The in-game and campaign flags, the difficulty and the blinking state keep their values here;
// whoever needs them changed must set them.
void KDUISCIFormManager::Reset() {
  mPictureFile.reset();
  mMovieFile.reset();
  mScenarioFile.reset();
  mSoundFile.reset();
  mDescription.Clear();
  mWaitForKey = false;
}

void KDUISCIFormManager::SetBriefingButtonsBlinking(bool inOn) {
  // Kept before the form is looked for, so GetBriefingButtonsBlinking answers even without a game
  // form.
  mBriefingBlinking = inOn;
  KDUIManager* const theManager = KDGetUIManager();
  auto* const theGame = theManager != nullptr ? dynamic_cast<KDUIFMainGame*>(theManager->GetMainGameForm()) : nullptr;
  if (theGame == nullptr) return;
  theGame->mScenarioInfoBlinking = inOn ? 1 : 0;
  auto* const theFirst = dynamic_cast<UIBlinkingButton*>(theGame->GetControlByID(kkdsiBriefingButton));
  if (theFirst == nullptr) return;
  theFirst->SetIsBlinking(inOn);
  if (auto* const theSecond = dynamic_cast<UIBlinkingButton*>(theGame->GetControlByID(kkdsiSecondBriefingButton))) {
    theSecond->SetDisplayMode(inOn ? 1 : 0);
    theSecond->SetIsBlinking(inOn);
  }
}

bool KDUISCIFormManager::LookUp(const UWideString& inName, const char* const* inExtensions, const char* inFolder,
                                std::unique_ptr<FSFileSpec>& outFile) {
  // Dropping the earlier find first means a failed look-up leaves null, not the previous
  // scenario's file.
  outFile.reset();
  // The name comes from the scenario file: one that would leave its folder
  // is not looked for, as a missing medium.
  if (inName.IsEmpty() || !KDIsContainedRelativeName(inName)) return false;
  // The list ends at its null pointer and the first file found wins: the picture "map1" is tried
  // as "map1.jpg", then as "map1.tga".
  for (const char* const* theExtension = inExtensions; *theExtension != nullptr; ++theExtension) {
    auto theSpec = std::make_unique<FSFileSpec>();
    if (KDFindFileInDataPath(inName + UWideString(*theExtension), UWideString(inFolder), *theSpec) == keseOK) {
      outFile = std::move(theSpec);
      return true;
    }
  }
  return false;
}

bool KDUISCIFormManager::LookUpPicture() {
  static const char* const kExtensions[] = {".jpg", ".tga", nullptr};
  return LookUp(mDescription.mPicture, kExtensions, "Scenarios\\", mPictureFile);
}

std::string KDUISCIFormManager::GetPictureDataName() const {
  if (mPictureFile == nullptr) return std::string();
  std::string theName = mPictureFile->GetFileName();
  // The lower-case copy serves only the test. "Intro.jpg" becomes "Scenarios\Intro.jpg", while
  // "SCENARIOS\Intro.jpg" keeps its spelling.
  if (UWideString(theName).ToLower().ToUTF8().find("scenarios\\") == std::string::npos) theName = "Scenarios\\" + theName;
  return theName;
}

bool KDUISCIFormManager::LookUpMovie() {
  static const char* const kExtensions[] = {".bik", nullptr};
  return LookUp(mDescription.mMovie, kExtensions, "Movies\\", mMovieFile);
}

bool KDUISCIFormManager::LookUpSound() {
  static const char* const kExtensions[] = {".mp3", nullptr};
  return LookUp(mDescription.mSound, kExtensions, "Sounds\\", mSoundFile);
}

bool KDUISCIFormManager::HasSomethingToShow() {
  // Any one text is answer enough; no look-up runs then, and the media files stay as they were.
  if (!mDescription.mInstructions.IsEmpty() || !mDescription.mHints.IsEmpty() || !mDescription.mHistory.IsEmpty()) {
    return true;
  }
  // Each look-up runs, so that every found file is held afterwards.
  const bool thePicture = LookUpPicture();
  const bool theMovie = LookUpMovie();
  const bool theSound = LookUpSound();
  return thePicture || theMovie || theSound;
}

