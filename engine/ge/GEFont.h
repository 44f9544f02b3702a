// A font face at one size, made through the user-interface font table.
#pragma once

#include <cstdint>
#include <string>

class GEFont {
 public:
  GEFont(const std::string& inFace, uint32_t inSize, bool inBold) : mFace(inFace), mSize(inSize), mBold(inBold) {}
  const std::string& GetFace() const { return mFace; }
  uint32_t GetSize() const { return mSize; }  ///< points
  bool GetBold() const { return mBold; }

 private:
  std::string mFace;
  uint32_t mSize;
  bool mBold;
};
