// The random-map form (form 62), opened from the set-up lobby's map button:
// the host picks the game's random-map type from up to fifteen picture
// buttons with their names and a combo box of the further types. Interface
// thread, under the UI manager's lock; the set-up is written under its own
// lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ui/UITypes.h"
#include "kadrel/ui/KDUIScreenEvents.h"

/// The form and its controls: picture buttons 9, 11, ..., 37 with their name
/// labels 8, 10, ..., 36; combo box 2 of the further types; control 1;
/// Cancel 3 and Accept 4.
inline constexpr uint32_t kkdrmForm = 62;
inline constexpr uint32_t kkdrmCombo = 2;
inline constexpr uint32_t kkdrmCancel = 3;
inline constexpr uint32_t kkdrmAccept = 4;
inline constexpr uint32_t kkdrmFirstLabel = 8;
inline constexpr uint32_t kkdrmPictureButtons = 15;

/// The form's events: its opening (KDUIERMEOpenRandomMapForm), a picture
/// button or the combo box chosen (KDUIERMESelectRandomMapType), Accept
/// (KDUIERMEAcceptRandomMapType) and Cancel (KDUIERMECancel).
class KDUIERandomMapEvent : public KDUINamedEvent {
 public:
  enum Kind : uint32_t { kOpen, kSelect, kAccept, kCancel };
  /// inPair: the picture button a select or accept event belongs to, -1
  /// for the combo box.
  explicit KDUIERandomMapEvent(Kind inKind, int32_t inPair = -1) : mKind(inKind), mPair(inPair) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override;

 private:
  Kind mKind;
  int32_t mPair;
};

/// The random-map type each of the form's picture buttons shows, by
/// button (-1 for a button left free), and the types of the combo box, in
/// the order of the types: the first fifteen types with a display name get
/// a button, every other type goes to the combo box.
struct KDRandomMapChoices {
  std::vector<int32_t> mButtons;
  std::vector<uint32_t> mListed;
};
KDRandomMapChoices KDRandomMapArrangeTypes(const std::vector<int32_t>& inDisplayNames);

/// Opens the random-map form over the lobby (the lobby's map button).
void KDUIERandomMapOpen();

/// The preview picture of random-map type inType (its own, else the
/// placeholder every type without one shows) stretched over inRectangle
/// (window pixels), taking the picture's rows from inV0 to inV1 (0 .. 1) and
/// multiplied by inColour; null when no picture can be loaded. Interface
/// thread; the drawing holds its own reference to the texture.
std::shared_ptr<const UIDrawHook> KDRandomMapPreviewDrawing(uint32_t inType, const UIRectangle& inRectangle,
                                                            float inV0 = 0.0f, float inV1 = 1.0f,
                                                            const UIColour& inColour = UIColour{1.0f, 1.0f, 1.0f, 1.0f});
/// The text combo box 2 shows while the chosen type is none of its lines.
inline constexpr uint32_t kkdrmOtherTypesString = 31718;
