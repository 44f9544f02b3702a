// Picture decoding and JPEG writing through the stb image library; TGA
// writing by hand.
#include "engine/ge/GESurface.h"

#include <algorithm>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"

// Turns picture files into a row-major array of RGBA pixels and writes that array out again as TGA
// or JPEG. Load reads the rest of a file and hands the bytes to LoadFromMemory, which checks the
// header's size, decodes, and replaces the surface only once everything has succeeded. Both
// writers build the whole output in memory and pass it to the file in a single write. Width,
// height and pixel count must agree, since the pixel accessors and CopyFrom compute row × width +
// column from them.
GESurface::GESurface(uint32_t inWidth, uint32_t inHeight)
    : mWidth(inWidth), mHeight(inHeight), mPixels(static_cast<size_t>(inWidth) * inHeight) {}

// An empty remainder skips the read and reaches LoadFromMemory with a count of 0, which answers
// keseCorruptData; a failed read returns the file's own error.
ESResult GESurface::Load(FSBasicFile& inFile) {
  const uint32_t theCount = inFile.GetRemaining();
  std::vector<unsigned char> theBytes(theCount);
  if (theCount > 0) {
    const ESResult theResult = inFile.Read(theBytes.data(), theCount);
    if (theResult != keseOK) return theResult;
  }
  return LoadFromMemory(theBytes.data(), theCount);
}

ESResult GESurface::LoadFromMemory(const void* inBytes, uint32_t inByteCount) {
  // The decoder takes its length as an int, so a count above 0x7FFFFFFF would turn negative in the
  // cast below.
  if (inBytes == nullptr || inByteCount == 0 || inByteCount > 0x7FFFFFFFu) return keseCorruptData;
  const auto* theBytes = static_cast<const stbi_uc*>(inBytes);
  const int theLength = static_cast<int>(inByteCount);
  int theWidth = 0;
  int theHeight = 0;
  int theChannels = 0;
  // Look at the size before decoding, so that a damaged header cannot make
  // the decoder allocate without limit.
  if (stbi_info_from_memory(theBytes, theLength, &theWidth, &theHeight, &theChannels) == 0) return keseCorruptData;
  // The sign tests come first because the casts to unsigned would turn a negative side into a huge
  // one. For the last test, a 100-byte file may claim at most 204800 pixels: 640 × 320 just
  // passes, 641 × 320 is refused.
  if (theWidth <= 0 || theHeight <= 0 || static_cast<uint32_t>(theWidth) > kMaxSide ||
      static_cast<uint32_t>(theHeight) > kMaxSide ||
      static_cast<uint64_t>(theWidth) * static_cast<uint64_t>(theHeight) > kMaxPixelsPerByte * inByteCount) {
    return keseCorruptData;
  }
  // The final 4 asks for RGBA whatever the file holds, so the loop below can step four bytes per
  // pixel; theChannels still reports the file's own count.
  stbi_uc* theDecoded = stbi_load_from_memory(theBytes, theLength, &theWidth, &theHeight, &theChannels, 4);
  if (theDecoded == nullptr) return keseCorruptData;
  GESurface theSurface(static_cast<uint32_t>(theWidth), static_cast<uint32_t>(theHeight));
  for (size_t i = 0; i < theSurface.mPixels.size(); ++i) {
    theSurface.mPixels[i] = Pixel{theDecoded[i * 4], theDecoded[i * 4 + 1], theDecoded[i * 4 + 2], theDecoded[i * 4 + 3]};
  }
  stbi_image_free(theDecoded);
  *this = std::move(theSurface);
  return keseOK;
}

// Reads the header only and leaves both outputs untouched on failure. The side and pixels-per-byte
// limits of LoadFromMemory are not applied here, so a size reported by this method does not
// promise that the picture will load.
ESResult GESurface::GetImageFileAttributes(const void* inBytes, uint32_t inByteCount, uint32_t& outWidth,
                                           uint32_t& outHeight) {
  if (inBytes == nullptr || inByteCount == 0 || inByteCount > 0x7FFFFFFFu) return keseCorruptData;
  int theWidth = 0;
  int theHeight = 0;
  int theChannels = 0;
  if (stbi_info_from_memory(static_cast<const stbi_uc*>(inBytes), static_cast<int>(inByteCount), &theWidth, &theHeight,
                            &theChannels) == 0 ||
      theWidth <= 0 || theHeight <= 0) {
    return keseCorruptData;
  }
  outWidth = static_cast<uint32_t>(theWidth);
  outHeight = static_cast<uint32_t>(theHeight);
  return keseOK;
}

