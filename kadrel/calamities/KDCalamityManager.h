// The calamity manager: the special powers' classes by index. The powers
// themselves and their casting are not part of the game yet; the table is
// what the units look their casts up in. Simulation thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kadrel/calamities/KDCalamityClass.h"

class KDCalamityManager {
 public:
  /// The manager, made on first use.
  static KDCalamityManager& Instance();
  /// Null past the end of the table.
  KDCalamityClass* GetCalamityClass(int32_t inIndex) const;
  /// Puts the class at its id's index (the table grows to hold it).
  void SetCalamityClass(std::unique_ptr<KDCalamityClass> inClass);
  void Clear() { mClasses.clear(); }

 private:
  std::vector<std::unique_ptr<KDCalamityClass>> mClasses;
};
