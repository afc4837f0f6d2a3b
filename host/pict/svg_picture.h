// A QuickDraw picture drawn as an SVG element, for HTML pages: lines, rectangles, rounded
// rectangles, ovals, arcs, polygons and regions as SVG shapes with the pen's size, its patterns
// as SVG patterns, text with its font, size and face, and bitmaps as PNG images inside it. What
// the picture holds that is not drawn (clipping, transfer modes, comments of no effect,
// reserved opcodes, a bitmap past the budget, an early end of the data) is said in an XML
// comment inside the element; the rest still shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/pict/pict_reader.h"

namespace mwp1::host::pict {

// `idPrefix` makes the ids of the element's patterns unique in the page ("pict1-").
std::string PictToSvg(const uint8_t *data, size_t size, int widthPt, int heightPt,
                      const std::string &idPrefix, PictInfo *info = nullptr);

// A comment's text for what was not drawn: "not drawn: Clip (0x0001), ..." and the reader's
// error; "" when everything was.
std::string NotDrawnNote(const PictInfo &info);

}  // namespace mwp1::host::pict
