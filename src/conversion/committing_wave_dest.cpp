#include "conversion/committing_wave_dest.h"

#include <string>

#include "filters/file_writer.h"
#include "media/media_error.h"

namespace velinor {

void CommittingWaveDest::stopStreaming() {
    WaveDestFilter::stopStreaming();
    graph::Pin* peer = outputPin().connectedTo();
    auto* writer = peer ? dynamic_cast<FileWriterFilter*>(&peer->filter()) : nullptr;
    if (!writer || writer->TemporaryName().empty()) return;
    if (!HeaderWritten()) {
        writer->Abandon();
        throw MediaError(writer->FileName(), HeaderError());
    }
    std::string error;
    if (!writer->Commit(error)) throw MediaError(writer->FileName(), error);
}

}  // namespace velinor
