// One line of scripted speech: its text, sound and speaker, and what the
// camera does when it shows. Kept by value in the scenario manager's queue
// and shown on the game screen one after the other (simulation thread).
#pragma once

#include <cstdint>
#include <utility>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

class FSBasicFile;

class KDSMDialogMessage {
 public:
  /// Camera values: none, follow the speaker; from kRunEffect on, the
  /// effect numbered value - kRunEffect runs instead.
  static constexpr int32_t kNoCamera = -1;
  static constexpr int32_t kFollowSpeaker = 0;
  static constexpr int32_t kRunEffect = 1000;

  KDSMDialogMessage() = default;
  KDSMDialogMessage(UWideString inText, uint8_t inCinematic) : mText(std::move(inText)), mCinematic(inCinematic) {}
  virtual ~KDSMDialogMessage() = default;
  KDSMDialogMessage(const KDSMDialogMessage&) = default;
  KDSMDialogMessage& operator=(const KDSMDialogMessage&) = default;

  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;

  // Saved
  UWideString mText;   ///< already expanded for text codes
  UWideString mSound;  ///< sound file path; empty: none
  int32_t mCameraValue = kNoCamera;  ///< 1..999: move to the speaker, this being the move's duration
  int32_t mSpeakerClass = 0;         ///< unit class whose name shows when the speaker is gone
  int32_t mDuration = 0;             ///< ms the line stays without a sound
  int32_t mSpeakerUnit = 0;          ///< unit id; 0 none
  uint8_t mCinematic = 0;            ///< the line belongs to a cinematic
};
