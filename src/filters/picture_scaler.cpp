#include "filters/picture_scaler.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "filters/graph_filters.h"
#include "graph/media_type.h"
#include "graph/sample.h"
#include "media/dvcodes.h"
#include "platform/pixel_loops.h"

namespace velinor {

using graph::Flow;
using graph::InputPin;
using graph::MediaType;
using graph::Sample;
using graph::SamplePtr;

namespace {

// Taps from a line of `inSize` samples to one of `outSize`: output sample i is the weighted sum
// of `count` input samples from `first`, the weights in 1/256 summing to 256. The kernel is a
// triangle one input sample wide when enlarging (linear interpolation), and widened to one output
// sample when reducing, so that every input sample counts and fine detail does not alias.
struct ScaleTap {
    static constexpr int kMaxTaps = 4;
    int first = 0;
    int count = 1;
    std::array<int, kMaxTaps> weights{256, 0, 0, 0};
};

// Centres aligned, chroma as luma: libswscale and the players built on it place DV's chroma
// samples at the centre of the pixels they cover.
std::vector<ScaleTap> ScaleTaps(int outSize, int inSize) {
    std::vector<ScaleTap> table(size_t(std::max(outSize, 0)));
    if (inSize <= 0) return table;
    const double ratio = double(inSize) / outSize;
    const double width = std::min(std::max(1.0, ratio), ScaleTap::kMaxTaps / 2.0);
    for (int i = 0; i < outSize; ++i) {
        const double at = (i + 0.5) * ratio - 0.5;
        const int low = int(std::floor(at - width)) + 1;
        const int high = int(std::ceil(at + width)) - 1;
        // Weights of the samples in reach, those past an edge added to the edge sample.
        std::array<double, ScaleTap::kMaxTaps> w{};
        int first = std::clamp(low, 0, inSize - 1);
        const int last = std::clamp(high, 0, inSize - 1);
        first = std::max(first, last - ScaleTap::kMaxTaps + 1);
        double total = 0;
        for (int j = low; j <= high; ++j) {
            const double weight = std::max(0.0, 1 - std::abs(j - at) / width);
            const int k = std::clamp(j, first, last) - first;
            w[size_t(k)] += weight;
            total += weight;
        }
        ScaleTap& t = table[size_t(i)];
        t.first = first;
        t.count = last - first + 1;
        int given = 0, largest = 0;
        for (int k = 0; k < t.count; ++k) {
            t.weights[size_t(k)] = int(std::lround(w[size_t(k)] / total * 256));
            given += t.weights[size_t(k)];
            if (t.weights[size_t(k)] > t.weights[size_t(largest)]) largest = k;
        }
        t.weights[size_t(largest)] += 256 - given;
        for (int k = t.count; k < ScaleTap::kMaxTaps; ++k) t.weights[size_t(k)] = 0;
    }
    return table;
}

// One plane or one interleaved picture resized with the taps above, rows first, with `channels`
// interleaved samples per pixel. Rows are addressed through `rowAt`, so bottom-up pictures and
// top-down planes go the same way.
class PlaneScaler {
public:
    void setUp(int inWidth, int inHeight, int outWidth, int outHeight, int channels) {
        channels_ = size_t(channels);
        inWidth_ = inWidth;
        outWidth_ = outWidth;
        rows_ = ScaleTaps(outHeight, inHeight);
        columns_ = ScaleTaps(outWidth, inWidth);
        sameWidth_ = inWidth == outWidth;
        // Reducing a plane to half its width: every inner output sample takes the same four taps.
        halves_ = channels == 1 && outWidth >= 3 && outWidth * 2 == inWidth;
        for (int x = 1; halves_ && x + 1 < outWidth; ++x) {
            const ScaleTap& c = columns_[size_t(x)];
            halves_ = c.first == 2 * x - 1 && c.count == 4 && c.weights == kHalvingWeights;
        }
        blend_.assign(size_t(inWidth) * channels_ + ScaleTap::kMaxTaps - 1, 0);
    }

