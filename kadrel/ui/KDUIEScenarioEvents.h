// The scenario list (form 20), the scenario-information screen (form 19)
// and the scenario start on a one-machine host. Interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "kadrel/ui/KDUIScreenEvents.h"

inline constexpr uint32_t kkdsiInformationForm = 19;
inline constexpr uint32_t kkdsiScenarioListForm = 20;
/// Form 19's controls and backgrounds.
inline constexpr uint32_t kkdsiPictureControl = 0;
inline constexpr uint32_t kkdsiMediaControl = 4;
/// Start: a running game has begun already, so it is hidden there.
inline constexpr uint32_t kkdsiStartControl = 5;
inline constexpr uint32_t kkdsiTextControl = 7;
inline constexpr uint32_t kkdsiTitleControl = 8;
inline constexpr uint32_t kkdsiTextBackground = 73;
inline constexpr uint32_t kkdsiHiddenBackground = 129;
/// The full-screen map picture, added while the scenario has one.
inline constexpr uint32_t kkdsiMapBackground = static_cast<uint32_t>(-2);
/// The game form's two briefing buttons.
inline constexpr uint32_t kkdsiBriefingButton = 109;
inline constexpr uint32_t kkdsiSecondBriefingButton = 235;
/// The entity group opened once the narration starts.
inline constexpr uint32_t kkdsiNarrationGroup = 0;
/// The options menu, whose place the screen takes when opened from it.
inline constexpr uint32_t kkdsiOptionsMenuForm = 28;
/// Form 20's file list.
inline constexpr uint32_t kkdsiListControl = 3;

/// One event of the scenario screens, by its database id (form events 7,
/// 10 and 12 among them) or one of the screens' own.
class KDUIEScenarioEvent : public KDUIECodedEvent {
 public:
  using KDUIECodedEvent::KDUIECodedEvent;
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// The scenario screens' event of control id inID (94 to 104), or null.
UIEvent* KDCreateScenarioEvent(UIForm* inForm, uint32_t inID);
/// Their form events: 7 and 10 (form 19), 12 (form 20), or null.
UIEvent* KDCreateScenarioFormEvent(uint32_t inID);
/// The start of the scenario the information manager holds.
UIEvent* KDCreateScenarioStartEvent();
/// Chooses the scenario inName (without extension) of "Scenarios\" as the
/// scenario list does: a missing or unreadable one shows 7153, one with a
/// password 10070; otherwise the manager takes it and its start is posted.
bool KDChooseScenario(const std::string& inName);
/// The playing narration's sound id, or -1.
int32_t KDGetNarrationSound();
/// In a running scenario game: gives form 19's manager the scenario's own
/// description and, when it has something to show (texts, media or
/// objectives), marks the screen as opened in game, pauses a one-machine
/// hosted game and brings the screen over the game form (in the options
/// menu's place when that is open). True when the screen was asked for.
bool KDShowScenarioInformation();
