// Small events: the editors sub-menu's buttons, the settings screen's way
// to the custom hot keys, the game screen's formation buttons and the
// settings screen's brightness slider. Interface thread.
#pragma once

#include <cstdint>

#include "kadrel/ui/KDUICustomHotKeys.h"
#include "kadrel/ui/KDUIScreenEvents.h"

inline constexpr uint32_t kkdseEditorsForm = 9;
inline constexpr uint32_t kkdseCampaignEditorForm = 24;

/// The editors sub-menu's events: 186 opens it, 188 goes back, 189 opens
/// the campaign editor, 29 and 187 start the scenario editor.
class KDUIEEditorsEvent : public KDUINamedEvent {
 public:
  explicit KDUIEEditorsEvent(uint32_t inID) : mID(inID) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override;

 private:
  uint32_t mID;
};

/// The settings screen's custom hot-key button: the same steps as the
/// editors menu's.
class KDUIEGSECustomHotKeysEvent : public KDUIEEEECustomHotKeys {
 public:
  const char* GetClassName() const override { return "KDUIEGSECustomHotKeysEvent"; }
};

/// A formation button of the game screen: formation types 0 to 6.
class KDUIEFormationChange : public KDUINamedEvent {
 public:
  explicit KDUIEFormationChange(int32_t inType) : mType(inType) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIEFormationChange"; }
  int32_t GetType() const { return mType; }

 private:
  int32_t mType;
};

/// The brightness slider: its argument is the slider's position out of
/// the range maximum given at making.
class KDBrightnessSliderEvent : public KDUINamedEvent {
 public:
  explicit KDBrightnessSliderEvent(uint32_t inRangeMaximum) : mRangeMaximum(inRangeMaximum) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDBrightnessSliderEvent"; }

 private:
  uint32_t mRangeMaximum;
};

/// The event of database id inID among 29, 186 to 189 and 241 to 247, or null.
UIEvent* KDCreateSmallEvent(uint32_t inID);
