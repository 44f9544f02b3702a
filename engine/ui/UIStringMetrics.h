// How much room a line of text takes: the layout's measure of a string and
// where a line that must fit a width is cut. The drawing back-end places
// glyphs by the face's own metrics; layout uses one advance per character
// (0.55 of the pixel height), the same that controls lay out their spans
// with, so that what is cut here also fits there.
#pragma once

#include <cstdint>
#include <string>

/// The width of inText (UTF-8) at inPixelHeight, pixels.
float UIGetStringWidth(const std::string& inText, uint32_t inPixelHeight);
/// How many characters (code points) of inText fit in inWidth pixels at
/// inPixelHeight: the whole text when it fits; a line break ends the line
/// (the index of the break is returned). 0 when not even one fits.
uint32_t UIGetStringCutOffIndex(const std::u32string& inText, uint32_t inPixelHeight, float inWidth);
