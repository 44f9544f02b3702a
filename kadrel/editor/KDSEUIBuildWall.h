// The editor's wall pointer on the Units tab: the first left release sets a
// one-tile piece, each further one lays the line from the previous point, so
// that clicks chain; a right release ends wall placement. The game's wall
// mode belongs to the game form and orders builders; this one places the
// pieces complete through the tab. Interface thread.
#pragma once

#include <cstdint>

#include "engine/ge/GETypes.h"
#include "kadrel/ui/KDUIPointerMode.h"

class KDSEUnit;

/// No technology chosen.
inline constexpr int32_t kSENoTechnology = 100000;

class KDSEUIBuildWall {
 public:
  explicit KDSEUIBuildWall(KDSEUnit& inTab) : mTab(inTab) {}
  virtual ~KDSEUIBuildWall() = default;
  /// Leaves wall placement and gives back the wall class's media.
  virtual void End();
  /// Starts a chain for the player: no point yet; the player holds the
  /// wall class's media until End.
  virtual void Begin(int32_t inPlayerIndex);
  virtual void Cancel() { End(); }
  /// One mouse update over the map: inInView tells whether the cursor is
  /// over the 3D view.
  virtual void UpdateMouse(const KDPointerInput& inInput, bool inInView);
  /// Hands the line from the start to the end point to the tab.
  virtual void Commit();

  /// The class the wall technology makes for the player, or -1.
  int32_t GetWallClassID() const;

  int32_t mStage = 0;  ///< 0 before the first click, 1 after
  GE2DPoint mStart{-99.0f, -99.0f};
  GE2DPoint mEnd{-99.0f, -99.0f};
  int32_t mWallTechID = kSENoTechnology;
  int32_t mPlayerIndex = 0;

 private:
  KDSEUnit& mTab;
  int32_t mHeldClassID = -1;
};
