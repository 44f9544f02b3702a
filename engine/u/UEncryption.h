// Reversible scrambling of short texts that the game keeps out of plain
// sight: the protected text of the game options, the stored online password,
// campaign passwords and a few built-in file names. It is obfuscation with a
// key built into every copy of the program (every machine of a game must be
// able to read what another wrote), not protection against anyone who has
// the program. The form is described in engine/u/README.md.
//
// The key is a setting: the environment variable ORVANE_SCRAMBLE_KEY (hex)
// or UESetScrambleKey replace the default, for installations that want their
// own. Every machine of one game must use the same key.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

/// The scrambled form of inPlain: printable ASCII only, so it survives every
/// text file, registry value and package tag.
UWideString UEEncryptUWideString(const UWideString& inPlain);

/// Reads back what UEEncryptUWideString wrote. A text not in that form
/// (wrong marker, odd length, a character that is not a hex digit, a check
/// byte that does not match) is keseCorruptData and outPlain is left as it
/// was.
ESResult UEDecryptUWideString(const UWideString& inCipher, UWideString& outPlain);

/// The key every scrambling uses from now on (0 restores the default).
void UESetScrambleKey(uint32_t inKey);
uint32_t UEGetScrambleKey();
