#include "filters/deinterlace.h"

#include <cstring>

#include "filters/yuv_bgr.h"
#include "platform/pixel_loops.h"

namespace velinor {

namespace {

// A pixel brighter or darker than both vertical neighbours, weighted like luminance (R 3, G 6,
// B 1), counts as combed above this value.
constexpr int kCombThreshold = 3001;

// Isolated detections are noise, not combing: a detection stands only beside another.
VELINOR_PIXEL_LOOP void KeepNeighbouredDetections(const uint8_t* __restrict found, uint8_t* __restrict mask,
                                                  size_t width) {
    if (width < 2) {
        if (width) mask[0] = 0;
        return;
    }
    mask[0] = found[0] & found[1];
    for (size_t x = 1; x + 1 < width; ++x) mask[x] = found[x] & (found[x - 1] | found[x + 1]);
    mask[width - 1] = found[width - 1] & found[width - 2];
}

// A row's chroma samples spread over the `width` pixels they cover, `Step` pixels each.
template <size_t Step>
void SpreadChroma(const uint8_t* __restrict chroma, uint8_t* __restrict row, size_t width) {
    for (size_t x = 0; x < width / Step; ++x)
        for (size_t k = 0; k < Step; ++k) row[x * Step + k] = chroma[x];
}
void SpreadChroma(const uint8_t* __restrict chroma, uint8_t* __restrict row, size_t width, size_t step) {
    if (step == 2) return SpreadChroma<2>(chroma, row, width);
    if (step == 4) return SpreadChroma<4>(chroma, row, width);
    for (size_t x = 0; x < width; ++x) row[x] = chroma[x / step];
}

// A row of the planes as three planar rows of R, G and B, exactly as YuvToBgr gives them.
VELINOR_PIXEL_LOOP void RowToRgb(const uint8_t* __restrict luma, const uint8_t* __restrict cb,
                                 const uint8_t* __restrict cr, uint8_t* __restrict r, uint8_t* __restrict g,
                                 uint8_t* __restrict b, size_t width) {
    for (size_t x = 0; x < width; ++x) {
        const int c = 298 * (luma[x] - 16), d = cb[x] - 128, e = cr[x] - 128;
        b[x] = Clamp8((c + 516 * d + 128) >> 8);
        g[x] = Clamp8((c - 100 * d - 208 * e + 128) >> 8);
        r[x] = Clamp8((c + 409 * e + 128) >> 8);
    }
}

// 1 where a pixel of an odd row is brighter or darker than both vertical neighbours, weighted
// like luminance, on planar R, G, B rows (3 per row: R, G, B, `width` each).
VELINOR_PIXEL_LOOP void FindCombingRgb(const uint8_t* __restrict above, const uint8_t* __restrict row,
                                       const uint8_t* __restrict below, uint8_t* __restrict mask,
                                       size_t width) {
    const uint8_t *ar = above, *ag = above + width, *ab = above + 2 * width;
    const uint8_t *cr = row, *cg = row + width, *cb = row + 2 * width;
    const uint8_t *br = below, *bg = below + width, *bb = below + 2 * width;
    for (size_t x = 0; x < width; ++x) {
        const int red = (ar[x] - cr[x]) * (br[x] - cr[x]);
        const int green = (ag[x] - cg[x]) * (bg[x] - cg[x]);
        const int blue = (ab[x] - cb[x]) * (bb[x] - cb[x]);
        mask[x] = 3 * red + 6 * green + blue >= kCombThreshold ? 1 : 0;
    }
}

// Where the mask is set, each channel of the row takes the average of the rows around it;
// `touched` is 1 where that changed the pixel.
VELINOR_PIXEL_LOOP void MendRgbRow(const uint8_t* __restrict above, uint8_t* __restrict row,
                                   const uint8_t* __restrict below, const uint8_t* __restrict mask,
                                   uint8_t* __restrict touched, size_t width) {
    for (size_t x = 0; x < width; ++x) touched[x] = 0;
    for (size_t k = 0; k < 3; ++k) {
        const uint8_t* a = above + k * width;
        const uint8_t* b = below + k * width;
        uint8_t* c = row + k * width;
        for (size_t x = 0; x < width; ++x) {
            const uint8_t mended = static_cast<uint8_t>((a[x] + b[x]) / 2);
            const uint8_t value = mask[x] ? mended : c[x];
            touched[x] |= value != c[x] ? 1 : 0;
            c[x] = value;
        }
    }
}

}  // namespace

void Deinterlacer::DeinterlaceBitmap(const BgrPicture& source, BgrPicture& output) {
    if (output.width != source.width || output.height != source.height || output.stride != source.stride)
        output.resize(source.width, source.height);
    if (output.stride == source.stride) {
        DeinterlaceRows(source.pixels.data(), output.pixels.data(), source.width, source.height,
                        source.stride);
        return;
    }
    BgrPicture copy = source;
    DeinterlaceRows(copy.pixels.data(), output.pixels.data(), source.width, source.height, source.stride);
}

void Deinterlacer::DeinterlaceRows(const uint8_t* source, uint8_t* output, int width, int height,
                                   size_t stride) {
    if (width <= 0 || height <= 0) return;
    std::memcpy(output, source, stride * static_cast<size_t>(height));
    const size_t w = static_cast<size_t>(width);
    // Only odd rows of the masks are written and read.
    m1_.resize(w * static_cast<size_t>(height));
    m2_.resize(m1_.size());
    decisionWidth_ = w;
    const auto rowFromTop = [&](const uint8_t* base, int y) {
        return base + stride * static_cast<size_t>(height - 1 - y);
    };
    for (int y = 1; y < height - 1; y += 2) {
        const uint8_t* a = rowFromTop(source, y - 1);
        const uint8_t* c = rowFromTop(source, y);
        const uint8_t* b = rowFromTop(source, y + 1);
        uint8_t* m = m1_.data() + w * static_cast<size_t>(y);
        for (size_t x = 0; x < w; ++x) {
            const size_t i = 3 * x;
            const int blue = (a[i] - c[i]) * (b[i] - c[i]);
            const int green = (a[i + 1] - c[i + 1]) * (b[i + 1] - c[i + 1]);
            const int red = (a[i + 2] - c[i + 2]) * (b[i + 2] - c[i + 2]);
            m[x] = 3 * red + 6 * green + blue >= kCombThreshold ? 1 : 0;
        }
    }
    // Isolated detections are noise, not combing.
    for (int y = 1; y < height - 1; y += 2) {
        const uint8_t* m = m1_.data() + w * static_cast<size_t>(y);
        uint8_t* out = m2_.data() + w * static_cast<size_t>(y);
        for (size_t x = 0; x < w; ++x)
            out[x] = m[x] && ((x > 0 && m[x - 1]) || (x + 1 < w && m[x + 1])) ? 1 : 0;
    }
    for (int y = 1; y < height - 1; y += 2) {
        const uint8_t* a = rowFromTop(source, y - 1);
        const uint8_t* b = rowFromTop(source, y + 1);
        uint8_t* o = output + stride * static_cast<size_t>(height - 1 - y);
        const uint8_t* m = m2_.data() + w * static_cast<size_t>(y);
        for (size_t x = 0; x < w; ++x) {
            if (!m[x]) continue;
            const size_t i = 3 * x;
            o[i] = static_cast<uint8_t>((a[i] + b[i]) / 2);
            o[i + 1] = static_cast<uint8_t>((a[i + 1] + b[i + 1]) / 2);
            o[i + 2] = static_cast<uint8_t>((a[i + 2] + b[i + 2]) / 2);
        }
    }
}

void Deinterlacer::DeinterlacePlanes(uint8_t* planes, const DvYuvLayout& layout) {
    const int height = layout.height;
    if (layout.width <= 0 || height <= 2 || layout.chromaWidth <= 0 || layout.chromaHeight <= 0) return;
    const size_t w = static_cast<size_t>(layout.width);
    const size_t cw = static_cast<size_t>(layout.chromaWidth);
    const size_t step = w / cw;                              // 4 (4:1:1) or 2 (4:2:0)
    const int rowsPerChroma = height / layout.chromaHeight;  // 1 or 2
    if (step * cw != w || rowsPerChroma * layout.chromaHeight != height || rowsPerChroma > 2) return;
    uint8_t* luma = planes;
    uint8_t* cb = planes + layout.lumaBytes();
    uint8_t* cr = cb + layout.chromaBytes();
    // The rows are seen as the BGR picture YuvToBgr makes of them, each pixel with the chroma of
    // its sample, and decided and mended there as DeinterlaceRows does. What changed goes back
    // into the planes as WriteBackChanges puts it: the luma of each changed pixel, and the chroma
    // of its sample from the mean colour of the sample's pixels. One odd row at a time, top down:
    // the even rows never change, and a chroma row is written only after the last row that reads
    // it as it was.
    m1_.resize(w);
    m2_.resize(w * static_cast<size_t>(height));
    decisionWidth_ = w;
    rgb_.resize(11 * w);
    uint8_t* above = rgb_.data();
    uint8_t* row = above + 3 * w;
    uint8_t* below = row + 3 * w;
    uint8_t* spreadCb = below + 3 * w;
    uint8_t* spreadCr = spreadCb + w;
    const auto toRgb = [&](int y, uint8_t* out) {
        const size_t chromaRow = static_cast<size_t>(y / rowsPerChroma) * cw;
        SpreadChroma(cb + chromaRow, spreadCb, w, step);
        SpreadChroma(cr + chromaRow, spreadCr, w, step);
        RowToRgb(luma + w * static_cast<size_t>(y), spreadCb, spreadCr, out, out + w, out + 2 * w, w);
    };
    uint8_t* touched = m1_.data();
    toRgb(0, above);
    for (int y = 1; y < height - 1; y += 2) {
        toRgb(y, row);
        toRgb(y + 1, below);
        uint8_t* mask = m2_.data() + w * static_cast<size_t>(y);
        FindCombingRgb(above, row, below, touched, w);
        KeepNeighbouredDetections(touched, mask, w);
        if (std::memchr(mask, 1, w)) {
            MendRgbRow(above, row, below, mask, touched, w);
            mendPlanes(y, row, rowsPerChroma == 2 ? above : nullptr, touched, luma, cb, cr, layout);
        }
        std::swap(above, below);
    }
}

void Deinterlacer::mendPlanes(int y, const uint8_t* row, const uint8_t* pairedRow, const uint8_t* touched,
                              uint8_t* luma, uint8_t* cb, uint8_t* cr, const DvYuvLayout& layout) {
    const size_t w = static_cast<size_t>(layout.width);
    const size_t cw = static_cast<size_t>(layout.chromaWidth);
    const size_t step = w / cw;
    const size_t chromaRow = static_cast<size_t>(pairedRow ? y / 2 : y) * cw;
    const int n = static_cast<int>(step) * (pairedRow ? 2 : 1);
    uint8_t* lumaRow = luma + w * static_cast<size_t>(y);
    for (size_t cx = 0; cx < cw; ++cx) {
        // Most samples of a row hold no mended pixel.
        bool any = false;
        for (size_t x = cx * step; x < (cx + 1) * step; ++x) any |= touched[x] != 0;
        if (!any) continue;
        bool changed = false;
        int sum[3] = {0, 0, 0};  // B, G, R
        for (size_t x = cx * step; x < (cx + 1) * step; ++x) {
            const uint8_t bgr[3] = {row[2 * w + x], row[w + x], row[x]};
            for (int k = 0; k < 3; ++k) sum[k] += bgr[k];
            if (pairedRow) {
                sum[0] += pairedRow[2 * w + x];
                sum[1] += pairedRow[w + x];
                sum[2] += pairedRow[x];
            }
            if (!touched[x]) continue;
            changed = true;
            lumaRow[x] = Clamp8(LumaOf(bgr));
        }
        if (!changed) continue;
        const int b = (sum[0] + n / 2) / n, g = (sum[1] + n / 2) / n, r = (sum[2] + n / 2) / n;
        cb[chromaRow + cx] = Clamp8(CbOf(b, g, r));
        cr[chromaRow + cx] = Clamp8(CrOf(b, g, r));
    }
}

const uint8_t* Deinterlacer::DecisionRow(int y) const {
    return m2_.data() + decisionWidth_ * static_cast<size_t>(y);
}

}  // namespace velinor
