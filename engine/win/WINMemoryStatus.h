// Physical memory figures, read by the graphics auto-detection at start-up.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/es/ESResult.h"

struct WINMemoryStatus {
  uint64_t mTotalPhysical = 0;      ///< bytes
  uint64_t mAvailablePhysical = 0;  ///< bytes
  uint32_t mMemoryLoad = 0;         ///< percent of physical memory in use

  /// The total in a 32-bit field, as the stored "System RAM Size" keeps it:
  /// 0xFFFFFFFF for 4 GiB and more rather than a wrapped small number.
  uint32_t GetTotalPhysical32() const {
    return mTotalPhysical > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(mTotalPhysical);
  }
};

/// Fills outStatus from /proc/meminfo, or from sysinfo when that cannot be
/// read. keseFailed when neither tells.
ESResult WINGlobalMemoryStatus(WINMemoryStatus& outStatus);

/// Reads the text of /proc/meminfo ("MemTotal:  16318588 kB" lines). The
/// available figure is MemAvailable, or MemFree + Buffers + Cached on
/// kernels without it. keseCorruptData without a usable MemTotal.
ESResult WINParseMemoryInfo(std::string_view inText, WINMemoryStatus& outStatus);
