// The main screen's events (the first form after start-up: single player,
// multiplayer, settings, credits, exit) and the online object they remove.
// Each button's event gives the next form its open event and pushes it;
// forms whose screens are not in this build get an open event that logs.
// Interface thread.
#pragma once

#include <cstdint>

#include "kadrel/ui/KDUIScreenEvents.h"

/// The online service object: none until the online screens make one.
class KDOnlineService {
 public:
  virtual ~KDOnlineService() = default;
};
extern KDOnlineService* gOnlineService;
/// Destroys the online service object when there is one and forgets it.
void KDDeleteOnlineObject();

/// Forms the main screen opens.
inline constexpr uint32_t kkdmsSettingsForm = 5;
inline constexpr uint32_t kkdmsSinglePlayerForm = 6;
inline constexpr uint32_t kkdmsMultiplayerForm = 30;
inline constexpr uint32_t kkdmsCreditsForm = 44;
/// The main screen's version label, and the controls its open shows.
inline constexpr uint32_t kkdmsVersionLabel = 5;
inline constexpr uint32_t kkdmsCreditsButton = 7;
inline constexpr uint32_t kkdmsShownControl = 8;

/// One main-screen event, by its database id.
class KDUIEMainScreenEvent : public KDUINamedEvent {
 public:
  explicit KDUIEMainScreenEvent(uint32_t inID) : mID(inID) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override;
  uint32_t GetID() const { return mID; }

 private:
  uint32_t mID;
};

/// The main screen's event of database id inID (form event 1, control
/// events 28 and 30 to 34), or null.
UIEvent* KDCreateMainScreenEvent(uint32_t inID);
