#pragma once
// Shows a detector the source frame of each passing sample, just before the filter that reads
// the detector: the memo's frame of the same number, or without a memo the DV sample itself.
// Negotiation on the graph's controlling thread; samples on the streaming thread.
#include <cstdint>
#include <memory>
#include <string>

#include "conversion/frame_memo.h"
#include "graph/filter.h"

namespace velinor {

class Tdv_sceneDetect;

class ReplayFilter : public graph::InPlaceTransformFilter {
public:
    // With `releases`, frames up to each one replayed leave the memo.
    ReplayFilter(Tdv_sceneDetect& detector, std::shared_ptr<FrameMemo> memo, bool releases);
    void setMemo(std::shared_ptr<FrameMemo> memo, bool releases);
    bool startStreaming(std::string&) override;

protected:
    // Before the overlay it takes the decoded pictures, in a form the overlay after it draws on;
    // after the encoder, and without a memo, it takes DV.
    bool acceptsInput(const graph::MediaType& type) override;
    bool modifiesData() const override { return false; }
    graph::Flow transform(graph::Sample& sample) override;

private:
    Tdv_sceneDetect& detector_;
    std::shared_ptr<FrameMemo> memo_;
    bool releases_;
    int64_t counter_ = 0;
};

}  // namespace velinor
