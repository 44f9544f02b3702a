// Lets GoogleTest show a UWideString as its UTF-8 text in failure messages.
#pragma once

#include <ostream>

#include "engine/u/UWideString.h"

inline void PrintTo(const UWideString& inText, std::ostream* outStream) {
  *outStream << '"' << inText.ToUTF8() << '"';
}
