// The game form's column of chat lines: a new message scrolls the column up
// and takes the bottom line; what does not fit continues on further lines.
// Interface thread, under the UI manager's lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/UITypes.h"

class KDUICChatLine;

class KDUIChatColumn {
 public:
  /// The column's lines, top first (owned by the form).
  void SetLines(std::vector<KDUICChatLine*> inLines) { mLines = std::move(inLines); }
  const std::vector<KDUICChatLine*>& GetLines() const { return mLines; }
  /// Adds a message at the bottom; returns how many lines it took (0 when
  /// the column has no lines or nothing of it could be placed).
  uint32_t AddMessage(const UIColour& inNameColour, const std::string& inName, const std::string& inPrefix,
                      const std::string& inMessage, uint32_t inDuration, bool inFlag);
  /// Once a pass: lines whose time ran out are hidden.
  void Update();
  /// While the column cannot be seen its lines' time stands still, so that
  /// a message that came meanwhile is shown for its whole time once it can.
  void SetHeld(bool inHeld);

 private:
  /// Each line takes a copy of the one below it (or hides).
  void Scroll();

  std::vector<KDUICChatLine*> mLines;
};
