#include "conversion/segment_splice.h"

#include "filters/graph_filters.h"
#include "graph/sample.h"
#include "media/dvcodes.h"

namespace velinor {

SegmentSpliceFilter::SegmentSpliceFilter(std::shared_ptr<TouchedSegments> board,
                                         std::shared_ptr<FrameMemo> memo)
    : InPlaceTransformFilter("Segment splice"), board_(std::move(board)), memo_(std::move(memo)) {}

bool SegmentSpliceFilter::startStreaming(std::string&) {
    board_->Clear();
    return true;
}

bool SegmentSpliceFilter::acceptsInput(const graph::MediaType& type) {
    return IsDvType(type);
}

graph::Flow SegmentSpliceFilter::transform(graph::Sample& sample) {
    if (!sample.hasMediaTime) return graph::Flow::Ok;
    const TouchedSegments::Segments touched = board_->Take(sample.mediaStart);
    if (!touched) return graph::Flow::Ok;
    std::shared_ptr<const std::vector<uint8_t>> source;
    {
        std::lock_guard lock(memo_->mutex);
        if (const auto it = memo_->frames.find(sample.mediaStart); it != memo_->frames.end())
            source = it->second;
    }
    if (!source || source->size() != sample.data.size() ||
        size_t(DifSequenceCount(source->size()) * kDvSegmentsPerSequence) != touched->size())
        return reportError("Image source introuvable pour l'incrustation");
    for (size_t s = 0; s < touched->size(); ++s)
        if (!(*touched)[s]) CopyDvSegment(*source, sample.data, int(s));
    return graph::Flow::Ok;
}

}  // namespace velinor
