// Opening a web page in the user's browser (the game does it after it has
// shut down). Only http and https addresses are handed to the desktop's
// opener, as one argument of a program started without a shell.
#pragma once

#include <string_view>

#include "engine/es/ESResult.h"

/// Longest address handed on, in bytes.
inline constexpr size_t kwinMaxWebAddressBytes = 2048;

/// True when inAddress is "http://" or "https://" (scheme in any case)
/// followed by a host of letters, digits, "-", ".", ":" or "[...]", and the
/// whole address holds only the characters an address may carry unencoded
/// (letters, digits and -._~:/?#[]@!$&'()*+,;=%), at most
/// kwinMaxWebAddressBytes long. Anything else (file:, javascript:, a path,
/// an option such as "--help") is refused.
bool WINIsOpenableWebAddress(std::string_view inAddress);

/// Hands inAddress to inOpener (a program found on PATH, "xdg-open" unless
/// given) in a process of its own that outlives this one; does not wait for
/// the browser. keseInvalidName when the address is refused (logged);
/// keseOpenFailed when the opener could not be started.
ESResult WINOpenWebPage(const char* inAddress, const char* inOpener = "xdg-open");
