// The civilization choice at an epoch, form 75: the game screen's command
// sets KDUIECSEOpen as the form's open event and pushes it; the open event
// shows the civilizations the local player may change into (two on the
// two-choice layout, otherwise up to three) and binds the events that close
// it. Interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kadrel/ui/KDUIScreenEvents.h"

inline constexpr uint32_t kkduiCivTransitionForm = 75;

/// The epoch index of an epoch value: the value itself for 0..13, else a
/// technology id's epoch (value / 1000 - 1), at most 13.
int32_t KDCivTransitionEpochIndex(int32_t inEpochValue);

/// One civilization the player may change into.
struct KDCivTransitionChoice {
  int32_t mTechnologyID = 0;   ///< the technology that makes the change
  int32_t mNameString = 0;     ///< the civilization's name (gDBResource)
  friend bool operator==(const KDCivTransitionChoice&, const KDCivTransitionChoice&) = default;
};

class KDTechTree;

/// The choices inTree offers at epoch index inEpochIndex: in the epoch's
/// order, its available civilization technologies (kind 2, civilization 1
/// to 11), each named by its civilization's table entry.
std::vector<KDCivTransitionChoice> KDCollectCivTransitionChoices(const KDTechTree& inTree, int32_t inEpochIndex);

class KDUIECSEOpen : public KDUINamedEvent {
 public:
  /// Replaces the local player's choices at an epoch index (tests); when
  /// empty, the local player's technology tree gives them.
  static std::function<std::vector<KDCivTransitionChoice>(int32_t inEpochIndex)> sChoices;

  KDUIECSEOpen(int32_t inEpochValue, int32_t inFirst, int32_t inSecond)
      : mEpochValue(inEpochValue), mFirst(inFirst), mSecond(inSecond) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIECSEOpen"; }

 private:
  int32_t mEpochValue;
  int32_t mFirst, mSecond;  ///< handed to the choice buttons
};

/// Closes form 75: on Escape, or on a click outside the form's rectangle.
class KDUIECSEEscape : public KDUINamedEvent {
 public:
  explicit KDUIECSEEscape(bool inEscape) : mEscape(inEscape ? 1 : 0) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIECSEEscape"; }

 private:
  uint8_t mEscape;
};
