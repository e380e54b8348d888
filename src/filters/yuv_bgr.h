#pragma once
// Between the DV codec's planes (BT.601 studio range) and 24-bit BGR pictures, pixel by pixel,
// in integers, so that every filter that goes through BGR and back gives the same bytes.
#include <algorithm>
#include <cstdint>
#include <span>

#include "graph/dv_codec.h"

namespace velinor {

inline uint8_t Clamp8(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

inline void YuvToBgr(int y, int cb, int cr, uint8_t* bgr) {
    const int c = 298 * (y - 16), d = cb - 128, e = cr - 128;
    bgr[0] = Clamp8((c + 516 * d + 128) >> 8);
    bgr[1] = Clamp8((c - 100 * d - 208 * e + 128) >> 8);
    bgr[2] = Clamp8((c + 409 * e + 128) >> 8);
}
inline int LumaOf(const uint8_t* bgr) {
    return ((66 * bgr[2] + 129 * bgr[1] + 25 * bgr[0] + 128) >> 8) + 16;
}
inline int CbOf(int b, int g, int r) {
    return ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
}
inline int CrOf(int b, int g, int r) {
    return ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
}

// One row of `width` pixels to BGR, each pixel with the chroma sample it falls in (`step` luma
// samples per chroma sample).
void YuvRowToBgr(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr, int width, int step,
                 uint8_t* bgr);

// The planes of `layout` as a bottom-up BGR picture of the same size.
void PlanesToBgr(std::span<const uint8_t> planes, const DvYuvLayout& layout, BgrPicture& picture);

// Puts back into the planes the pixels that `changed` holds differently from `original` (both
// BGR of the planes' size): their luma, and the chroma of every sample one of them falls in,
// from the mean of the sample's pixels. The other samples keep their exact values.
void WriteBackChanges(const BgrPicture& original, const BgrPicture& changed, const DvYuvLayout& layout,
                      std::span<uint8_t> planes);

}  // namespace velinor
