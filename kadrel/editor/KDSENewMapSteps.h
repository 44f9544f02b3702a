// What the editor's two new-map actions share. They replace the map the graphics thread draws. Inside
// the action runner they hold the UI manager's lock and the world write lock,
// and the graphics thread's frame takes those two in that order: so they stop
// drawing, give both locks up while they wait for the graphics thread to say
// that it stopped, and take them again (UI manager first). A graphics thread
// that never stops must not hang the interface: the wait is bounded, and on
// time-out drawing is restarted and the action leaves the world alone.
// Interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ge/GETypes.h"

class KDMap;

/// What the map actions ask of the graphics thread; a test puts its own in.
class KDSEMapGraphics {
 public:
  virtual ~KDSEMapGraphics() = default;
  /// Asks the graphics thread to stop drawing; false when it cannot be asked.
  virtual bool StopDrawing();
  /// True once the graphics thread draws no frames.
  virtual bool GetDrawingStopped();
  virtual void StartDrawing();
  /// How long a map action waits for drawing to stop (ms).
  virtual uint32_t GetStopTimeout() { return 5000; }
};

/// The graphics object the map actions use (the game's own unless a test set one).
KDSEMapGraphics& KDSEGetMapGraphics();
/// Null gives back the game's own.
void KDSESetMapGraphics(KDSEMapGraphics* inGraphics);

/// Stops drawing with both locks given up during the wait and taken back
/// afterwards in the order UI manager, world. True when drawing stopped;
/// false after the graphics object's time-out (drawing is started again, the
/// locks are held again as on entry).
bool KDSEStopDrawingForNewMap();

/// Steps 4 to 9 of a new map: the scenario's description is kept; the world
/// is cleared (with the scenario's triggers, objects and areas unless
/// inKeep); zones and weather start afresh.
void KDSEReplaceScenarioForNewMap(bool inKeep);
/// One line about a new map: its size, its lowest and highest ground, how
/// many tiles lie under water and a checksum of every tile's height and
/// terrain, so two maps made from the same choices can be compared.
std::string KDSEDescribeNewMap(const KDMap& inMap);
/// The camera looks at inCenter, the minimap shows the new map and the game
/// scene is rebuilt; the map's description goes to the log.
void KDSEShowNewMap(KDMap& inMap, const GE3DPoint& inCenter);
