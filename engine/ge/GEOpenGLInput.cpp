// SDL input, the SDL pointer and the window's minimise and screen-saver
// services.
#include "engine/ge/GEOpenGLInput.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <map>
#include <mutex>

#include "engine/ge/GEInputEvents.h"
#include "engine/ge/GEPointerDevice.h"
#include "engine/ge/GESurface.h"
#include "engine/ge/GEWindowEvents.h"

namespace {
// Turns SDL keyboard, text, mouse and wheel events into engine input events, and carries the
// engine's cursor, minimise and screen-saver requests to SDL. An event passes through one switch
// that fills a single record, with keys and buttons translated to engine numbers, and is then
// queued or dropped. The pointer device keeps SDL cursors by ID, so a picture has to be registered
// before selecting it has an effect. Requests that need a window share the noted window ID, which
// is atomic so that one thread may write it while another reads.
std::atomic<uint32_t> sWindowID{0};

// SDL gives no window the ID 0, so 0 means none was noted yet. When the ID is unset or its window
// is gone, the window with the mouse focus stands in; that can be null too, so callers test the
// result.
SDL_Window* GameWindow() {
  const uint32_t theID = sWindowID.load();
  SDL_Window* theWindow = theID != 0 ? SDL_GetWindowFromID(theID) : nullptr;
  return theWindow != nullptr ? theWindow : SDL_GetMouseFocus();
}

/// The engine's code of an SDL scan code (0 when the game has none).
uint32_t EngineKey(SDL_Scancode inCode) {
  // SDL numbers the digit row 1 to 9 and then 0 without a gap, so the 1 key gives 2 and the 0 key
  // gives 2 + 9 = 11.
  if (inCode >= SDL_SCANCODE_1 && inCode <= SDL_SCANCODE_0) return 2 + (inCode - SDL_SCANCODE_1);
  // F1 to F10 are one run as well, giving 59 to 68. F11 and F12 do not continue it and sit in the
  // table as 87 and 88.
  if (inCode >= SDL_SCANCODE_F1 && inCode <= SDL_SCANCODE_F10) return 59 + (inCode - SDL_SCANCODE_F1);
  // Scan codes are places on the keyboard, not characters, so the user's layout does not change
  // the result. Both Control keys share one code and so do both Alt keys, while the two Shift keys
  // stay apart.
  static const std::map<SDL_Scancode, uint32_t> kKeys = {
      {SDL_SCANCODE_ESCAPE, kgeKeyEscape}, {SDL_SCANCODE_MINUS, 12}, {SDL_SCANCODE_EQUALS, 13},
      {SDL_SCANCODE_BACKSPACE, kgeKeyBackspace}, {SDL_SCANCODE_TAB, kgeKeyTab},
      {SDL_SCANCODE_Q, 16}, {SDL_SCANCODE_W, 17}, {SDL_SCANCODE_E, 18}, {SDL_SCANCODE_R, 19},
      {SDL_SCANCODE_T, 20}, {SDL_SCANCODE_Y, 21}, {SDL_SCANCODE_U, 22}, {SDL_SCANCODE_I, 23},
      {SDL_SCANCODE_O, 24}, {SDL_SCANCODE_P, 25}, {SDL_SCANCODE_LEFTBRACKET, 26}, {SDL_SCANCODE_RIGHTBRACKET, 27},
      {SDL_SCANCODE_RETURN, kgeKeyEnter}, {SDL_SCANCODE_A, 30}, {SDL_SCANCODE_S, 31}, {SDL_SCANCODE_D, 32},
      {SDL_SCANCODE_F, 33}, {SDL_SCANCODE_G, 34}, {SDL_SCANCODE_H, 35}, {SDL_SCANCODE_J, 36},
      {SDL_SCANCODE_K, 37}, {SDL_SCANCODE_L, 38}, {SDL_SCANCODE_SEMICOLON, 39}, {SDL_SCANCODE_APOSTROPHE, 40},
      {SDL_SCANCODE_GRAVE, 41}, {SDL_SCANCODE_BACKSLASH, 43}, {SDL_SCANCODE_Z, 44}, {SDL_SCANCODE_X, 45},
      {SDL_SCANCODE_C, 46}, {SDL_SCANCODE_V, 47}, {SDL_SCANCODE_B, 48}, {SDL_SCANCODE_N, 49},
      {SDL_SCANCODE_M, 50}, {SDL_SCANCODE_COMMA, 51}, {SDL_SCANCODE_PERIOD, 52}, {SDL_SCANCODE_SLASH, 53},
      {SDL_SCANCODE_SPACE, 57}, {SDL_SCANCODE_CAPSLOCK, 58}, {SDL_SCANCODE_F11, 87}, {SDL_SCANCODE_F12, 88},
      {SDL_SCANCODE_HOME, 199}, {SDL_SCANCODE_UP, 200}, {SDL_SCANCODE_PAGEUP, 201}, {SDL_SCANCODE_LEFT, 203},
      {SDL_SCANCODE_RIGHT, 205}, {SDL_SCANCODE_END, 207}, {SDL_SCANCODE_DOWN, 208}, {SDL_SCANCODE_PAGEDOWN, 209},
      {SDL_SCANCODE_INSERT, 210}, {SDL_SCANCODE_DELETE, 211}, {SDL_SCANCODE_LGUI, kgeKeyLeftSystem},
      {SDL_SCANCODE_RGUI, kgeKeyRightSystem}, {SDL_SCANCODE_PRINTSCREEN, kgeKeyPrint},
      {SDL_SCANCODE_LCTRL, kgeKeyControl}, {SDL_SCANCODE_RCTRL, kgeKeyControl},
      {SDL_SCANCODE_LSHIFT, kgeKeyLeftShift}, {SDL_SCANCODE_RSHIFT, kgeKeyRightShift},
      {SDL_SCANCODE_LALT, kgeKeyAlt}, {SDL_SCANCODE_RALT, kgeKeyAlt},
      {SDL_SCANCODE_SCROLLLOCK, 70}, {SDL_SCANCODE_KP_MINUS, 74}, {SDL_SCANCODE_KP_PLUS, 78},
      {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_PAUSE, 197},
  };
  const auto theFound = kKeys.find(inCode);
  return theFound != kKeys.end() ? theFound->second : 0;
}

// SDL counts left, middle, right; the engine has right as 1 and middle as 2, and the left button
// falls to the default 0.
uint32_t EngineButton(uint8_t inButton) {
  switch (inButton) {
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return 0;
  }
}

// Owns the SDL cursors it makes: each stays in the map until its ID is registered again or the
// device is destroyed.
class SDLPointerDevice : public GEPointerDevice {
 public:
  ~SDLPointerDevice() override {
    for (auto& [theID, theCursor] : mCursors) SDL_FreeCursor(theCursor);
  }
  bool Register(uint32_t inID, const GESurface& inPicture, int32_t inHotX, int32_t inHotY) override {
    // RGBA32 names the byte order in memory on any machine, so the loop below can store the
    // channels one byte at a time.
    SDL_Surface* theSurface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(inPicture.GetWidth()),
                                                             static_cast<int>(inPicture.GetHeight()), 32,
                                                             SDL_PIXELFORMAT_RGBA32);
    if (theSurface == nullptr) return false;
    SDL_LockSurface(theSurface);
    for (uint32_t y = 0; y < inPicture.GetHeight(); ++y) {
      // Rows are stepped by the surface's pitch, which may be larger than the width times 4.
      auto* theRow = static_cast<uint8_t*>(theSurface->pixels) + static_cast<size_t>(y) * theSurface->pitch;
      for (uint32_t x = 0; x < inPicture.GetWidth(); ++x) {
        const GESurface::Pixel thePixel = inPicture.GetPixel(x, y);
        theRow[x * 4] = thePixel.mRed;
        theRow[x * 4 + 1] = thePixel.mGreen;
        theRow[x * 4 + 2] = thePixel.mBlue;
        theRow[x * 4 + 3] = thePixel.mAlpha;
      }
    }
    SDL_UnlockSurface(theSurface);
    SDL_Cursor* theCursor = SDL_CreateColorCursor(theSurface, inHotX, inHotY);
    SDL_FreeSurface(theSurface);
    if (theCursor == nullptr) return false;
    // The map is the shared part, so the lock is taken only now. A failure above returns before
    // this and leaves the ID's earlier cursor in place.
    std::lock_guard theGuard(mLock);
    SDL_Cursor*& theSlot = mCursors[inID];
    if (theSlot != nullptr) SDL_FreeCursor(theSlot);
    theSlot = theCursor;
    return true;
  }
  void Select(uint32_t inID) override {
    std::lock_guard theGuard(mLock);
    const auto theFound = mCursors.find(inID);
    // An unknown ID leaves the present cursor showing.
    if (theFound != mCursors.end()) SDL_SetCursor(theFound->second);
  }
  void Show(bool inShow) override { SDL_ShowCursor(inShow ? SDL_ENABLE : SDL_DISABLE); }
  void Place(float inRelativeX, float inRelativeY) override {
    SDL_Window* theWindow = GameWindow();
    if (theWindow == nullptr) return;
    int theWidth = 0, theHeight = 0;
    SDL_GetWindowSize(theWindow, &theWidth, &theHeight);
    // Fractions of the window's size become window coordinates: 0.5 across a window 800 wide gives
    // 400.
    SDL_WarpMouseInWindow(theWindow, static_cast<int>(inRelativeX * static_cast<float>(theWidth)),
                          static_cast<int>(inRelativeY * static_cast<float>(theHeight)));
  }
  void Lock(bool inLocked) override { SDL_SetRelativeMouseMode(inLocked ? SDL_TRUE : SDL_FALSE); }
  void Confine(bool inConfined) override {
    if (SDL_Window* theWindow = GameWindow()) SDL_SetWindowGrab(theWindow, inConfined ? SDL_TRUE : SDL_FALSE);
  }

