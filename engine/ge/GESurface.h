// An image in memory, eight bits per channel, rows from the top: what the
// game reads pixel by pixel (the terrain colour palette). Decodes the usual
// picture files (TGA, PNG, BMP, JPEG) and writes uncompressed TGA and JPEG.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"

class FSBasicFile;

class GESurface {
 public:
  /// The largest side accepted from a file, so that a damaged header cannot
  /// ask for an unbounded allocation.
  static constexpr uint32_t kMaxSide = 8192;
  /// The most pixels a picture may have per byte of its file: above what
  /// any of the decoder's formats packs (run lengths, deflate, JPEG), so a
  /// small file that claims a huge picture is refused before decoding.
  static constexpr uint64_t kMaxPixelsPerByte = 2048;

  struct Pixel {
    uint8_t mRed = 0;
    uint8_t mGreen = 0;
    uint8_t mBlue = 0;
    uint8_t mAlpha = 255;
    bool operator==(const Pixel&) const = default;
  };

  GESurface() = default;
  GESurface(uint32_t inWidth, uint32_t inHeight);

  /// Decodes the rest of inFile. On failure the surface is left as it was
  /// (keseCorruptData for bytes that are no picture or one too large).
  ESResult Load(FSBasicFile& inFile);
  ESResult LoadFromMemory(const void* inBytes, uint32_t inByteCount);
  /// The width and height a picture file's header gives, without decoding
  /// it; keseCorruptData for bytes that are no picture.
  static ESResult GetImageFileAttributes(const void* inBytes, uint32_t inByteCount, uint32_t& outWidth,
                                         uint32_t& outHeight);
  /// Copies the part of inSource from (inX, inY), inWidth × inHeight, to the
  /// top left of this surface; keseOutOfRange when either does not hold it.
  ESResult CopyFrom(const GESurface& inSource, uint32_t inX, uint32_t inY, uint32_t inWidth, uint32_t inHeight);
  /// Writes an uncompressed 32-bit TGA with its rows from the top.
  ESResult SaveAsTGA(FSBasicFile& outFile) const;
  /// Writes a baseline JPEG of the colour channels (alpha is dropped) at
  /// inQuality (1 .. 100).
  ESResult SaveAsJPEG(FSBasicFile& outFile, int32_t inQuality = 90) const;

  uint32_t GetWidth() const { return mWidth; }
  uint32_t GetHeight() const { return mHeight; }
  /// The pixel at column inX of row inY; outside the image, a verified
  /// programmer error answering a black pixel.
  Pixel GetPixel(uint32_t inX, uint32_t inY) const;
  void SetPixel(uint32_t inX, uint32_t inY, const Pixel& inPixel);
  /// Every pixel, row-major from the top (width × height of them).
  Pixel* GetPixels() { return mPixels.data(); }
  const Pixel* GetPixels() const { return mPixels.data(); }

 private:
  uint32_t mWidth = 0;
  uint32_t mHeight = 0;
  std::vector<Pixel> mPixels;  ///< row-major, row 0 at the top
};
