#pragma once
// The comb remover shared by the overlay and the deinterlacer: odd rows that stand out from both
// vertical neighbours are replaced by their average. One Deinterlacer per filter; not shared
// between threads.
#include <cstdint>
#include <vector>

#include "graph/dv_codec.h"

namespace velinor {

// `source` and `output` are 24-bit pictures of the same size (stride may differ). Rows are counted
// from the top of the picture, as the display shows them; odd rows below row 0 and above the last
// row are the only ones written. The masks are kept between calls so a steady stream allocates
// nothing.
class Deinterlacer {
public:
    void DeinterlaceBitmap(const BgrPicture& source, BgrPicture& output);
    // The same on raw buffers: `width` x `height` pixels, rows bottom-up, `stride` bytes each.
    // `output` may not overlap `source`.
    void DeinterlaceRows(const uint8_t* source, uint8_t* output, int width, int height, size_t stride);
    // The same in place on the DV codec's planes, rows top-down: the result is what
    // DeinterlaceRows does to PlanesToBgr of the planes, put back with WriteBackChanges.
    void DeinterlacePlanes(uint8_t* planes, const DvYuvLayout& layout);
    // After either routine: the pixels of odd row `y` found combed (1) and mended, `width` of
    // them, rows counted from the top.
    const uint8_t* DecisionRow(int y) const;

private:
    void mendPlanes(int y, const uint8_t* row, const uint8_t* pairedRow, const uint8_t* touched,
                    uint8_t* luma, uint8_t* cb, uint8_t* cr, const DvYuvLayout& layout);

    std::vector<uint8_t> m1_, m2_;
    size_t decisionWidth_ = 0;
    std::vector<uint8_t> rgb_;  // planar R, G, B of three rows, and a row of each chroma spread out
};

}  // namespace velinor
