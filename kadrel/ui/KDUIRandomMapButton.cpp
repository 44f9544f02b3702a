// The random-map button: name, preview and double click.
#include "kadrel/ui/KDUIRandomMapButton.h"

#include <cstddef>

#include "engine/ui/UIMarkup.h"
#include "kadrel/random_map/KDRandomMap.h"

void KDUIRandomMapButton::SetRandomMap(int32_t inIndex) {
  if (inIndex < 0 || static_cast<uint32_t>(inIndex) >= KDRandomMap::GetNumberOfTypes()) {
    mRandomMap = -1;
    SetText(std::string());
    return;
  }
  mRandomMap = inIndex;
  // A script's name is a file name: shown as it is, never read as markup.
  SetText(UIMarkup::Escape(KDRandomMap::GetTypeDisplayName(static_cast<uint32_t>(inIndex)).ToUTF8()));
}

void KDUIRandomMapButton::SetPreview(const std::string& inPicture) {
  if (inPicture == mPreview) return;
  mPreview = inPicture;
  Invalidate();
}

bool KDUIRandomMapButton::DoubleClick(const UIPoint& inPoint, uint32_t inButton) {
  if (inButton != 0) return false;
  FireTrigger(kDoubleClickTrigger, reinterpret_cast<uintptr_t>(this));
  mFlag = true;
  // The second press of a double click presses the button as the first did.
  return MouseDown(inPoint, inButton);
}

void KDUIRandomMapButton::CopyData(UIDrawList& outItems) const {
  const size_t theFirst = outItems.size();
  UIButton::CopyData(outItems);
  // The preview lies on the button's face, under its text, and shows only
  // while the button rests: a pressed button shows its own look.
  if (mPreview.empty() || GetPressed()) return;
  UIDrawItem thePicture;
  thePicture.mKind = UIDrawItem::kPicture;
  thePicture.mRectangle = mRectangle;
  thePicture.mPicture = mPreview;
  outItems.insert(outItems.begin() + static_cast<std::ptrdiff_t>(theFirst + 1), std::move(thePicture));
}
