#include "filters/yuv_bgr.h"

#include <cstring>

#include "platform/pixel_loops.h"

namespace velinor {

VELINOR_PIXEL_LOOP void YuvRowToBgr(const uint8_t* __restrict luma, const uint8_t* __restrict cb,
                                    const uint8_t* __restrict cr, int width, int step,
                                    uint8_t* __restrict bgr) {
    for (int x = 0; x < width; ++x) {
        const int c = 298 * (luma[x] - 16), d = cb[x / step] - 128, e = cr[x / step] - 128;
        bgr[3 * x] = Clamp8((c + 516 * d + 128) >> 8);
        bgr[3 * x + 1] = Clamp8((c - 100 * d - 208 * e + 128) >> 8);
        bgr[3 * x + 2] = Clamp8((c + 409 * e + 128) >> 8);
    }
}

void PlanesToBgr(std::span<const uint8_t> planes, const DvYuvLayout& layout, BgrPicture& picture) {
    if (picture.width != layout.width || picture.height != layout.height)
        picture.resize(layout.width, layout.height);
    const int sx = layout.width / layout.chromaWidth, sy = layout.height / layout.chromaHeight;
    const uint8_t* luma = planes.data();
    const uint8_t* cb = luma + layout.lumaBytes();
    const uint8_t* cr = cb + layout.chromaBytes();
    for (int y = 0; y < layout.height; ++y) {
        const size_t chromaRow = static_cast<size_t>(y / sy) * static_cast<size_t>(layout.chromaWidth);
        YuvRowToBgr(luma + static_cast<size_t>(y) * static_cast<size_t>(layout.width), cb + chromaRow,
                    cr + chromaRow, layout.width, sx, picture.rowFromTop(y));
    }
}

void WriteBackChanges(const BgrPicture& original, const BgrPicture& changed, const DvYuvLayout& layout,
                      std::span<uint8_t> planes) {
    const int sx = layout.width / layout.chromaWidth, sy = layout.height / layout.chromaHeight;
    uint8_t* luma = planes.data();
    uint8_t* cb = luma + layout.lumaBytes();
    uint8_t* cr = cb + layout.chromaBytes();
    for (int cy = 0; cy < layout.chromaHeight; ++cy)
        for (int cx = 0; cx < layout.chromaWidth; ++cx) {
            bool touched = false;
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < sy; ++dy) {
                const int y = cy * sy + dy;
                const uint8_t* before = original.rowFromTop(y);
                const uint8_t* after = changed.rowFromTop(y);
                for (int dx = 0; dx < sx; ++dx) {
                    const int x = cx * sx + dx;
                    const uint8_t* a = after + 3 * static_cast<size_t>(x);
                    for (int ch = 0; ch < 3; ++ch) sum[ch] += a[ch];
                    if (std::memcmp(before + 3 * static_cast<size_t>(x), a, 3) == 0) continue;
                    touched = true;
                    luma[static_cast<size_t>(y) * static_cast<size_t>(layout.width) +
                         static_cast<size_t>(x)] = Clamp8(LumaOf(a));
                }
            }
            if (!touched) continue;
            const int n = sx * sy;
            const size_t c =
                static_cast<size_t>(cy) * static_cast<size_t>(layout.chromaWidth) + static_cast<size_t>(cx);
            const int b = (sum[0] + n / 2) / n, g = (sum[1] + n / 2) / n, r = (sum[2] + n / 2) / n;
            cb[c] = Clamp8(CbOf(b, g, r));
            cr[c] = Clamp8(CrOf(b, g, r));
        }
}

}  // namespace velinor