    template <class InRow, class OutRow>
    void scale(const InRow& inRow, const OutRow& outRow) {
        const size_t inSamples = size_t(inWidth_) * channels_;
        for (size_t y = 0; y < rows_.size(); ++y) {
            const ScaleTap& r = rows_[y];
            // Rows past the taps count for nothing; any row will do for them.
            const uint8_t* in[ScaleTap::kMaxTaps];
            for (int k = 0; k < ScaleTap::kMaxTaps; ++k) in[k] = inRow(r.first + std::min(k, r.count - 1));
            uint8_t* dst = outRow(int(y));
            if (sameWidth_) {
                if (r.count <= 2)
                    BlendRows(in[0], in[1], dst, inSamples, r.weights[0], r.weights[1]);
                else
                    BlendRows4(in, dst, inSamples, r.weights);
                continue;
            }
            WeighRows4(in, blend_.data(), inSamples, r.weights);
            if (halves_) {
                const size_t last = columns_.size() - 1;
                PickColumns(blend_.data(), columns_.data(), 1, dst);
                HalveColumns(blend_.data(), last - 1, dst + 1);
                PickColumns(blend_.data(), columns_.data() + last, 1, dst + last);
            } else if (channels_ == 1)
                PickColumns(blend_.data(), columns_.data(), columns_.size(), dst);
            else
                PickColumns(blend_.data(), columns_.data(), columns_.size(), channels_, dst);
        }
    }

private:
    VELINOR_PIXEL_LOOP static void BlendRows(const uint8_t* __restrict a, const uint8_t* __restrict b,
                                             uint8_t* __restrict to, size_t n, int wa, int wb) {
        for (size_t i = 0; i < n; ++i) to[i] = uint8_t((a[i] * wa + b[i] * wb + 128) >> 8);
    }
    VELINOR_PIXEL_LOOP static void BlendRows4(const uint8_t* const* rows, uint8_t* __restrict to, size_t n,
                                              const std::array<int, ScaleTap::kMaxTaps>& w) {
        const uint8_t* __restrict a = rows[0];
        const uint8_t* __restrict b = rows[1];
        const uint8_t* __restrict c = rows[2];
        const uint8_t* __restrict d = rows[3];
        const int wa = w[0], wb = w[1], wc = w[2], wd = w[3];
        for (size_t i = 0; i < n; ++i)
            to[i] = uint8_t((a[i] * wa + b[i] * wb + c[i] * wc + d[i] * wd + 128) >> 8);
    }
    // The weights sum to 256, so a weighted sample fits 16 bits.
    VELINOR_PIXEL_LOOP static void WeighRows4(const uint8_t* const* rows, uint16_t* __restrict to, size_t n,
                                              const std::array<int, ScaleTap::kMaxTaps>& w) {
        const uint8_t* __restrict a = rows[0];
        const uint8_t* __restrict b = rows[1];
        const uint8_t* __restrict c = rows[2];
        const uint8_t* __restrict d = rows[3];
        const int wa = w[0], wb = w[1], wc = w[2], wd = w[3];
        for (size_t i = 0; i < n; ++i) to[i] = uint16_t(a[i] * wa + b[i] * wb + c[i] * wc + d[i] * wd);
    }
    // Output samples 1 to n of a plane halved: sample x from input samples 2x - 1 to 2x + 2.
    VELINOR_PIXEL_LOOP static void HalveColumns(const uint16_t* __restrict blend, size_t n,
                                                uint8_t* __restrict to) {
        for (size_t i = 0; i < n; ++i) {
            const uint16_t* b = blend + 2 * i + 1;
            const uint32_t sum = uint32_t(b[0]) * kHalvingWeights[0] + uint32_t(b[1]) * kHalvingWeights[1] +
                                 uint32_t(b[2]) * kHalvingWeights[2] + uint32_t(b[3]) * kHalvingWeights[3];
            to[i] = uint8_t((sum + 32768) >> 16);
        }
    }
    // `blend` holds ScaleTap::kMaxTaps - 1 zeros past its samples, so every tap can be read.
    static void PickColumns(const uint16_t* __restrict blend, const ScaleTap* __restrict taps, size_t n,
                            uint8_t* __restrict to) {
        for (size_t x = 0; x < n; ++x) {
            const ScaleTap& c = taps[x];
            const uint16_t* b = blend + c.first;
            const uint32_t sum =
                uint32_t(b[0]) * uint32_t(c.weights[0]) + uint32_t(b[1]) * uint32_t(c.weights[1]) +
                uint32_t(b[2]) * uint32_t(c.weights[2]) + uint32_t(b[3]) * uint32_t(c.weights[3]);
            to[x] = uint8_t((sum + 32768) >> 16);
        }
    }
    static void PickColumns(const uint16_t* __restrict blend, const ScaleTap* __restrict taps, size_t n,
                            size_t channels, uint8_t* __restrict to) {
        for (size_t x = 0; x < n; ++x) {
            const ScaleTap& c = taps[x];
            for (size_t ch = 0; ch < channels; ++ch) {
                uint32_t sum = 32768;
                for (int k = 0; k < c.count; ++k)
                    sum +=
                        uint32_t(blend[size_t(c.first + k) * channels + ch]) * uint32_t(c.weights[size_t(k)]);
                to[x * channels + ch] = uint8_t(sum >> 16);
            }
        }
    }

    size_t channels_ = 3;
    int inWidth_ = 0, outWidth_ = 0;
    // The triangle two input samples wide, centred between samples 2x and 2x + 1.
    static constexpr std::array<int, ScaleTap::kMaxTaps> kHalvingWeights{32, 96, 96, 32};

