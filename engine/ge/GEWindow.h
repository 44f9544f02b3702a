// The game window. The headless back-end keeps its geometry only; a real
// back-end puts a window on the desktop.
#pragma once

#include <cstdint>
#include <string>

// Keeps a window's title, class name, position, size and windowed flag as given at construction,
// for the getters to read back. Resize is the one method here that changes any of them.
class GEWindow {
 public:
  GEWindow(const std::string& inTitle, const std::string& inClassName, int32_t inLeft, int32_t inTop,
           uint32_t inWidth, uint32_t inHeight, bool inWindowed)
      : mTitle(inTitle), mClassName(inClassName), mLeft(inLeft), mTop(inTop), mWidth(inWidth),
        mHeight(inHeight), mWindowed(inWindowed) {}
  virtual ~GEWindow() = default;

  // An override has to call this too: the fields are private, and GetWidth and GetHeight would
  // otherwise go on giving the old size.
  virtual void Resize(uint32_t inWidth, uint32_t inHeight) {
    mWidth = inWidth;
    mHeight = inHeight;
  }
  virtual void SetFocus() {}

  const std::string& GetTitle() const { return mTitle; }
  const std::string& GetClassName() const { return mClassName; }
  int32_t GetLeft() const { return mLeft; }
  int32_t GetTop() const { return mTop; }
  uint32_t GetWidth() const { return mWidth; }
  uint32_t GetHeight() const { return mHeight; }
  bool GetWindowed() const { return mWindowed; }

 private:
  std::string mTitle;  ///< UTF-8
  std::string mClassName;
  int32_t mLeft, mTop;
  uint32_t mWidth, mHeight;
  bool mWindowed;
};
