// An online script: the online screens' calls made in order from a file, so
// that headless machines meet on the online service as players do through
// forms 48, 49, 50, 60 and 26. Test builds run one named after the
// command-line word "-onlinescript" (which takes only the file's path);
// other builds refuse them, as they refuse input scripts.
//
// One step a line; '#' starts a comment line. A step waits until it can
// act, then logs "KDOnlineScript: step N <verb> done", and the next one
// begins:
//   logon <email> <password>     the log-on form's button
//   channel <name>               the welcome form's join on that channel
//   host <max> <password|-> <room name>   form 50's Create game
//   join <room name>             form 50's join on that room's row
//   password <password>          form 60's OK, once form 60 shows
//   form <id>                    waits until form id is visible
//   seated <name>                waits until a human of that name holds a
//                                set-up slot (logs "as host" on the server)
//   whisper <nick> <text>        form 50's "/w nick text"
//   whispered <nick>             waits until nick's whisper has come
//   ignore <nick>                the player list's Ignore on nick's row
//   ignoring <nick>              waits until nick is named on the ignore list
//   automatch                    the welcome form's automatch, stored settings
//   wait <path>                  waits until the file exists
//   mark <path>                  writes the file (another program's cue)
//   quit                         ends the program
// Interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"

/// Bounds of a script: lines and the length of one line.
inline constexpr size_t kkdMaxOnlineScriptSteps = 1000;
inline constexpr size_t kkdMaxOnlineScriptLine = 1024;

struct KDOnlineScriptStep {
  std::string mVerb;
  std::vector<std::string> mWords;  ///< the words after the verb; a name or text is the rest of the line, whole
};

class KDOnlineScript {
 public:
  /// Reads inText; an unknown verb, missing words, an over-long line or too
  /// many steps refuse the whole script (keseCorruptData, the line number
  /// in outErrorLine).
  static ESResult Parse(const std::string& inText, std::vector<KDOnlineScriptStep>& outSteps, uint32_t& outErrorLine);
  /// Reads a script file; refused outside test builds (keseUnsupported).
  ESResult Load(const std::string& inPath);
  bool GetLoaded() const { return !mSteps.empty(); }
  bool GetFinished() const { return mNext >= mSteps.size(); }
  /// What the quit step calls.
  void SetQuit(std::function<void()> inQuit) { mQuit = std::move(inQuit); }
  /// Tries the current step once (call once per interface pass); a step
  /// done lets the next one try on the next pass.
  void RunPass();

 private:
  bool TryStep(const KDOnlineScriptStep& inStep, std::string& outNote);

  std::vector<KDOnlineScriptStep> mSteps;
  size_t mNext = 0;
  std::function<void()> mQuit;
};
