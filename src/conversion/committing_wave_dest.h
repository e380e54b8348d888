#pragma once
// The WAV writer that also gives the file its name once the header is in place: the file
// writer after it stops first, before the header is known. Stopped on the graph's controlling
// thread; throws MediaError when the file could not be finished.
#include "filters/graph_filters.h"

namespace velinor {

class CommittingWaveDest : public WaveDestFilter {
public:
    void stopStreaming() override;
};

}  // namespace velinor
