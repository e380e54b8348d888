#include "conversion/frame_replay.h"

#include <optional>

#include "filters/dv_scene_detect.h"
#include "filters/graph_filters.h"
#include "graph/sample.h"

namespace velinor {

ReplayFilter::ReplayFilter(Tdv_sceneDetect& detector, std::shared_ptr<FrameMemo> memo, bool releases)
    : InPlaceTransformFilter("Frame replay"),
      detector_(detector),
      memo_(std::move(memo)),
      releases_(releases) {}

void ReplayFilter::setMemo(std::shared_ptr<FrameMemo> memo, bool releases) {
    memo_ = std::move(memo);
    releases_ = releases;
}

bool ReplayFilter::startStreaming(std::string&) {
    detector_.StartStreaming(std::nullopt);
    counter_ = 0;
    return true;
}

bool ReplayFilter::acceptsInput(const graph::MediaType& type) {
    return memo_ && !releases_ ? IsRgb24PictureType(type) || IsDvPlanesType(type) : IsDvType(type);
}

graph::Flow ReplayFilter::transform(graph::Sample& sample) {
    const int64_t key = sample.hasMediaTime ? sample.mediaStart : counter_;
    ++counter_;
    if (!memo_) {
        detector_.Transform(sample.data);
        return graph::Flow::Ok;
    }
    std::shared_ptr<const std::vector<uint8_t>> frame;
    {
        std::lock_guard lock(memo_->mutex);
        if (const auto it = memo_->frames.find(key); it != memo_->frames.end()) frame = it->second;
        // Frames the decoder dropped never come by; forget them with this one.
        if (releases_) memo_->frames.erase(memo_->frames.begin(), memo_->frames.upper_bound(key));
    }
    if (frame) detector_.Transform(*frame);
    return graph::Flow::Ok;
}

}  // namespace velinor
