#include "filters/deinterlace.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "filters/dv_deinter.h"
#include "filters/yuv_bgr.h"

namespace velinor {
namespace {

// Rows from the top, each filled with one grey level.
BgrPicture Rows(int width, const std::vector<uint8_t>& levels) {
    BgrPicture picture;
    picture.resize(width, static_cast<int>(levels.size()));
    for (int y = 0; y < picture.height; ++y)
        std::memset(picture.rowFromTop(y), levels[size_t(y)], size_t(width) * 3);
    return picture;
}

std::vector<uint8_t> Column(const BgrPicture& picture, int x) {
    std::vector<uint8_t> levels;
    for (int y = 0; y < picture.height; ++y) levels.push_back(picture.rowFromTop(y)[3 * x]);
    return levels;
}

TEST(DeinterlaceBitmap, CombedOddRowsTakeTheirNeighboursAverage) {
    struct CombCase {
        const char* name;
        std::vector<uint8_t> rows;
        std::vector<uint8_t> expected;
    };
    // A grey step d on all three channels weighs 10 x d x d against the threshold 3 001.
    const CombCase kCases[] = {
        // Odd rows white between black rows: all but the last row become black.
        {"full combing", {0, 255, 0, 255, 0, 255}, {0, 0, 0, 0, 0, 255}},
        {"inverse combing", {255, 0, 255, 0, 255, 0}, {255, 255, 255, 255, 255, 0}},
        {"average of unequal neighbours", {10, 200, 40, 0, 0}, {10, 25, 40, 0, 0}},
        {"steady gradient", {0, 20, 40, 60, 80}, {0, 20, 40, 60, 80}},
        {"below the threshold", {0, 17, 0, 17, 0}, {0, 17, 0, 17, 0}},  // 10 x 17 x 17 = 2 890
        {"at the threshold", {0, 18, 0, 18, 0}, {0, 0, 0, 0, 0}},       // 10 x 18 x 18 = 3 240
        {"even rows never change", {255, 0, 255, 0}, {255, 255, 255, 0}},
        {"one row", {255}, {255}},
    };
    Deinterlacer deinterlacer;
    for (const auto& c : kCases) {
        const BgrPicture source = Rows(7, c.rows);  // 21 bytes per row, 24 with the padding
        BgrPicture output;
        deinterlacer.DeinterlaceBitmap(source, output);
        for (int x = 0; x < 7; ++x) EXPECT_EQ(Column(output, x), c.expected) << c.name << " column " << x;
    }
}

TEST(DeinterlaceBitmap, WeightsChannelsLikeLuminance) {
    // One channel stepping by d on the odd row: blue needs 3 001 / 1, red 3 001 / 3, green 3 001 / 6.
    struct ChannelCase {
        int channel;
        int step;
        bool combed;
    };
    const ChannelCase kCases[] = {{0, 54, false}, {0, 55, true},  {2, 31, false},
                                  {2, 32, true},  {1, 22, false}, {1, 23, true}};
    Deinterlacer deinterlacer;
    for (const auto& c : kCases) {
        BgrPicture source = Rows(4, {100, 100, 100});
        for (int x = 0; x < 4; ++x) source.rowFromTop(1)[3 * x + c.channel] = uint8_t(100 + c.step);
        BgrPicture output;
        deinterlacer.DeinterlaceBitmap(source, output);
        EXPECT_EQ(output.rowFromTop(1)[c.channel], c.combed ? 100 : 100 + c.step)
            << c.channel << " " << c.step;
    }
}

TEST(DeinterlaceBitmap, IsolatedCombedPixelsStay) {
    struct PixelCase {
        std::vector<int> combed;
        std::vector<int> changed;
    };
    const PixelCase kCases[] = {{{3}, {}},        {{0}, {}},        {{7}, {}},       {{3, 4}, {3, 4}},
                                {{0, 1}, {0, 1}}, {{6, 7}, {6, 7}}, {{1, 3, 5}, {}}, {{1, 2, 5}, {1, 2}}};
    Deinterlacer deinterlacer;
    for (const auto& c : kCases) {
        BgrPicture source = Rows(8, {0, 0, 0});
        for (const int x : c.combed) std::memset(source.rowFromTop(1) + 3 * x, 255, 3);
        BgrPicture output;
        deinterlacer.DeinterlaceBitmap(source, output);
        for (int x = 0; x < 8; ++x) {
            const bool changed = std::find(c.changed.begin(), c.changed.end(), x) != c.changed.end();
            const bool combed = std::find(c.combed.begin(), c.combed.end(), x) != c.combed.end();
            EXPECT_EQ(output.rowFromTop(1)[3 * x], changed ? 0 : combed ? 255 : 0) << "x " << x;
        }
    }
}

TEST(Deinterlacer, PalPictureInPlace) {
    std::vector<uint8_t> levels(576);
    for (size_t y = 0; y < levels.size(); ++y) levels[y] = y % 2 ? 0 : 255;
    BgrPicture picture = Rows(720, levels);
    Tdv_deinter filter;
    EXPECT_FALSE(filter.StartStreaming(720, 0));
    ASSERT_TRUE(filter.StartStreaming(720, 576));
    ASSERT_TRUE(filter.Transform(picture.pixels));
    std::vector<uint8_t> expected(576, 255);
    expected[575] = 0;
    for (const int x : {0, 359, 719}) EXPECT_EQ(Column(picture, x), expected) << x;
    std::vector<uint8_t> tooShort(picture.pixels.size() - 1);
    EXPECT_FALSE(filter.Transform(tooShort));
}

TEST(Deinterlacer, PaddedRowsKeepTheirPadding) {
    BgrPicture source = Rows(5, {0, 255, 0, 255, 0});  // 15 bytes per row, 16 with the padding
    for (int y = 0; y < 5; ++y) source.rowFromTop(y)[15] = 0xAB;
    Tdv_deinter filter;
    ASSERT_TRUE(filter.StartStreaming(5, 5));
    ASSERT_TRUE(filter.Transform(source.pixels));
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(source.rowFromTop(y)[15], 0xAB);
        EXPECT_EQ(source.rowFromTop(y)[14], 0);
    }
}

// The codec's planes of one system: each pixel of row y takes `pick(y, x)` as B, G, R, and each
// chroma sample the mean colour of the pixels it covers, so that pixel colours survive the planes.
template <class Pick>
std::vector<uint8_t> PlanesOf(const DvYuvLayout& layout, Pick pick) {
    std::vector<uint8_t> planes(layout.bytes());
    const int sx = layout.width / layout.chromaWidth, sy = layout.height / layout.chromaHeight;
    uint8_t* cb = planes.data() + layout.lumaBytes();
    uint8_t* cr = cb + layout.chromaBytes();
    for (int cy = 0; cy < layout.chromaHeight; ++cy)
        for (int cx = 0; cx < layout.chromaWidth; ++cx) {
            int sum[3] = {0, 0, 0};
            for (int y = cy * sy; y < (cy + 1) * sy; ++y)
                for (int x = cx * sx; x < (cx + 1) * sx; ++x) {
                    const std::array<uint8_t, 3> bgr = pick(y, x);
                    planes[size_t(y) * size_t(layout.width) + size_t(x)] = Clamp8(LumaOf(bgr.data()));
                    for (int k = 0; k < 3; ++k) sum[k] += bgr[size_t(k)];
                }
            const int n = sx * sy;
            const size_t at = size_t(cy) * size_t(layout.chromaWidth) + size_t(cx);
            cb[at] = Clamp8(CbOf(sum[0] / n, sum[1] / n, sum[2] / n));
            cr[at] = Clamp8(CrOf(sum[0] / n, sum[1] / n, sum[2] / n));
        }
    return planes;
}

using Bgr = std::array<uint8_t, 3>;

// On the codec's planes the comb remover decides and mends exactly as on the 24-bit picture the
// planes make: the same pixels found combed, and the planes holding what that picture becomes,
// put back (luma of each changed pixel, chroma of each sample from its pixels' mean colour).
TEST(DeinterlacePlanes, DecideAndMendAsOnTheBgrPicture) {
    std::mt19937 random(7);
    std::vector<uint8_t> noise(720 * 576 * 3);
    for (uint8_t& v : noise) v = uint8_t(random() % 256);
    struct PictureCase {
        const char* name;
        std::function<Bgr(int y, int x)> pick;
        bool combedAt420 = true;  // at 4:2:0 one chroma sample covers a row of each field
    };
    const PictureCase kPictures[] = {
        {"grey combing",
         [](int y, int) {
             return y % 2 ? Bgr{235, 235, 235} : Bgr{16, 16, 16};
         }},
        // Red and green rows of one brightness: combing a brightness test cannot see.
        {"colour combing of one brightness",
         [](int y, int) {
             return y % 2 ? Bgr{40, 40, 200} : Bgr{40, 112, 40};
         },
         false},
        {"coloured edge moving between fields",
         [](int y, int x) {
             const int edge = 300 + (y % 2) * 24;
             return x < edge ? Bgr{200, 60, 30} : Bgr{30, 180, 220};
         }},
        {"steps below and above the weighted threshold",
         [](int y, int x) {
             const uint8_t odd = x < 360 ? 115 : 120;  // 10 x 15^2 = 2250, 10 x 20^2 = 4000
             return y % 2 ? Bgr{odd, odd, odd} : Bgr{100, 100, 100};
         },
         true},
        {"noise",
         [&](int y, int x) {
             const uint8_t* p = noise.data() + (size_t(y) * 720 + size_t(x)) * 3;
             return Bgr{p[0], p[1], p[2]};
         }},
    };
    for (const bool is525 : {false, true}) {
        const DvYuvLayout layout = DvYuvLayout::For(is525);
        for (const auto& c : kPictures) {
            SCOPED_TRACE(std::string(c.name) + (is525 ? ", 4:1:1" : ", 4:2:0"));
            const auto source = PlanesOf(layout, c.pick);
            BgrPicture picture, mended;
            PlanesToBgr(source, layout, picture);
            Deinterlacer bgr;
            bgr.DeinterlaceBitmap(picture, mended);
            auto expected = source;
            WriteBackChanges(picture, mended, layout, expected);

            auto planes = source;
            Tdv_deinter filter;
            filter.StartStreamingPlanes(layout);
            ASSERT_TRUE(filter.Transform(planes));
            Deinterlacer onPlanes;
            auto again = source;
            onPlanes.DeinterlacePlanes(again.data(), layout);
            size_t decisionsDiffer = 0, found = 0;
            for (int y = 1; y + 1 < layout.height; y += 2)
                for (int x = 0; x < layout.width; ++x) {
                    decisionsDiffer += onPlanes.DecisionRow(y)[x] != bgr.DecisionRow(y)[x];
                    found += bgr.DecisionRow(y)[x];
                }
            EXPECT_EQ(decisionsDiffer, 0u) << found << " found on the BGR picture";
            size_t differ = 0;
            for (size_t i = 0; i < planes.size(); ++i) differ += planes[i] != expected[i];
            EXPECT_EQ(differ, 0u);
            EXPECT_EQ(again, planes);
            if (is525 || c.combedAt420) {
                EXPECT_GT(found, size_t(layout.width) / 2);
            }
        }
        std::vector<uint8_t> tooShort(layout.bytes() - 1);
        Tdv_deinter filter;
        filter.StartStreamingPlanes(layout);
        EXPECT_FALSE(filter.Transform(tooShort));
    }
}

// Where every odd row is combed in colour alone, the mended odd rows take the colour of the rows
// around them. At 4:1:1 every row has chroma of its own; at 4:2:0 a chroma sample covers a row of
// each field, so such combing is not in the planes at all.
TEST(DeinterlacePlanes, ColourCombingOfOneBrightnessIsMended) {
    const DvYuvLayout layout = DvYuvLayout::For(true);
    const auto source = PlanesOf(layout, [](int y, int) {
        return y % 2 ? Bgr{40, 40, 200} : Bgr{40, 112, 40};
    });
    auto planes = source;
    Deinterlacer d;
    d.DeinterlacePlanes(planes.data(), layout);
    BgrPicture after;
    PlanesToBgr(planes, layout, after);
    // The odd rows were red; the mended ones are green as their neighbours (within the rounding
    // of the planes), except the last row.
    for (int y = 1; y < layout.height; y += 2) {
        const uint8_t* p = after.rowFromTop(y) + 3 * 100;
        const bool mended = y + 1 < layout.height;
        EXPECT_NEAR(p[1], mended ? 112 : 40, 3) << y;
        EXPECT_NEAR(p[2], mended ? 40 : 200, 3) << y;
    }
}

}  // namespace
}  // namespace velinor
