#pragma once
// Passes the DV muxer's output on unchanged and tells the DV splitter after it, before
// streaming, what audio the muxed frames will carry: the splitter reads that from a first
// frame, which no file holds yet. Peeked and stopped on the graph's controlling thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "graph/filter.h"
#include "graph/sample_peek.h"

namespace velinor {

class MuxOutputPeek : public graph::InPlaceTransformFilter, public graph::SamplePeeker {
public:
    // `notify` hears, when the run stops, why the muxer left a second audio stream out.
    explicit MuxOutputPeek(const std::function<void(const std::string&)>& notify);

    void stopStreaming() override;
    std::optional<std::vector<uint8_t>> peekFirstSample(const graph::OutputPin&) override;

protected:
    bool acceptsInput(const graph::MediaType& type) override;
    bool modifiesData() const override { return false; }
    graph::Flow transform(graph::Sample&) override { return graph::Flow::Ok; }

private:
    const std::function<void(const std::string&)>& notify_;
};

}  // namespace velinor
