// Message boxes. Until a window layer installs a handler that shows a real
// box, the text goes to standard error and to the debug log, and the box
// counts as answered with OK.
#pragma once

#include <cstdint>

/// What a box returns when its OK button is taken.
inline constexpr int kwinIDOK = 1;

/// Shows a box and returns the button pressed. inText and inCaption are
/// UTF-8; a null caption is an empty one. inType is the platform's box type
/// (0: an OK button alone), handed to the handler as given.
int WINMessageBox(const char* inText, const char* inCaption, uint32_t inType);

using WINMessageBoxHandler = int (*)(const char* inText, const char* inCaption, uint32_t inType);
/// Installs the function that shows boxes once a window exists; null goes
/// back to the text form.
void WINSetMessageBoxHandler(WINMessageBoxHandler inHandler);
