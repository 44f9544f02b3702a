// The auto battle generator (interface form 47, Ctrl+Shift+Alt+B): from
// chosen unit classes it replaces the scenario's script with a chain of
// triggers that, match after match, makes an army of each class of a pair
// for players 1 and 2, lets them fight, detects the end or a time-out and
// logs the result through the auto-battle log effect. Everything it makes
// is ordinary scenario content. Interface thread, inside the form update;
// it changes the scenario manager in place, as the trigger editors do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kadrel/ui/KDUIScreenEvents.h"

class KDScenarioManager;
class KDUnitClass;

/// The form's number in the interface database and its controls' places.
inline constexpr uint32_t kSEABGForm = 47;
enum KDSEABGPlace : uint32_t {
  kSEABGBudget = 4,
  kSEABGTimeLimit = 5,
  kSEABGVariance = 6,
  kSEABGIterations = 7,
  kSEABGCandidates = 8,
  kSEABGChosen = 9,
  kSEABGAdd = 10,
  kSEABGRemove = 11,
  kSEABGGenerate = 12,
  kSEABGCivilizations = 13,
  kSEABGByCivilization = 14,
  kSEABGByEpoch = 16,
  kSEABGEpochs = 17,
};

/// A chosen class as the generation sees it: its full name, its object
/// type and the summed cost of resources 2 to 6 for players 1 and 2 (0 when
/// the player has no technology entry for it).
struct KDSEABGClass {
  std::string mName;
  int32_t mObjectType = 0;
  uint32_t mCost[2] = {0, 0};
};

/// The generation's settings: budget per side, time limit (s), minimum
/// acceptable variance and the most iterations.
struct KDSEABGSettings {
  int32_t mBudget = 1000;
  int32_t mTimeLimit = 120;
  int32_t mVariance = 15;
  int32_t mIterations = 15;
};

class KDUISEOpenAutoBattleGeneratorPopUpForm : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUISEOpenAutoBattleGeneratorPopUpForm"; }
};

class KDUISEABGFormOpenEvent : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUISEABGFormOpenEvent"; }
};

class KDUISEABGFilter : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUISEABGFilter"; }
};

class KDUISEABGAddClass : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUISEABGAddClass"; }
};

class KDUISEABGRemoveClass : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUISEABGRemoveClass"; }
};

class KDUISEABGGenerateBattleTriggers : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUISEABGGenerateBattleTriggers"; }
  /// Replaces the script of ioManager with the matches of every pair of
  /// inClasses (i with j from i on) on a map made inWidth by inHeight tiles
  /// on a grid of inTilesPerSide.
  /// The built-in entries and the camera paths' effects stay. Nothing
  /// happens (false) without classes, or with a budget, time limit or
  /// iteration count below 1.
  static bool Generate(KDScenarioManager& ioManager, const KDSEABGSettings& inSettings,
                       const std::vector<KDSEABGClass>& inClasses, int32_t inWidth, int32_t inHeight,
                       int32_t inTilesPerSide);
  /// The chosen line's class: the first of object types 1 to 2048 with that
  /// full name, with its costs for players 1 and 2; false when none.
  static bool FindClass(const std::string& inName, KDSEABGClass& outClass);
};
