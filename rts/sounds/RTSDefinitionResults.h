// The results of the definition loaders of the RTS layer (effects, sounds):
// small integers; any other value is an engine file error passed on.
#pragma once

inline constexpr int kRTSResultOK = 0;
inline constexpr int kRTSResultNotFound = 3;   ///< not found, or not loadable
inline constexpr int kRTSResultInUse = 5;      ///< still in use, so kept
inline constexpr int kRTSResultMalformed = 9;  ///< wrong magic, version too new, file open in the wrong mode
