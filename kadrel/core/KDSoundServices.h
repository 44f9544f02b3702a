// Playing a sound file by name, and stopping every sound.
#pragma once

#include <cstdint>
#include <string>

/// Plays the sound file inName through gSoundManager. A name ending in
/// ".wav" or ".mp3" (any case) is played as it is; any other name is tried
/// with ".wav" and then ".mp3" (".mp3" first with inMP3First). A one-shot
/// sound is unloaded once it has played. On failure both ids are -1 and
/// false is returned.
bool KDPlaySoundFile(const std::string& inName, uint32_t inCategory, int32_t& outSoundID, int32_t& outPlayID,
                     bool inOneShot, float inVolume, bool inMP3First);
/// Stops the one-shot sounds (the music and ambient sounds stop here too once
/// they exist).
void KDStopAllSounds();
