// The framed panel most forms draw: a rectangle with a frame of edge and
// corner pieces cut from its texture, optional "_corner" and "_side"
// pictures, and a centre that is stretched, tiled or a plain colour, all
// scaled from the 800 × 600 design to the window. The UI manager's factory
// makes it for background type 101: the game's kind of the engine's
// stretched-and-tiled bitmap background. Pieces are laid out on each draw
// (the frame, under the UI manager's lock) and copied as pictures drawn
// from the kept textures. Pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/UIStretchedTiledBackground.h"

class KDUIBGenericBackground : public UIStretchedTiledBackground {
 public:
  static constexpr uint32_t kBackgroundType = 101;
  // Flags: what to draw and how to tile it.
  static constexpr uint32_t kFrame = 0x1;        ///< edges and corners from the main texture
  static constexpr uint32_t kCornerPieces = 0x2; ///< the "_corner" picture at the four corners
  static constexpr uint32_t kSidePieces = 0x4;   ///< the "_side" picture at the left and right
  static constexpr uint32_t kTileEdgesByPiece = 0x10;
  static constexpr uint32_t kTileCentreByFraction = 0x20;
  static constexpr uint32_t kTileEdgesByCount = 0x40;
  static constexpr uint32_t kTileCentreBySource = 0x80;

  /// One picture drawn: a part of a texture over a destination, stretched
  /// or repeated in tiles of the given size.
  struct Piece {
    enum Kind : uint8_t { kFill, kCentre, kEdge, kCorner, kCornerPiece, kSidePiece };
    Kind mKind = kCentre;
    std::string mTexture;
    UIRectangle mDestination;
    UIRectangle mSource;  ///< texture pixels
    bool mTiled = false;
    float mTileWidth = 0.0f, mTileHeight = 0.0f;
    bool mMirrorHorizontal = false, mMirrorVertical = false;
    float mOpacity = 1.0f;
  };

  KDUIBGenericBackground(const UIBackgroundRecord& inRecord, const UIRectangle& inRectangle);
  ~KDUIBGenericBackground() override;
  KDUIBGenericBackground(const KDUIBGenericBackground&) = delete;
  KDUIBGenericBackground& operator=(const KDUIBGenericBackground&) = delete;

  void Open() override;
  int LoadBackground() override;
  int DrawBackground(const UIRectangle& inClip) override;
  int UnloadBackground() override;
  /// The plain centre as a rectangle, then every piece whose texture is
  /// kept as a picture (UIPictureDrawing: its source part, mirrored and
  /// tiled as laid out); a piece without one shows in the frame colour.
  void CopyData(UIDrawList& outItems) const override;

  uint32_t GetFlags() const { return mFlags; }
  uint32_t GetScaledCornerWidth() const { return mScaledCornerWidth; }
  uint32_t GetScaledCornerHeight() const { return mScaledCornerHeight; }
  const std::vector<Piece>& GetPieces() const { return mPieces; }
  /// How many textures the background asked for (tests count the centre's).
  const std::vector<std::string>& GetLoadedTextures() const { return mLoadedTextures; }

 private:
  bool LoadNamed(const std::string& inName, uint32_t& outWidth, uint32_t& outHeight);
  void AddEdge(const UIRectangle& inDestination, const UIRectangle& inSource, bool inVertical, float inCount);

  std::string mName;
  std::string mCentreName;
  UIRectangle mCentreSource;
  UIColour mFillColour;
  float mFillOpacity;
  float mHorizontalScale = 1.0f, mVerticalScale = 1.0f;
  uint32_t mFlags = 0;
  uint32_t mCornerWidth, mCornerHeight;
  uint32_t mScaledCornerWidth, mScaledCornerHeight;
  // Loaded pieces' sizes, pixels (0 when not loaded).
  uint32_t mCornerPieceWidth = 0, mCornerPieceHeight = 0;
  uint32_t mSidePieceWidth = 0, mSidePieceHeight = 0;
  bool mCentreLoaded = false;
  std::vector<Piece> mPieces;
  std::vector<std::string> mLoadedTextures;
};
