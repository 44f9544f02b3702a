// The recorded-game screen (form 43): its list of recordings and the start
// of a recording's playback on a one-machine host. Interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "kadrel/ui/KDUIScreenEvents.h"

class UIFileListBox;

inline constexpr uint32_t kkdrrgFileListControl = 4;
inline constexpr uint32_t kkdrrgInformationControl = 8;
/// Where the screen finds recordings: the extension, the folder the list
/// shows (below the start-up directory) and the folder looked up on the
/// data path.
inline constexpr const char* kkdrrgExtension = ".kdr";
inline constexpr const char* kkdrrgListFolder = "data\\Saved Games\\";
inline constexpr const char* kkdrrgFolder = "Saved Games\\";

/// One event of the recorded-game screen: its open event, the list's
/// filling, the load, cancel and delete buttons.
class KDUIERecordedGameEvent : public KDUIECodedEvent {
 public:
  using KDUIECodedEvent::KDUIECodedEvent;
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// The screen's event of control id inID (253 to 256), or null.
UIEvent* KDCreateRecordedGameEvent(UIForm* inForm, uint32_t inID);
/// The screen's open event (form event 21).
UIEvent* KDCreateRecordedGameOpenEvent();

/// Plays the recording inFileName (with its extension) of "Saved Games\"
/// back: its header is checked first (a refusal shows the reader's text; a
/// missing file does nothing), the set-up becomes a playback of that file,
/// and a one-machine host that feeds the recorded turns starts loading the
/// recorded game. True when the loading was started. A new playback starts
/// with the default replay settings; one played again (inPlayAgain) keeps
/// those its controls left.
bool KDStartRecordedGame(const std::string& inFileName, bool inPlayAgain = false);