    bool sameWidth_ = false;
    bool halves_ = false;
    std::vector<ScaleTap> rows_, columns_;
    std::vector<uint16_t> blend_;
};

}  // namespace

struct PictureScaler::Lane {
    PlaneScaler luma, chroma;  // luma: the whole picture in BGR
};

PictureScaler::PictureScaler(int width, int height, bool takesPlanes)
    : TransformFilter("Picture scaler"), width_(width), height_(height), takesPlanes_(takesPlanes) {}

PictureScaler::~PictureScaler() {
    stage_.discard();
}

bool PictureScaler::startStreaming(std::string& error) {
    const MediaType& type = inputPin().connectionType();
    planes_ = IsDvPlanesType(type);
    lanes_.assign(stage_.lanes(), Lane{});
    if (planes_) {
        in_ = DvYuvLayout::For(type.subtype == graph::kSubtypeY41B);
        out_ = DvYuvLayout::For(height_ == kDvHeight525);
        for (Lane& lane : lanes_) {
            lane.luma.setUp(in_.width, in_.height, out_.width, out_.height, 1);
            lane.chroma.setUp(in_.chromaWidth, in_.chromaHeight, out_.chromaWidth, out_.chromaHeight, 1);
        }
        return true;
    }
    const auto in = graph::VideoInfo::decode(type.format);
    if (!in || in->width <= 0 || in->height == 0) {
        error = "Format d'image non reconnu pour la mise à l'échelle";
        return false;
    }
    inHeight_ = std::abs(in->height);
    inStride_ = size_t(in->stride());
    outStride_ = BgrPicture::StrideFor(width_);
    for (Lane& lane : lanes_) lane.luma.setUp(in->width, inHeight_, width_, height_, 3);
    return true;
}

void PictureScaler::stopStreaming() {
    stage_.discard();
    repeats_.clear();
    pool_.clear();
}

Flow PictureScaler::receive(InputPin&, const SamplePtr& sample) {
    auto out = pool_.take();
    CopySampleProperties(*sample, *out);
    // A picture repeated by a rate change is scaled once.
    if (repeats_.repeats(sample, out))
        return stage_.submit(
            out, [](size_t) { return true; }, emitter());
    repeats_.submitted(sample, out);
    return stage_.submit(
        out, [this, sample, out](size_t lane) { return scale(lanes_[lane], *sample, *out); }, emitter());
}

void PictureScaler::endOfStream(InputPin&) {
    stage_.drain(emitter());
    outputPin().deliverEndOfStream();
}

void PictureScaler::newSegment(InputPin&, int64_t start, std::optional<int64_t> stop) {
    stage_.discard();
    repeats_.clear();
    outputPin().deliverNewSegment(start, stop);
}

bool PictureScaler::acceptsInput(const MediaType& type) {
    return IsRgb24PictureType(type) || (takesPlanes_ && IsDvPlanesType(type));
}

std::vector<MediaType> PictureScaler::outputTypesFor(const MediaType& input) {
    auto info = graph::VideoInfo::decode(input.format);
    if (!info) return {};
    info->width = width_;
    info->height = height_;
    if (IsDvPlanesType(input)) {
        const DvYuvLayout layout = DvYuvLayout::For(height_ == kDvHeight525);
        info->height = layout.height;
        info->bitCount = 12;
        info->compression = layout.height == kDvHeight525 ? graph::kSubtypeY41B : graph::kSubtypeI420;
        info->imageSize = uint32_t(layout.bytes());
        return {graph::VideoType(info->compression, *info)};
    }
    info->bitCount = 24;
    info->compression = 0;
    info->imageSize = uint32_t(BgrPicture::StrideFor(width_) * size_t(height_));
    return {graph::VideoType(graph::kSubtypeRgb24, *info)};
}

Flow PictureScaler::transform(const Sample&, Sample&) {
    return Flow::Ok;  // samples go through receive(), several at a time
}

graph::ParallelStage::Emit PictureScaler::emitter() {
    // A picture too short for its format is dropped, not passed on half made.
    return [this](const SamplePtr& out, bool ok) {
        return repeats_.leaving(out, ok) ? outputPin().deliver(out) : Flow::Ok;
    };
}

bool PictureScaler::scale(Lane& lane, const Sample& in, Sample& out) const {
    if (planes_) {
        if (in.length() < in_.bytes()) return false;
        out.data.resize(out_.bytes());
        const uint8_t* src = in.data.data();
        uint8_t* dst = out.data.data();
        const auto plane = [](PlaneScaler& scaler, const uint8_t* from, size_t fromWidth, uint8_t* to,
                              size_t toWidth) {
            scaler.scale([&](int y) { return from + size_t(y) * fromWidth; },
                         [&](int y) { return to + size_t(y) * toWidth; });
        };
        plane(lane.luma, src, size_t(in_.width), dst, size_t(out_.width));
        for (size_t k = 0; k < 2; ++k)
            plane(lane.chroma, src + in_.lumaBytes() + k * in_.chromaBytes(), size_t(in_.chromaWidth),
                  dst + out_.lumaBytes() + k * out_.chromaBytes(), size_t(out_.chromaWidth));
        return true;
    }
    if (in.length() < inStride_ * size_t(inHeight_)) return false;
    out.data.resize(outStride_ * size_t(height_));
    const uint8_t* src = in.data.data();
    uint8_t* dst = out.data.data();
    lane.luma.scale([&](int y) { return src + size_t(y) * inStride_; },
                    [&](int y) { return dst + size_t(y) * outStride_; });
    return true;
}

}  // namespace velinor
