// The game screen's statistics graphs: the players' army value, and their
// economy in one of two values, each player's series in its colour with
// its name beside it. Opened by the graph technologies' research and by
// the economy graph's switch. Interface thread, under the world read lock.
#pragma once

#include <cstdint>

#include "kadrel/ui/KDUIScreenEvents.h"

/// The game form's graph panel (entity group 10).
inline constexpr uint32_t kkdigGraphControl = 258;
inline constexpr uint32_t kkdigGraphGroup = 10;
/// Player k's colour box and name label: 274 + k and 290 + k.
inline constexpr uint32_t kkdigColourBoxBase = 274;
inline constexpr uint32_t kkdigNameLabelBase = 290;
inline constexpr uint32_t kkdigEconomySwitch = 307;
/// The statistics shown: the army value and the two economy values.
inline constexpr uint32_t kkdigArmyStatistic = 13;
inline constexpr uint32_t kkdigEconomyStatistic = 14;
inline constexpr uint32_t kkdigOtherEconomyStatistic = 25;
/// The graph's texts: statistic s is named by string 31200 + s, which the
/// title follows with string 31233; string 31234 names the time axis.
inline constexpr uint32_t kkdigStatisticNameBase = 31200;
inline constexpr uint32_t kkdigGraphTitleSuffix = 31233;
inline constexpr uint32_t kkdigGraphTimeAxis = 31234;

/// Shows statistic inStatistic of every player but nature on inForm's graph.
void KDShowInGameStatistic(UIForm& ioForm, uint32_t inStatistic);

/// Whether the economy graph shows statistic 14 (else 25); it starts off
/// and lasts for the program's run.
bool& KDEconomyGraphSwitch();

/// The army graph; the economy switch hides.
class KDUIEIGShowInGameArmyGraph : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEIGShowInGameArmyGraph"; }
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// The economy graph; fired by its switch (inFromControl) it first flips
/// which economy value shows.
class KDUIEIGShowInGameEconomyGraph : public KDUINamedEvent {
 public:
  explicit KDUIEIGShowInGameEconomyGraph(bool inFromControl = false) : mFromControl(inFromControl) {}
  const char* GetClassName() const override { return "KDUIEIGShowInGameEconomyGraph"; }
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  bool mFromControl;
};