ESResult GESurface::CopyFrom(const GESurface& inSource, uint32_t inX, uint32_t inY, uint32_t inWidth,
                             uint32_t inHeight) {
  // The offsets are compared before they are subtracted, so the unsigned differences cannot wrap.
  // With a source 100 wide and inX 90, only 10 columns remain and an inWidth of 20 is refused.
  if (inWidth > mWidth || inHeight > mHeight || inX > inSource.mWidth || inY > inSource.mHeight ||
      inWidth > inSource.mWidth - inX || inHeight > inSource.mHeight - inY) {
    return keseOutOfRange;
  }
  for (uint32_t y = 0; y < inHeight; ++y) {
    // Source and target rows advance by their own surface's width, as the two may differ.
    const Pixel* theFrom = inSource.mPixels.data() + static_cast<size_t>(inY + y) * inSource.mWidth + inX;
    std::copy(theFrom, theFrom + inWidth, mPixels.data() + static_cast<size_t>(y) * mWidth);
  }
  return keseOK;
}

ESResult GESurface::SaveAsTGA(FSBasicFile& outFile) const {
  // The header keeps each side in 16 bits, low byte first: a width of 300 (0x012C) is stored as
  // 0x2C, 0x01.
  if (mWidth == 0 || mHeight == 0 || mWidth > 0xFFFF || mHeight > 0xFFFF) return keseOutOfRange;
  // Header: no identification field, no colour map, type 2 (true colour),
  // 32 bits per pixel, 8 alpha bits, rows from the top (descriptor 0x28).
  uint8_t theHeader[18] = {};
  theHeader[2] = 2;
  theHeader[12] = static_cast<uint8_t>(mWidth & 0xFF);
  theHeader[13] = static_cast<uint8_t>(mWidth >> 8);
  theHeader[14] = static_cast<uint8_t>(mHeight & 0xFF);
  theHeader[15] = static_cast<uint8_t>(mHeight >> 8);
  theHeader[16] = 32;
  theHeader[17] = 0x28;
  std::vector<uint8_t> theBytes(theHeader, theHeader + sizeof(theHeader));
  theBytes.reserve(theBytes.size() + mPixels.size() * 4);
  for (const Pixel& thePixel : mPixels) {
    // TGA stores true colour as blue, green, red, alpha, the reverse of Pixel's colour order.
    theBytes.push_back(thePixel.mBlue);
    theBytes.push_back(thePixel.mGreen);
    theBytes.push_back(thePixel.mRed);
    theBytes.push_back(thePixel.mAlpha);
  }
  return outFile.Write(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
}

ESResult GESurface::SaveAsJPEG(FSBasicFile& outFile, int32_t inQuality) const {
  if (mWidth == 0 || mHeight == 0 || mWidth > 0xFFFF || mHeight > 0xFFFF) return keseOutOfRange;
  std::vector<uint8_t> theRGB;
  theRGB.reserve(mPixels.size() * 3);
  for (const Pixel& thePixel : mPixels) {
    theRGB.push_back(thePixel.mRed);
    theRGB.push_back(thePixel.mGreen);
    theRGB.push_back(thePixel.mBlue);
  }
  std::vector<uint8_t> theBytes;
  // The encoder delivers its output in pieces, so each call appends. The lambda captures nothing,
  // which lets it convert to the plain function pointer stb expects; the vector travels through
  // the context argument instead.
  const auto Append = [](void* ioContext, void* inData, int inSize) {
    auto* theOut = static_cast<std::vector<uint8_t>*>(ioContext);
    const auto* theData = static_cast<const uint8_t*>(inData);
    theOut->insert(theOut->end(), theData, theData + inSize);
  };
  if (stbi_write_jpg_to_func(Append, &theBytes, static_cast<int>(mWidth), static_cast<int>(mHeight), 3, theRGB.data(),
                             std::clamp(inQuality, 1, 100)) == 0) {
    return keseWriteFailed;
  }
  return outFile.Write(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
}

GESurface::Pixel GESurface::GetPixel(uint32_t inX, uint32_t inY) const {
  // A failed check answers opaque black instead of reading past the array; SetPixel likewise drops
  // the write.
  if (!ESVerify(inX < mWidth && inY < mHeight)) return Pixel{0, 0, 0, 255};
  return mPixels[static_cast<size_t>(inY) * mWidth + inX];
}

void GESurface::SetPixel(uint32_t inX, uint32_t inY, const Pixel& inPixel) {
  if (!ESVerify(inX < mWidth && inY < mHeight)) return;
  mPixels[static_cast<size_t>(inY) * mWidth + inX] = inPixel;
}
