#include "conversion/frame_memo.h"

#include "filters/graph_filters.h"
#include "graph/sample.h"

namespace velinor {

MemoFilter::MemoFilter(std::shared_ptr<FrameMemo> memo)
    : InPlaceTransformFilter("Frame memo"), memo_(std::move(memo)) {}

bool MemoFilter::startStreaming(std::string&) {
    std::lock_guard lock(memo_->mutex);
    memo_->frames.clear();
    counter_ = 0;
    return true;
}

bool MemoFilter::acceptsInput(const graph::MediaType& type) {
    return IsDvType(type);
}

graph::Flow MemoFilter::transform(graph::Sample& sample) {
    const int64_t key = sample.hasMediaTime ? sample.mediaStart : counter_;
    ++counter_;
    auto copy = std::make_shared<const std::vector<uint8_t>>(sample.data);
    std::lock_guard lock(memo_->mutex);
    memo_->frames[key] = std::move(copy);
    return graph::Flow::Ok;
}

}  // namespace velinor
