// A small room reverb for music: four feedback combs in parallel and two
// all-pass stages after them (per channel), mixed under the dry sound. It is
// worked into a segment's samples once, when the score is loaded, so that
// playing costs nothing. A looping segment is run through twice and the
// second pass kept, so that the tail of its end sounds over its start when
// it comes round again, with no silent seam.
#pragma once

#include <cstdint>

struct SEWaveSound;

/// Adds the reverb to inSound in place (its length stays); a sound without
/// channels, samples or sample rate is left as it is.
void SEApplyReverb(SEWaveSound& ioSound, bool inLooping);

/// The shortest comb delay, ms: no echo of a sound comes sooner.
inline constexpr float kSEReverbFirstEchoMilliseconds = 29.7f;
