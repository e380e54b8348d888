#include "conversion/mux_output_peek.h"

#include <cstdlib>
#include <exception>

#include "filters/graph_filters.h"
#include "graph/dv_frame_maker.h"
#include "graph/dv_muxer.h"
#include "graph/media_type.h"
#include "media/dvcodes.h"

namespace velinor {

MuxOutputPeek::MuxOutputPeek(const std::function<void(const std::string&)>& notify)
    : InPlaceTransformFilter("DV mux output"), notify_(notify) {}

void MuxOutputPeek::stopStreaming() {
    const graph::Pin* muxOut = inputPin().connectedTo();
    const auto* muxer = muxOut ? dynamic_cast<const graph::DvMuxer*>(&muxOut->filter()) : nullptr;
    if (muxer && !muxer->droppedNotice().empty() && notify_) notify_(muxer->droppedNotice());
}

std::optional<std::vector<uint8_t>> MuxOutputPeek::peekFirstSample(const graph::OutputPin&) {
    const graph::Pin* muxOut = inputPin().connectedTo();
    if (!muxOut) return std::nullopt;
    const auto ins = muxOut->filter().inputs();
    if (ins.size() < 2 || !ins[0]->isConnected() || !ins[1]->isConnected()) return std::nullopt;
    const auto video = graph::VideoInfo::decode(ins[0]->connectionType().format);
    const auto wave = graph::WaveFormat::decode(ins[1]->connectionType().format);
    if (!video || !wave) return std::nullopt;
    try {
        DvFrameMaker maker(std::abs(video->height) == kDvHeight525, false);
        DvFramePacks packs;
        packs.audio = AudioInfo{int32_t(wave->samplesPerSec), int32_t(wave->channels), 16};
        std::vector<uint8_t> frame;
        maker.make(packs, 0, frame);
        return frame;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool MuxOutputPeek::acceptsInput(const graph::MediaType& type) {
    return IsDvType(type);
}

}  // namespace velinor
