// What a screen keeps with its form beyond controls: the game derives one
// per screen that carries state between its events (the scenario about to
// start, a chat log). The form owns it and deletes it with itself.
#pragma once

class UIFormManager {
 public:
  UIFormManager() = default;
  virtual ~UIFormManager() = default;
  UIFormManager(const UIFormManager&) = delete;
  UIFormManager& operator=(const UIFormManager&) = delete;
};
