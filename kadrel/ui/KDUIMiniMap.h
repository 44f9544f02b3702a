// The game form's minimap (control type 1001): shows the running game's
// minimap with the camera's view frame and up to eight blinking flares, and
// marks where the selection's queued orders lead, rings where the local
// player's notices ping, and
// turns presses on it into camera jumps, move orders and flares. Minimap
// points are the control's own pixels at the 800 x 600 layout (the window's
// pixels divided by the scale). Interface thread, except CopyData.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/ge/GEBitmap.h"
#include "engine/ge/GETypes.h"
#include "engine/ui/UIControl.h"

class GETexture;
class KDAMiniMap;
class KDMiniMap;
class KDUIFMainGame;

/// The minimap's terrain and overlay textures drawn as two bitmaps, made
/// under the manager's lock and run by the graphics thread.
class KDUIMiniMapDrawing : public UIDrawHook {
 public:
  KDUIMiniMapDrawing(GETexture* inTerrain, GETexture* inOverlay);
  ~KDUIMiniMapDrawing() override;
  KDUIMiniMapDrawing(const KDUIMiniMapDrawing&) = delete;
  KDUIMiniMapDrawing& operator=(const KDUIMiniMapDrawing&) = delete;
  void Draw(GERasterizer& ioRasterizer, uint32_t inScreen) const override;

  GEBitmap mTerrain;
  GEBitmap mOverlay;
};

class KDUIMiniMap : public UIControl {
 public:
  static constexpr uint32_t kControlType = 1001;
  static constexpr uint32_t kFlareSlots = 8;
  /// The flare picture's side in pixels at scale 1, before the 0.75.
  static constexpr float kFlareSide = 16.0f;
  /// The side of a way-point mark, in minimap pixels; its dark rim adds one
  /// on each side so that it shows over land of any colour.
  static constexpr float kWaypointSide = 3.0f;
  /// A notice's ping: a ring in its effect's first colour that grows from
  /// kPingSide to kPingMaxSide minimap pixels over each kPingPeriodMs for
  /// as long as the ping's world effect runs.
  static constexpr float kPingSide = 4.0f;
  static constexpr float kPingMaxSide = 16.0f;
  static constexpr uint32_t kPingPeriodMs = 1200;
  struct Ping {
    GE2DPoint mPixel;  ///< minimap pixels
    float mSide = 0.0f;
    UIColour mColour;
  };

  KDUIMiniMap(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle);
  ~KDUIMiniMap() override;
  KDUIMiniMap(const KDUIMiniMap&) = delete;
  KDUIMiniMap& operator=(const KDUIMiniMap&) = delete;

  /// sx, sy: the window's size over the 800 x 600 layout.
  void SetScale(float inX, float inY);
  float GetScaleX() const { return mScaleX; }
  float GetScaleY() const { return mScaleY; }
  /// Takes the valid area and the transformation of a minimap whose area
  /// is this control's.
  void AttachMiniMap(const KDMiniMap& inMiniMap);
  /// Each pass of the form: the scale from the window, a new minimap of the
  /// game given this control's area, a left drag followed.
  void Refresh();
  void MouseMove(const UIPoint& inPoint, bool inLeftHeld);
  bool MouseDown(const UIPoint& inPoint, uint32_t inButton) override;
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  /// The interface's locked update (the world held by the caller): the
  /// minimap's waiting pixels are worked off and its overlay copied for
  /// drawing, so that nothing reads the world after the lock is let go.
  void Tick(uint32_t inNow, const UIPoint& inMouse) override;
  void CopyData(UIDrawList& outItems) const override;

  /// A window point in minimap pixels; inClamp keeps it in the valid area.
  GE2DPoint ToMiniMap(const UIPoint& inPoint, bool inClamp) const;
  /// The minimap's area in its own pixels (edges inclusive).
  GERectangle GetMiniMapArea() const;
  bool GetHasCapture() const { return mCaptured; }
  const KDAMiniMap& GetAction() const { return *mAction; }
  /// The flares the last CopyData showed.
  uint32_t GetShownFlareCount() const { return mShownFlares; }
  /// The pings the last Tick copied for drawing.
  const std::vector<Ping>& GetPings() const { return mPings; }

 private:
  KDUIFMainGame* GetGameForm() const;
  /// The overlay copied at the last Tick: fog cells, then the dots.
  /// Under the world lock: the event markers whose ping effect still runs,
  /// with each ring's size at inNow; none without a shown minimap.
  void CopyPings(const KDMiniMap* inMiniMap, uint32_t inNow);
  void AppendPings(UIDrawList& outItems) const;
  /// Performs the action at once without an interface thread (tools, tests).
  void QueueAction();
  void JumpCamera(const UIPoint& inPoint);
  /// The map point under a window point; false without a minimap or off
  /// the map's tiles.
  bool MapPointAt(const UIPoint& inPoint, GE2DPoint& outPoint) const;
  /// The tile under a window point over the control.
  bool TileAt(const UIPoint& inPoint, int32_t& outX, int32_t& outY) const;
  /// Modes 27 and 28 move there: attack move without the plain flag.
  void SendGroundMove(const GE2DPoint& inPoint, bool inOnRelease);

  KDAMiniMap* mAction;
  float mScaleX = 1.0f, mScaleY = 1.0f;
  GE2DPoint mValidTopLeft{0.0f, 0.0f};
  GE2DPoint mValidBottomRight{0.0f, 0.0f};
  bool mValid = false;
  const KDMiniMap* mAttached = nullptr;
  bool mCaptured = false;
  mutable uint32_t mShownFlares = 0;
  mutable bool mFlareWhite = false;  ///< flares blink red and white at each copy
  std::vector<Ping> mPings;
  /// When each running ping was first seen (effect number to ms), so that
  /// every ring starts small.
  std::map<int32_t, uint32_t> mPingStarts;
};
