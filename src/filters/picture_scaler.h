#pragma once
// Resizes 24-bit bottom-up pictures to the DV picture size by bilinear interpolation. With
// `takesPlanes`, it also takes the DV codec's planes and gives the planes of the system of its
// output height, chroma resampled with them (4:2:0 for 576 rows, 4:1:1 for 480). Pictures are
// scaled on several lanes at once and leave in order. Negotiation, start and stop on the
// graph's controlling thread; samples on the streaming thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graph/dv_codec.h"
#include "graph/filter.h"
#include "graph/parallel_stage.h"

namespace velinor {

class PictureScaler : public graph::TransformFilter {
public:
    PictureScaler(int width, int height, bool takesPlanes = false);
    ~PictureScaler() override;

    bool startStreaming(std::string& error) override;
    void stopStreaming() override;
    graph::Flow receive(graph::InputPin&, const graph::SamplePtr& sample) override;
    void endOfStream(graph::InputPin&) override;
    void newSegment(graph::InputPin&, int64_t start, std::optional<int64_t> stop) override;

protected:
    bool acceptsInput(const graph::MediaType& type) override;
    std::vector<graph::MediaType> outputTypesFor(const graph::MediaType& input) override;
    graph::Flow transform(const graph::Sample&, graph::Sample&) override;

private:
    // A lane's scalers: each keeps the row it is blending.
    struct Lane;

    graph::ParallelStage::Emit emitter();
    bool scale(Lane& lane, const graph::Sample& in, graph::Sample& out) const;

    int width_, height_;
    bool takesPlanes_;
    bool planes_ = false;
    DvYuvLayout in_, out_;
    int inHeight_ = 0;
    size_t inStride_ = 0, outStride_ = 0;
    std::vector<Lane> lanes_;  // one per lane of the stage
    graph::ParallelStage stage_;
    graph::RepeatedJobs repeats_;
    graph::SamplePool pool_;
};

}  // namespace velinor