 private:
  std::mutex mLock;
  std::map<uint32_t, SDL_Cursor*> mCursors;
};
}  // namespace

void GEOpenGLNoteWindow(uint32_t inWindowID) { sWindowID = inWindowID; }

GEPointerDevice* GEOpenGLPointerDevice() {
  static SDLPointerDevice sDevice;
  return &sDevice;
}

void GEOpenGLQueueInput(const SDL_Event& inEvent) {
  GEInputEvent theEvent;
  theEvent.mTime = SDL_GetTicks();
  switch (inEvent.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Held keys repeat as characters (text events), never as presses.
      if (inEvent.key.repeat != 0) return;
      theEvent.mKind = inEvent.type == SDL_KEYDOWN ? GEInputEvent::kKeyDown : GEInputEvent::kKeyUp;
      theEvent.mKey = EngineKey(inEvent.key.keysym.scancode);
      // 0 is EngineKey's answer for a key the game has no code for; such a key never reaches the
      // queue.
      if (theEvent.mKey == 0) return;
      break;
    case SDL_TEXTINPUT:
      theEvent.mKind = GEInputEvent::kText;
      theEvent.mText = inEvent.text.text;
      break;
    case SDL_TEXTEDITING:
      theEvent.mKind = GEInputEvent::kComposition;
      theEvent.mText = inEvent.edit.text;
      // For a composition mX carries the start position within the edited text, not a place in the
      // window.
      theEvent.mX = inEvent.edit.start;
      break;
    case SDL_MOUSEMOTION:
      theEvent.mKind = GEInputEvent::kMouseMove;
      theEvent.mX = inEvent.motion.x;
      theEvent.mY = inEvent.motion.y;
      theEvent.mRelativeX = inEvent.motion.xrel;
      theEvent.mRelativeY = inEvent.motion.yrel;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      theEvent.mKind = inEvent.type == SDL_MOUSEBUTTONDOWN ? GEInputEvent::kButtonDown : GEInputEvent::kButtonUp;
      theEvent.mButton = EngineButton(inEvent.button.button);
      theEvent.mX = inEvent.button.x;
      theEvent.mY = inEvent.button.y;
      break;
    case SDL_MOUSEWHEEL:
      theEvent.mKind = GEInputEvent::kWheel;
      // Here mY holds the vertical wheel steps, not a position.
      theEvent.mY = inEvent.wheel.y;
      break;
    default:
      return;
  }
  GEPushInputEvent(theEvent);
}

void GEMinimizeWindow() {
  // Without SDL's video part there is no window to look up, so the request is dropped.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (SDL_Window* theWindow = GameWindow()) SDL_MinimizeWindow(theWindow);
}

void GESetScreenSaverEnabled(bool inEnabled) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (inEnabled) {
    SDL_EnableScreenSaver();
  } else {
    SDL_DisableScreenSaver();
  }
}

// Also false while SDL's video part is not running, whatever the desktop's own setting is.
bool GEGetScreenSaverEnabled() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_IsScreenSaverEnabled() == SDL_TRUE; }
