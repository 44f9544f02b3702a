// Full-screen pictures cut into tiles.
#include "kadrel/ui/KDUIBMapBackground.h"

#include <algorithm>
#include <memory>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GETextureManager.h"
#include "engine/ui/UIManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDFileNames.h"
#include "kadrel/ui/KDUserInterfaceLocks.h"

namespace {
/// Picture files larger than this are refused unread.
constexpr uint32_t kMapPictureMaxBytes = 64u << 20;

// Reads the whole file in one call. The length is checked before the buffer is sized, so an empty
// file or one over the limit gives keseCorruptData and leaves outBytes as it was. Both ways out
// after a successful open close the file.
ESResult ReadWholeSpec(FSFileSpec& inFile, std::string& outBytes) {
  ESResult theResult = inFile.Open(kfsOpenRead);
  if (theResult != keseOK) return theResult;
  const uint32_t theLength = inFile.GetLength();
  if (theLength == 0 || theLength > kMapPictureMaxBytes) {
    inFile.Close();
    return keseCorruptData;
  }
  outBytes.assign(theLength, '\0');
  // The buffer has its full length whether or not the read succeeds, so a caller must go by the
  // result and not by the size of outBytes.
  theResult = inFile.Read(outBytes.data(), theLength);
  inFile.Close();
  return theResult;
}
}  // namespace

KDUIBMapBackground::KDUIBMapBackground(const UIBackgroundRecord& inRecord, const UIRectangle& inRectangle)
    : UIBFull(inRecord, inRectangle) {}

// A virtual call in a destructor runs this class's own version, so the tiles are dropped before
// the base part goes.
KDUIBMapBackground::~KDUIBMapBackground() { UnloadBackground(); }

KDUIBMapBackground* KDUIBMapBackground::AddToForm(UIForm& ioForm, uint32_t inID, const std::string& inPicture) {
  UIBackgroundRecord theRecord;
  theRecord.mID = inID;
  theRecord.mPicture = inPicture;
  theRecord.mType = kBackgroundType;
  // Held until the return, so adding, opening and loading are one step for any other thread that
  // takes this lock.
  KDUILockGuard theGuard(ioForm.GetManager());
  // The record has no size: the picture covers the whole window.
  UIManager* const theManager = ioForm.GetManager();
  const UIRectangle theRectangle = theManager != nullptr ? theManager->BackgroundRectangle(theRecord) : UIRectangle{};
  auto* const thePicture = new KDUIBMapBackground(theRecord, theRectangle);
  ioForm.AddBackground(thePicture);
  thePicture->Open();
  // The result is not passed on: after a failed load the caller still gets the background, with a
  // picture width and height of 0.
  thePicture->LoadBackground();
  return thePicture;
}

// Goes by the last four characters only: "Map.TGA" is a TGA, while a short name such as "tga"
// counts as JPEG. The length test also keeps size() - 4 from wrapping below zero.
uint32_t KDUIBMapBackground::GetImageKind(const std::string& inName) {
  if (inName.size() < 4) return kKindJPEG;
  std::string theEnd = inName.substr(inName.size() - 4);
  std::transform(theEnd.begin(), theEnd.end(), theEnd.begin(), [](unsigned char c) { return std::tolower(c); });
  return theEnd == ".tga" ? kKindTGA : kKindJPEG;
}

// The name is checked before any folder is searched, since it can come from a scenario. The
// start-up folder is tried only when the data path does not have the file; a file found there that
// fails to read ends the load with its error.
ESResult KDUIBMapBackground::ReadPicture(const std::string& inName, std::string& outBytes) {
  if (!KDIsContainedRelativeName(inName)) return keseFileNotFound;
  FSFileSpec theFile;
  if (gDataPath != nullptr && gDataPath->FindFile(inName, theFile) == keseOK) return ReadWholeSpec(theFile, outBytes);
  FSFileSpec theStartup("", gStartupDirectory, inName);
  if (!theStartup.GetExists()) return keseFileNotFound;
  return ReadWholeSpec(theStartup, outBytes);
}

