// Fuzzes list rows as any text lays them out: the markup reader and a list
// box's drawing of the row selected, with its background, column frame,
// column widths and the cut of text at a column's edge.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIMarkup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  const std::string theText(reinterpret_cast<const char*>(inData), inSize);
  UIControlRecord theRecord;
  theRecord.mPixelHeight = 12;
  UIListBox theList(nullptr, theRecord, {10, 20, 300, 200});
  theList.AppendLine(theText);
  theList.SetCurrentSelection(0);
  UIDrawList theItems;
  theList.CopyData(theItems);
  // The row's backgrounds lie under its selection.
  size_t theBacks = 0;
  for (const UIMarkupLine& theLine : UIMarkup::Parse(theText, UIColour{})) theBacks += theLine.mBackPicture.empty() ? 0 : 1;
  if (theItems.size() < 2 + theBacks) __builtin_trap();
  for (size_t i = 1; i <= theBacks; ++i) {
    if (theItems[i].mKind != UIDrawItem::kPicture || theItems[i].mRectangle.mWidth != 300.0f) __builtin_trap();
  }
  if (theItems[1 + theBacks].mKind != UIDrawItem::kRectangle) __builtin_trap();
  return 0;
}
