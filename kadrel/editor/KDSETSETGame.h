// The game effects' editors (category 5): the category editor and its nine
// type editors (time of day, day cycle, calamity, graphic effect, the two
// cinematic types, counter, weather, next scenario). Each shows part of the
// shared control set and reads it back into the effect record. A combo with
// no line keeps the calamity kind, file name, place and cinematic area.
// Interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kadrel/editor/KDSETSEffectType.h"


class KDSETSETGame : public KDSETSETCategory {
 public:
  explicit KDSETSETGame(KDSETriggerScreen* inScreen);
  int32_t& Action(KDSMEffect& ioEffect) const override;
};

/// Action 0: the hour 0..23 on a slider.
class KDSETSETGameDayNight : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
};

/// Action 1: the day's length.
class KDSETSETGameCycleTime : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
};

/// The "in an area" / "at an object" radios ([0], [1]) with the place combo
/// ([2] under label [3]) that the calamity and graphic-effect types share.
struct KDSETSETGamePlace {
  /// Lists areas (inAtArea) or objects in the combo and relabels it.
  static void ListPlaces(KDSETSEControlSet& ioControls, bool inAtArea);
  static void LayOut(KDSETSEControlSet& ioControls, float inY);
  static void Fill(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls);
  static void Read(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls);
  static void Hide(KDSETSEControlSet& ioControls);
};

class KDSETSETGameCalamity : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
  /// The kinds offered, in the combo's line order.
  const std::vector<int32_t>& GetKinds() const { return mKinds; }

 private:
  std::vector<int32_t> mKinds;
};

class KDSETSETGameGraphicEffect : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
  /// Shows the object-only rows (sub-part combo and number) or hides them.
  static void ShowObjectRows(KDSETSEControlSet& ioControls, bool inShown);
};

/// Action 4: cinematic mode at a speed step 0..29, on an area.
class KDSETSETGameStartCinematic : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
};

class KDSETSETGameEndCinematic : public KDSETSETEmpty {};
class KDSETSETGameLoadNextScenario : public KDSETSETEmpty {};

/// Action 6: start (with its seconds, text and options), pause, resume or
/// stop the on-screen counter.
class KDSETSETGameCounter : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
  /// The rows of operation inRadio (4 = start, 5..7 the others).
  static void ShowOperationRows(KDSETSEControlSet& ioControls, size_t inRadio);
};

/// Action 7: the environment file, faded in over seconds stored as ms.
class KDSETSETGameAmbientWeather : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
  /// Seconds typed → ms rounded down: no finite number gives 0, others are
  /// clamped to the int range.
  static int32_t ReadMilliseconds(const std::string& inText);
};

/// A place radio's click (calamity), one event per radio: the area radio
/// ([0], control 2440) lists the areas, the other the objects; line 0.
class KDSEEGCPlace : public UIEvent {
 public:
  KDSEEGCPlace(KDSETSEControlSet* inControls, bool inAreaRadio) : mControls(inControls), mAreaRadio(inAreaRadio) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 protected:
  KDSETSEControlSet* mControls;  ///< not owned
  bool mAreaRadio;
};

/// The place radios' click (graphic effect): as KDSEEGCPlace, and the
/// object-only rows follow.
class KDSEEPlace : public KDSEEGCPlace {
 public:
  using KDSEEGCPlace::KDSEEGCPlace;
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// One counter radio's click (set index 4..7): shows the rows it uses.
class KDSETSETGCRadioChanged : public UIEvent {
 public:
  KDSETSETGCRadioChanged(KDSETSEControlSet* inControls, size_t inRadio) : mControls(inControls), mRadio(inRadio) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSEControlSet* mControls;  ///< not owned
  size_t mRadio;
};
