// The multiplayer screen's pieces that stand without the screen: the check
// of an address typed to join a game by. Interface thread.
#pragma once

#include <cstdint>
#include <string>

/// Shown when a typed join address is empty or malformed.
inline constexpr uint32_t kkdmpBadAddressString = 31898;

/// Whether inText is a dotted IPv4 address in one of the classic forms:
/// a, a.b, a.b.c or a.b.c.d, each part decimal, octal (leading 0) or hex
/// (0x), the last part filling the bytes the others leave, optionally
/// followed by white space. The all-ones address is refused, as the
/// classic reader answers it like a failure.
bool KDIsJoinAddress(const std::string& inText);
