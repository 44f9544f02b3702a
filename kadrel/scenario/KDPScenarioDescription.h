// A scenario's description: its texts and objectives, the block that the
// scenario manager's section and saved-game headers carry alike.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

class FSBasicFile;

struct KDPScenarioObjective {
  UWideString mName;
  UWideString mHelp;
  uint8_t mState = 1;  ///< 1 for an objective added by resizing the list

  bool operator==(const KDPScenarioObjective&) const = default;
};

class KDPScenarioDescription {
 public:
  /// Texts, then the objective count and the objectives. No version branch.
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  /// Reads into a fresh description and takes it only when whole; an
  /// objective count beyond what the stream could hold is kkdsgDamaged.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  void Clear() { *this = KDPScenarioDescription(); }
  /// Whether a text-file tag names a part of the description: it holds one
  /// of the seven section names.
  static bool IsSectionTag(const UWideString& inTag);
  /// 0 for a section tag (one of the four plain names, or holding one of
  /// the three numbered or named ones), 3 otherwise.
  static int32_t ClassifySectionTag(const UWideString& inTag);

  /// Its entries of the scenario text file: the four texts, the name and
  /// the objectives; keseWriteFailed when a write failed.
  ESResult ExportText(FSBasicFile& outFile) const;
  /// Takes a section entry of the text file: 0 when inTag is a section tag
  /// (also when it names a missing objective), 3 when it is not.
  int32_t ImportSection(const UWideString& inTag, int32_t inVersion, const UWideString& inText);

  bool operator==(const KDPScenarioDescription&) const = default;

  std::vector<KDPScenarioObjective> mObjectives;
  UWideString mScenarioName;
  UWideString mAfterMath;
  UWideString mHints;
  UWideString mHistory;
  UWideString mMovie;
  UWideString mSound;
  UWideString mInstructions;
  UWideString mPicture;
};
