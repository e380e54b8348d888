#pragma once
// Source DV frames kept by frame number until the picture made from each has passed the
// filters that read its packs. The decoder and encoder work several frames ahead of each other,
// so a detector upstream of them has already moved on when a picture reaches the overlay or
// the header filter. The memo filter fills it on the streaming thread.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "graph/filter.h"

namespace velinor {

struct FrameMemo {
    std::mutex mutex;
    std::map<int64_t, std::shared_ptr<const std::vector<uint8_t>>> frames;
};

// Keeps a copy of every DV frame that passes.
class MemoFilter : public graph::InPlaceTransformFilter {
public:
    explicit MemoFilter(std::shared_ptr<FrameMemo> memo);
    bool startStreaming(std::string&) override;

protected:
    bool acceptsInput(const graph::MediaType& type) override;
    bool modifiesData() const override { return false; }
    graph::Flow transform(graph::Sample& sample) override;

private:
    std::shared_ptr<FrameMemo> memo_;
    int64_t counter_ = 0;
};

}  // namespace velinor
