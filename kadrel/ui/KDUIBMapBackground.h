// A full-screen picture of any size (maps, loading and post-game pictures)
// read from an image file on the data path and cut into 256-pixel tiles,
// which its full-background base draws.
// The UI manager's factory makes it for background type 104. Interface
// thread; the picture is outside input (scenario and campaign pictures
// travel between players), so its size is bounded before anything is made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ge/GESurface.h"
#include "engine/ui/UIBFull.h"

class GETexture;

class KDUIBMapBackground : public UIBFull {
 public:
  static constexpr uint32_t kBackgroundType = 104;
  /// The largest width or height accepted from a picture file.
  static constexpr uint32_t kMaxSide = 8192;
  /// Picture kinds: TGA for names ending in ".tga" (any case), else JPEG.
  static constexpr uint32_t kKindTGA = 0;
  static constexpr uint32_t kKindJPEG = 2;

  /// One tile: its place in the grid and the part of the picture it holds.
  struct Tile {
    uint32_t mColumn = 0, mRow = 0;
    uint32_t mWidth = 0, mHeight = 0;  ///< picture pixels held (at most kTileSide)
    GETexture* mTexture = nullptr;     ///< kTileSide × kTileSide; the grid's (borrowed)
    /// The tile's pixels while no texture holds them; empty when the copy failed.
    GESurface mSurface;
  };

  KDUIBMapBackground(const UIBackgroundRecord& inRecord, const UIRectangle& inRectangle);
  ~KDUIBMapBackground() override;
  KDUIBMapBackground(const KDUIBMapBackground&) = delete;
  KDUIBMapBackground& operator=(const KDUIBMapBackground&) = delete;

  /// Reads the picture it names now (SetPicture may have changed it): 0, or
  /// the error that ended the load (nothing is kept then; an empty name
  /// keeps nothing).
  int LoadBackground() override;
  int UnloadBackground() override;
  /// The tiles' textures stretched over the rectangle (the base's); a tile
  /// without a texture shows as its mean colour.
  void CopyData(UIDrawList& outItems) const override;

  /// Makes picture inPicture a full-form background inID of ioForm, under
  /// the manager's lock (the graphics thread draws the form's backgrounds),
  /// and loads it; a picture that cannot be read leaves it empty.
  static KDUIBMapBackground* AddToForm(UIForm& ioForm, uint32_t inID, const std::string& inPicture);
  static uint32_t GetImageKind(const std::string& inName);
  /// Cuts a picture file's bytes into tiles; the header's size is checked
  /// before any surface is made.
  ESResult LoadPicture(const std::string& inBytes);

  uint32_t GetPictureWidth() const { return mWidth; }
  uint32_t GetPictureHeight() const { return mHeight; }
  uint32_t GetKind() const { return mKind; }
  const std::vector<Tile>& GetTiles() const { return mTiles; }

 protected:
  /// The file's bytes from the data path, else the start-up folder.
  virtual ESResult ReadPicture(const std::string& inName, std::string& outBytes);

 private:
  uint32_t mKind = kKindJPEG;
  uint32_t mWidth = 0, mHeight = 0;
  std::vector<Tile> mTiles;  ///< column by column, rows inside
};
