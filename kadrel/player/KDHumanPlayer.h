// The player commanded by a person, here or on another machine: a game
// player that answers true to IsHuman and keeps one unsaved text.
#pragma once

#include "kadrel/player/KDPlayer.h"

class KDHumanPlayer : public KDPlayer {
 public:
  KDHumanPlayer();
  KDHumanPlayer(const UWideString& inName, uint32_t inNumber);
  ~KDHumanPlayer() override = default;

  bool IsHuman() const override { return true; }
  virtual const UWideString& GetHumanText() const { return mHumanText; }
  virtual void SetHumanText(const UWideString& inText) { mHumanText = inText; }

 private:
  // Presentation: never saved
  UWideString mHumanText;
};
