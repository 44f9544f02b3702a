// The scenario-information screen's manager (form 19): the scenario about
// to start, its texts and the media found for it. The screens that choose a
// scenario fill it; the screen's pages read it; the start takes its file.
// Interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/fs/FSFile.h"
#include "engine/ui/UIFormManager.h"
#include "engine/u/UWideString.h"
#include "kadrel/scenario/KDPScenarioDescription.h"

class KDUISCIFormManager : public UIFormManager {
 public:
  KDUISCIFormManager() = default;
  ~KDUISCIFormManager() override { Reset(); }
  /// The manager of form 19, made on first use with nothing held and all
  /// flags 0 and kept by the form; it goes with the form. Without a form 19
  /// (no form database) one program-wide manager serves instead.
  static KDUISCIFormManager* Get();

  /// Lets go of the four files, clears the description and the key wait.
  void Reset();
  /// Keeps inFile as the scenario to start (null: none).
  void SetScenarioFile(std::unique_ptr<FSFileSpec> inFile) { mScenarioFile = std::move(inFile); }
  const FSFileSpec* GetScenarioFile() const { return mScenarioFile.get(); }

  /// Look-ups of the description's media in the data search path, each
  /// afresh: the picture (".jpg", else ".tga") in "Scenarios\", the movie
  /// (".bik") in "Movies\", the narration (".mp3") in "Sounds\". A name from
  /// the scenario that would leave its folder finds nothing.
  bool LookUpPicture();
  bool LookUpMovie();
  bool LookUpSound();
  const FSFileSpec* GetPictureFile() const { return mPictureFile.get(); }
  /// The picture found, named as a full-screen background reads it from the
  /// data path: under "Scenarios\" once, whatever the case of the name
  /// found (empty when none was found).
  std::string GetPictureDataName() const;
  const FSFileSpec* GetMovieFile() const { return mMovieFile.get(); }
  const FSFileSpec* GetSoundFile() const { return mSoundFile.get(); }

  /// Instructions, hints or history to read, or a picture, movie or sound found.
  bool HasSomethingToShow();
  /// The instructions (the briefing), which the loading screen shows too.
  UWideString GetLoadingText() const { return mDescription.mInstructions; }
  /// The game form's briefing buttons blink while a scenario text is new:
  /// the game form keeps the flag (its saves carry it), its first button
  /// blinks, its second shows only while blinking.
  void SetBriefingButtonsBlinking(bool inOn);
  bool GetBriefingButtonsBlinking() const { return mBriefingBlinking; }
  /// Whether the loading screen waits for a key or click once loaded.
  bool GetWaitForKey() const { return mWaitForKey; }
  void SetWaitForKey(bool inWait) { mWaitForKey = inWait; }

  KDPScenarioDescription mDescription;
  uint8_t mInGame = 0;        ///< opened inside a running scenario game
  uint8_t mChosenInGame = 0;  ///< chosen from the scenario list inside a running game
  uint8_t mCampaign = 0;      ///< a campaign's scenario
  uint8_t mScrollToEnd = 0;   ///< the next briefing shows the instructions' end
  int32_t mDifficulty = 0;    ///< a campaign scenario's difficulty, 0..2

 private:
  bool LookUp(const UWideString& inName, const char* const* inExtensions, const char* inFolder,
              std::unique_ptr<FSFileSpec>& outFile);

  std::unique_ptr<FSFileSpec> mPictureFile, mMovieFile, mScenarioFile, mSoundFile;
  bool mBriefingBlinking = false;
  bool mWaitForKey = false;  ///< presentation
};

