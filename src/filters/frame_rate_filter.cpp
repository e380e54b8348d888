#include "filters/frame_rate_filter.h"

#include "graph/media_type.h"
#include "graph/sample.h"
#include "media/dvcodes.h"
#include "media/fpsunit.h"

namespace velinor {

using graph::Flow;
using graph::InputPin;
using graph::MajorType;
using graph::MediaType;
using graph::OutputPin;
using graph::Sample;
using graph::SamplePtr;

namespace {

// Start of output frame `n` after the first, in 100 ns: 525/60 frames last 1001/30000 s.
int64_t OutputFrameTime(bool is525, int64_t n) {
    return is525 ? n * 1'001'000 / 3 : n * kFrameDuration625;
}

// VIDEOINFOHEADER's AvgTimePerFrame, at byte 40.
constexpr size_t kAvgTimePerFrameAt = 40;

}  // namespace

FrameRateFilter::FrameRateFilter(bool to525) : Filter("Frame rate converter"), to525_(to525) {
    addInput("Input");
    addOutput("Output");
}

bool FrameRateFilter::checkInputType(const InputPin&, const MediaType& type) {
    return type.major == MajorType::Video || type.major == MajorType::Interleaved;
}

std::vector<MediaType> FrameRateFilter::outputTypes(const OutputPin&) {
    if (!input()->isConnected()) return {};
    MediaType type = input()->connectionType();
    if (type.major == MajorType::Video && type.format.size() >= kAvgTimePerFrameAt + 8) {
        const int64_t duration = to525_ ? kFrameDuration525 : kFrameDuration625;
        for (size_t i = 0; i < 8; ++i)
            type.format[kAvgTimePerFrameAt + i] = uint8_t(uint64_t(duration) >> (8 * i));
    }
    return {type};
}

bool FrameRateFilter::startStreaming(std::string&) {
    reset();
    return true;
}

Flow FrameRateFilter::receive(InputPin&, const SamplePtr& sample) {
    const int64_t start = sample->hasTime ? sample->start : received_ * inputDuration(*sample);
    ++received_;
    if (!previous_) {
        base_ = start;
    } else if (const Flow flow = emitUntil(start); flow != Flow::Ok) {
        return flow;
    }
    previous_ = sample;
    previousStart_ = start;
    return Flow::Ok;
}

void FrameRateFilter::endOfStream(InputPin& pin) {
    if (previous_) {
        const int64_t end = previous_->hasTime && previous_->stop > previous_->start
                                ? previous_->stop
                                : previousStart_ + inputDuration(*previous_);
        emitUntil(end);
    }
    previous_.reset();
    Filter::endOfStream(pin);
}

void FrameRateFilter::newSegment(InputPin& pin, int64_t start, std::optional<int64_t> stop) {
    reset();
    Filter::newSegment(pin, start, stop);
}

void FrameRateFilter::reset() {
    previous_.reset();
    received_ = 0;
    next_ = 0;
    base_ = 0;
}

int64_t FrameRateFilter::inputDuration(const Sample& sample) const {
    if (const int64_t d = graph::FrameDurationOf(input()->connectionType()); d > 0) return d;
    return sample.length() == kDvFrameBytes525 ? kFrameDuration525 : kFrameDuration625;
}

Flow FrameRateFilter::emitUntil(int64_t limit) {
    while (base_ + OutputFrameTime(to525_, next_) < limit) {
        auto out = std::make_shared<Sample>();
        CopySampleProperties(*previous_, *out);
        out->data = previous_->data;
        out->hasTime = true;
        out->start = base_ + OutputFrameTime(to525_, next_);
        out->stop = base_ + OutputFrameTime(to525_, next_ + 1);
        out->hasMediaTime = true;
        out->mediaStart = next_;
        out->mediaStop = next_ + 1;
        out->discontinuity = next_ == 0;
        out->syncPoint = true;
        ++next_;
        if (const Flow flow = output()->deliver(out); flow != Flow::Ok) return flow;
    }
    return Flow::Ok;
}

}  // namespace velinor
