// The rules a typed player or game name must keep before it is used.
// Interface thread.
#pragma once

#include <cstdint>

#include "engine/u/UWideString.h"

/// Kinds of name, which pick the label the message names it by.
inline constexpr int32_t kkdnvGameName = 0;
inline constexpr int32_t kkdnvPlayerName = 1;

/// True when inName may be used. Otherwise outMessage says why: empty
/// (10084), a control character, "\" or "@" (10081), a leading space
/// (10085), a trailing space (10082), two spaces in a row (10083), each
/// formatted with the name's label (10086 for a player, 10087 otherwise).
bool KDValidateName(const UWideString& inName, int32_t inKind, UWideString& outMessage);
