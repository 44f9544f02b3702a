// A score: the text file "score.txt" in a music folder that tells the
// conductor which recorded segments to loop at which action level and mood,
// and which one ends the music. Scores come with the data and are outside
// input: the text is bounded, every number is range-checked and a segment's
// file must lie inside the score's own folder.
//
//   # comment lines start with '#'
//   score = 1                 # the format's version, first
//   [loop]                    # a segment played over and over
//   File = "calm.ogg"         # Ogg Vorbis or ".wav", relative to the folder
//   Action = 0 40             # the action levels it serves (0 calm .. 100)
//   Mood = 2                  # the mood it serves; left out: every mood
//   [ending]                  # the segment "PlayEnding" lets play, at most one
//   File = "ending.ogg"
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"

struct SEScoreSegment {
  std::string mFile;            ///< relative to the score's folder
  uint32_t mActionLow = 0;      ///< 0..100
  uint32_t mActionHigh = 100;   ///< mActionLow..100
  int32_t mMood = -1;           ///< 0..255; -1: every mood
};

struct SEScore {
  /// Loops in file order; at least one in a score that reads.
  std::vector<SEScoreSegment> mLoops;
  /// No file: the score ends as soon as its ending is asked for.
  SEScoreSegment mEnding;

  /// The loop to play at inAction and inMood after the loop inAfter (-1:
  /// none yet): the loops that serve both come in turn; without one for the
  /// mood, those for the level; without one for the level, the loop whose
  /// levels lie nearest. -1 only for a score without loops.
  int32_t ChooseLoop(uint32_t inAction, uint32_t inMood, int32_t inAfter) const;
};

/// The name of the score in its folder.
inline constexpr const char* kSEScoreFileName = "score.txt";
/// Bounds of what a score may hold.
inline constexpr uint32_t kSEScoreMaxBytes = 64u * 1024u;
inline constexpr uint32_t kSEScoreMaxLoops = 64;
inline constexpr uint32_t kSEScoreVersion = 1;

/// keseOK and the score; keseCorruptData for text that is not a score, with
/// the line and what was wrong in outError (outScore is then left empty).
ESResult SEReadScore(const std::string& inText, SEScore& outScore, std::string& outError);
