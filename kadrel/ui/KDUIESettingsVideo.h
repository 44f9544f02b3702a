// The video tab of the settings screen (form 5): the 4:3 display modes of a
// rendering system's card, largest first, the tab's fill from a preference
// block, its steps of OK and the check whether the display must change.
// Interface thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GEDisplayMode.h"
#include "kadrel/core/KDDisplayServices.h"

class KDPreferenceData;
class UIForm;

/// Controls of the video tab, by id in form 5.
inline constexpr uint32_t kkdgsCardCombo = 6;
inline constexpr uint32_t kkdgsRasterizerList = 8;
inline constexpr uint32_t kkdgsModeList = 10;
inline constexpr uint32_t kkdgsBloodCheck = 13;
inline constexpr uint32_t kkdgsQualitySlider = 15;
inline constexpr uint32_t kkdgsQualityLabelA = 67;
inline constexpr uint32_t kkdgsQualityLabelB = 68;
inline constexpr uint32_t kkdgsQualityNotice = 100;
inline constexpr uint32_t kkdgsModelDetailLabel = 74;
inline constexpr uint32_t kkdgsModelDetailCombo = 75;
inline constexpr uint32_t kkdgsShadowCombo = 86;
inline constexpr uint32_t kkdgsReflectionsCheck = 87;
inline constexpr uint32_t kkdgsBrightnessSlider = 115;
inline constexpr uint32_t kkdgsAnimationsCheck = 117;
/// The change flag that asks for the stored display mode once the form closes.
inline constexpr uint32_t kkdgsNewDisplayModeFlag = 8;

/// The mode order: wider first, then taller, deeper, then the higher third
/// value (the refresh rate).
bool KDSettingsModeBefore(const GEDisplayMode& inA, const GEDisplayMode& inB);
/// The modes of card inCard of rendering system inRasterizer in inTable whose
/// height / width is 0.75 exactly, sorted by the mode order; empty when
/// either index is not in the table.
std::vector<GEDisplayMode> KDSettingsModeList(const std::vector<KDRasterizerModeList>& inTable, uint32_t inRasterizer,
                                              uint32_t inCard);
/// The line to preselect: the last mode with inStored's size and depth, else
/// the first with inDefault's, else 0.
int32_t KDSettingsModeLine(const std::vector<GEDisplayMode>& inModes, const KDPreferenceData& inStored,
                           const KDPreferenceData& inDefault);

/// Fills the video tab from the block inCopy (rendering systems, cards,
/// modes, detail, quality and brightness); inInGame hides what cannot change
/// during a game.
void KDFillSettingsVideoTab(UIForm& ioForm, const KDPreferenceData& inCopy, bool inInGame);
/// Refills the cards of the selected rendering system, then nothing else.
void KDFillSettingsCards(UIForm& ioForm, const KDPreferenceData& inCopy);
/// Refills the display modes of the selected rendering system and card.
void KDFillSettingsModes(UIForm& ioForm, const KDPreferenceData& inCopy);

/// The selected rendering system and card (0 where nothing is selected).
void KDSettingsSelectedCard(const UIForm& inForm, uint32_t& outRasterizer, uint32_t& outCard);
/// The video steps of OK into the live preferences, for the rendering
/// system and card inRasterizer and inCard.
void KDApplySettingsVideoTab(const UIForm& inForm, uint32_t inRasterizer, uint32_t inCard);
/// After OK: another rendering system or card is posted to the interface
/// thread; another mode of the same card gives kkdgsNewDisplayModeFlag;
/// else 0. Nothing without a selected mode that the mode list holds.
uint32_t KDCheckSettingsDisplayChange(const UIForm& inForm);

/// The rendering system list (73) and the card box (72) changed: refill the
/// dependent list when its text differs from the last one this run.
void KDSettingsRasterizerChanged(UIForm& ioForm);
void KDSettingsCardChanged(UIForm& ioForm);
/// Forgets the last rendering-system and card texts (a new run).
void KDForgetSettingsListTexts();

/// Shows or hides a control of form 5 as its tab allows (defined with the
/// settings events: a control of a hidden tab stays hidden until its tab
/// is chosen).
void KDSetSettingsControlShown(UIForm& ioForm, uint32_t inControl, bool inShown);
