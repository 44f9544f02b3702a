// The terrain colour palette: one colour per pixel of the palette picture
// "textures\ColorPalette.tga", read in rows of sixteen.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"
#include "kadrel/database/KDGameplayTables.h"

class FSBasicFile;
class GESurface;

class KDTerrainColorTable {
 public:
  /// The palette picture's name on the data search path.
  static constexpr const char* kFileName = "textures\\ColorPalette.tga";
  /// Entries per row of the palette.
  static constexpr uint32_t kColumns = 16;

  /// Decodes the picture in inFile and makes width × height entries; on
  /// failure no entries are made.
  static ESResult Load(FSBasicFile& inFile);
  static void LoadFromSurface(const GESurface& inSurface);
  static void Release();
  static uint32_t GetCount();
  /// Entry inIndex; white for an index out of range.
  static KDColor Get(int64_t inIndex);
};