// The old picture stays until the new one has passed the size check and been decoded, so a direct
// call with bad bytes changes nothing. LoadBackground adds the clearing on failure.
ESResult KDUIBMapBackground::LoadPicture(const std::string& inBytes) {
  uint32_t theWidth = 0;
  uint32_t theHeight = 0;
  ESResult theResult =
      GESurface::GetImageFileAttributes(inBytes.data(), static_cast<uint32_t>(inBytes.size()), theWidth, theHeight);
  if (theResult != keseOK) return theResult;
  // The size comes from the file: bounded before the surface and the grid.
  if (theWidth > kMaxSide || theHeight > kMaxSide) return keseCorruptData;
  GESurface thePicture;
  theResult = thePicture.LoadFromMemory(inBytes.data(), static_cast<uint32_t>(inBytes.size()));
  if (theResult != keseOK) return theResult;
  // Must come before the new size is stored, because unloading sets mWidth and mHeight to 0.
  UnloadBackground();
  mWidth = thePicture.GetWidth();
  mHeight = thePicture.GetHeight();
  // Rounded up so that a partly filled last tile gets its place: 800 × 600 in 256-pixel tiles
  // gives 1055 / 256 = 4 columns and 855 / 256 = 3 rows.
  const uint32_t theColumns = (mWidth + kTileSide - 1) / kTileSide;
  const uint32_t theRows = (mHeight + kTileSide - 1) / kTileSide;
  SetNumberColumnsAndRows(theColumns, theRows);
  SetSourceRectangle(mWidth, mHeight);
  mTiles.reserve(static_cast<size_t>(theColumns) * theRows);
  for (uint32_t c = 0; c < theColumns; ++c) {
    for (uint32_t r = 0; r < theRows; ++r) {
      Tile theTile;
      theTile.mColumn = c;
      theTile.mRow = r;
      const uint32_t x = c * kTileSide;
      const uint32_t y = r * kTileSide;
      // Tiles at the right and bottom edges hold less: in an 800 × 600 picture the last column
      // starts at 768 and is 32 wide, and the last row starts at 512 and is 88 high.
      theTile.mWidth = std::min(x + kTileSide, mWidth) - x;
      theTile.mHeight = std::min(y + kTileSide, mHeight) - y;
      // The surface is a full tile even at the edges; mWidth and mHeight record how much of it is
      // picture.
      theTile.mSurface = GESurface(kTileSide, kTileSide);
      // A tile whose copy fails is left empty.
      if (theTile.mSurface.CopyFrom(thePicture, x, y, theTile.mWidth, theTile.mHeight) != keseOK) {
        theTile.mSurface = GESurface();
      } else {
        theTile.mTexture = GETextureManager::MakeTexture(UWideString(GetPicture()), GETextureDescription{}, theTile.mSurface);
        // Without a texture the surface is kept, because CopyData takes the tile's mean colour
        // from its pixels.
        if (theTile.mTexture != nullptr) {
          SetPictureStageModes(*theTile.mTexture, 0.0f);
          // The texture holds the pixels now: a large picture is not kept twice.
          theTile.mSurface = GESurface();
          SetBitmapTexture(c, r, theTile.mTexture, theTile.mWidth, theTile.mHeight);
        }
      }
      // Added even when the copy or the texture failed, so tile (c, r) is found at index c *
      // theRows + r.
      mTiles.push_back(std::move(theTile));
    }
  }
  return keseOK;
}

int KDUIBMapBackground::LoadBackground() {
  if (GetPicture().empty()) {
    UnloadBackground();
    return static_cast<int>(keseFileNotFound);
  }
  // Taken from the name alone, before the file is read; LoadPicture works from the bytes and does
  // not look at it.
  mKind = GetImageKind(GetPicture());
  std::string theBytes;
  ESResult theResult = ReadPicture(GetPicture(), theBytes);
  if (theResult == keseOK) theResult = LoadPicture(theBytes);
  // LoadPicture can fail with the old tiles still in place; without this the previous picture
  // would go on showing under the new name.
  if (theResult != keseOK) UnloadBackground();
  return static_cast<int>(theResult);
}

int KDUIBMapBackground::UnloadBackground() {
  // The tiles' texture pointers are borrowed from the base's grid, so they are dropped before the
  // base unloads.
  mTiles.clear();
  mWidth = mHeight = 0;
  return UIBFull::UnloadBackground();
}

void KDUIBMapBackground::CopyData(UIDrawList& outItems) const {
  if (!GetShown() || mWidth == 0 || mHeight == 0) return;
  UIBFull::CopyData(outItems);
  for (const Tile& theTile : mTiles) {
    // Tiles with a texture are the base's to draw, and a tile whose copy failed has nothing to
    // show.
    if (theTile.mTexture != nullptr || theTile.mSurface.GetWidth() == 0) continue;
    UIDrawItem theItem;
    theItem.mKind = UIDrawItem::kPicture;
    theItem.mPicture = GetPicture();
    // The tile's mean colour stands for its picture on the interface pass.
    uint64_t theSum[3] = {};
    // Every eighth pixel each way is enough for a mean: a full 256-pixel tile takes 32 × 32 = 1024
    // samples.
    const uint32_t theStep = 8;
    uint32_t theCount = 0;
    for (uint32_t y = 0; y < theTile.mHeight; y += theStep) {
      for (uint32_t x = 0; x < theTile.mWidth; x += theStep) {
        const GESurface::Pixel p = theTile.mSurface.GetPixel(x, y);
        theSum[0] += p.mRed;
        theSum[1] += p.mGreen;
        theSum[2] += p.mBlue;
        ++theCount;
      }
    }
    // Averages and brings 0..255 down to 0..1 in one factor: 1024 samples of 255 add up to 261120,
    // which scales to 1.0.
    const float theScale = theCount > 0 ? 1.0f / (255.0f * static_cast<float>(theCount)) : 0.0f;
    theItem.mColour = UIColour{static_cast<float>(theSum[0]) * theScale, static_cast<float>(theSum[1]) * theScale,
                               static_cast<float>(theSum[2]) * theScale, 1.0f};
    theItem.mRectangle = GetTileRectangle(theTile.mColumn, theTile.mRow, theTile.mWidth, theTile.mHeight);
    outItems.push_back(theItem);
  }
}
