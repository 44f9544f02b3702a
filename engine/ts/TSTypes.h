// Values shared by the thread services.
#pragma once

#include <cstdint>

/// Time limit meaning "wait without limit", in milliseconds.
inline constexpr uint32_t kTSInfinite = 0xFFFFFFFFu;
