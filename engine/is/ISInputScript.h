// An input script: window and input events stamped by the interface loop's
// pass number, pushed as if a person acted when that pass comes. Test builds
// run the game under a virtual display with one; other builds refuse them.
//
// One step a line; '#' starts a comment line:
//   <pass> key <code> down|up        an engine key code
//   <pass> type <text>               typed text (the rest of the line)
//   <pass> move <x> <y>              pointer to window pixels
//   <pass> press|release|click <button> <x> <y>   button 0 left, 1 right, 2 middle, 3 and 4 the side buttons
//   <pass> window close|minimize|restore|focuslost|focusgained|screenshot
//   <pass> wait <path>               the script's passes stand still until
//                                    the file exists (another program's cue);
//                                    the first held pass logs the path
//   <pass> frames <n>                the script's passes stand still until
//                                    the window has presented n more frames,
//                                    so that what the steps before changed
//                                    has been drawn
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/ge/GEInputEvents.h"
#include "engine/ge/GEWindowEvents.h"

/// Bounds of a script: lines, passes and coordinates.
inline constexpr uint32_t kisMaxScriptSteps = 100000;
inline constexpr uint32_t kisMaxScriptPass = 10000000;
inline constexpr int32_t kisMaxScriptCoordinate = 100000;
inline constexpr size_t kisMaxScriptPath = 4096;
inline constexpr uint32_t kisMaxScriptFrames = 1000;

struct ISScriptStep {
  uint32_t mPass = 0;
  bool mWindowEvent = false;
  GEWindowEvent mWindow = kgeWindowEventNone;
  std::vector<GEInputEvent> mInput;  ///< one, or two for a click
  std::string mWaitPath;             ///< a wait step's file
  uint32_t mFrames = 0;              ///< a frames step's count of frames
};

class ISInputScript {
 public:
  /// Reads inText; a line that is not a step refuses the whole script
  /// (keseCorruptData, with the line number in outErrorLine).
  static ESResult Parse(const std::string& inText, std::vector<ISScriptStep>& outSteps, uint32_t& outErrorLine);
  /// Whether this build runs input scripts at all.
  static bool GetAllowed();

  /// Reads a script file; refused outside test builds (keseUnsupported).
  ESResult Load(const std::string& inPath);
  void SetSteps(std::vector<ISScriptStep> inSteps);
  /// The count of frames the window has presented. Without one a frames
  /// step holds nothing (there is no picture to wait for).
  void SetFrameCounter(std::function<uint64_t()> inCounter) { mFrameCounter = std::move(inCounter); }
  /// Pushes the steps of the next pass (call once per pass); returns the pass run.
  /// A wait step whose file is missing, or a frames step whose frames have
  /// not all been presented, holds the script on its pass.
  uint32_t RunPass();
  bool GetFinished() const { return mNext >= mSteps.size(); }
  bool GetLoaded() const { return !mSteps.empty(); }

 private:
  std::vector<ISScriptStep> mSteps;  ///< by pass, in file order within a pass
  size_t mNext = 0;
  uint32_t mPass = 0;
  std::function<uint64_t()> mFrameCounter;
  bool mHolding = false;      ///< the step at mNext has held the script
  uint64_t mHoldFrame = 0;    ///< the frame count when a frames step began to hold
};
