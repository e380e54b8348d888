#pragma once
// After the encoder of a burn-in: puts back, from the memo's source frame of the same number,
// every video segment the overlay's text did not reach, so those keep the source's own bytes.
// The overlay flattened them for the encoder; a frame it flattened whose source frame is gone
// stops the run rather than go out grey. Samples on the streaming thread.
#include <memory>
#include <string>

#include "conversion/frame_memo.h"
#include "graph/dv_segments.h"
#include "graph/filter.h"

namespace velinor {

class SegmentSpliceFilter : public graph::InPlaceTransformFilter {
public:
    SegmentSpliceFilter(std::shared_ptr<TouchedSegments> board, std::shared_ptr<FrameMemo> memo);
    bool startStreaming(std::string&) override;

protected:
    bool acceptsInput(const graph::MediaType& type) override;
    graph::Flow transform(graph::Sample& sample) override;

private:
    std::shared_ptr<TouchedSegments> board_;
    std::shared_ptr<FrameMemo> memo_;
};

}  // namespace velinor
