#pragma once
// Takes frames (DV or pictures) at the output system's rate from a stream at another rate:
// output frame n is the source frame on screen at n output frame durations after the first,
// so source frames are repeated or dropped and the running time is kept. Output frames are
// numbered from 0 in their media times. Streaming thread for samples, controlling thread for
// negotiation.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graph/filter.h"

namespace velinor {

class FrameRateFilter : public graph::Filter {
public:
    explicit FrameRateFilter(bool to525);

    bool checkInputType(const graph::InputPin&, const graph::MediaType& type) override;
    std::vector<graph::MediaType> outputTypes(const graph::OutputPin&) override;
    bool startStreaming(std::string&) override;
    graph::Flow receive(graph::InputPin&, const graph::SamplePtr& sample) override;
    void endOfStream(graph::InputPin& pin) override;
    void newSegment(graph::InputPin& pin, int64_t start, std::optional<int64_t> stop) override;

private:
    void reset();
    int64_t inputDuration(const graph::Sample& sample) const;
    graph::Flow emitUntil(int64_t limit);

    bool to525_;
    graph::SamplePtr previous_;
    int64_t previousStart_ = 0;
    int64_t received_ = 0;
    int64_t next_ = 0;
    int64_t base_ = 0;
};

}  // namespace velinor
