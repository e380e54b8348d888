#include "conversion/cdm.h"

#include "conversion/committing_wave_dest.h"
#include "conversion/frame_memo.h"
#include "conversion/frame_replay.h"
#include "conversion/mux_output_peek.h"
#include "conversion/segment_splice.h"
#include "filters/dv_scene_detect_filter.h"
#include "filters/file_writer.h"
#include "filters/frame_rate_filter.h"
#include "filters/picture_scaler.h"
#include "graph/audio_converter.h"
#include "graph/avi_mux_writer.h"
#include "graph/avi_source.h"
#include "graph/basic_filters.h"
#include "graph/dv_muxer.h"
#include "graph/dv_segments.h"
#include "graph/dv_splitter.h"
#include "graph/dv_video_decoder.h"
#include "graph/dv_video_encoder.h"
#include "graph/sample_peek.h"
#include "graph/system_filters.h"
#include "media/dvcodes.h"
#include "media/fpsunit.h"

namespace velinor {

using graph::InputPin;
using graph::MajorType;
using graph::MediaType;
using graph::OutputPin;

namespace {

MediaType FirstType(graph::AviSource& source, const OutputPin& pin) {
    const auto types = source.outputTypes(pin);
    return types.empty() ? MediaType{} : types.front();
}

int SystemOfFrame(const std::optional<std::vector<uint8_t>>& frame) {
    return frame && frame->size() == kDvFrameBytes525 ? 1 : 0;
}

}  // namespace

struct TCdm::Parts {
    explicit Parts(OverlayTextSettingsStore& texts)
        : overlayDetect(nullptr, &texts), headerDetect(nullptr, &texts) {}
    Tdv_sceneDetect overlayDetect;
    Tdv_sceneDetect headerDetect;
    std::shared_ptr<FrameMemo> memo = std::make_shared<FrameMemo>();
    std::shared_ptr<MemoFilter> memoFilter = std::make_shared<MemoFilter>(memo);
    std::shared_ptr<ReplayFilter> overlayReplay = std::make_shared<ReplayFilter>(overlayDetect, memo, false);
    std::shared_ptr<ReplayFilter> headerReplay = std::make_shared<ReplayFilter>(headerDetect, memo, true);
    std::shared_ptr<MuxOutputPeek> muxPeek;
    std::shared_ptr<TouchedSegments> touched = std::make_shared<TouchedSegments>();
    std::vector<std::pair<std::string, std::string>> info;
};

TCdm::TCdm(OverlayTextSettingsStore& texts)
    : SceneDetect(nullptr, &texts), texts_(texts), parts_(std::make_unique<Parts>(texts)) {
    graph::RegisterSystemFilters();
    parts_->muxPeek = std::make_shared<MuxOutputPeek>(OnNotice);
    sceneDetectFilter_ = std::make_shared<DvSceneDetectFilter>(SceneDetect);
    header_ = std::make_shared<DvHeaderFilter>(parts_->headerDetect);
    superposer_ = std::make_shared<SuperposerFilter>(parts_->overlayDetect, &texts);
    // The encoder follows the overlay: the decoder's planes go through without colour conversion.
    superposer_->TakePlanes(true);
    deinter_ = std::make_shared<DeinterlaceFilter>();
    deinter_->TakePlanes(true);
    deinter_->WorkOnLanes(true);
    waveDest_ = std::make_shared<CommittingWaveDest>();
    ResetGraph();
}

TCdm::~TCdm() {
    if (fg_) fg_->clear();
}

void TCdm::ResetGraph() {
    buildFailure_.clear();
    if (fg_) fg_->clear();
    fg_ = std::make_unique<graph::Graph>();
    source_ = std::make_shared<graph::AviSource>();
    avimux_ = std::make_shared<graph::AviMuxWriter>();
    destination_ = std::make_shared<FileWriterFilter>();
    dvsplitter_ = std::make_shared<graph::DvSplitter>();
    dvsplitter2_ = std::make_shared<graph::DvSplitter>();
    dvmuxer_ = std::make_shared<graph::DvMuxer>();
    acm1_ = std::make_shared<graph::AudioConverter>();
    acm2_ = std::make_shared<graph::AudioConverter>();
    dvdecoder_ = std::make_shared<graph::DvVideoDecoder>();
    dvenc_.reset();
    nullrender_ = std::make_shared<graph::NullRenderer>();
    infinite_ = std::make_shared<graph::InfiniteTee>();
    parts_->info.clear();
    superposer_->SpliceInto(nullptr);

    SceneDetect.OnSceneBreak = nullptr;
    SceneDetect.OnText = nullptr;
    SceneDetect.OnStop = nullptr;
    // A graph never shows the frame records of the file before.
    for (Tdv_sceneDetect* d : {&SceneDetect, &parts_->overlayDetect, &parts_->headerDetect}) {
        d->Current = d->Previous = d->SceneStart = d->LastFrame = TDVFrameInfo{};
        for (auto& entry : d->HeaderStore) entry.Stamp = -1;
    }
    Tdv_DVheader& h = header_->Header;
    h.RestoreHeaders = true;
    h.SetShift(0);
    h.InsertDatecode = false;
    h.SetAspect = false;
}

bool TCdm::add(const std::shared_ptr<graph::Filter>& filter, const std::string& name) {
    if (filter->graph() == fg_.get()) return true;
    return fg_->addFilter(filter, name.empty() ? filter->name() : name);
}

bool TCdm::connect(OutputPin* from, InputPin* to) {
    return from && to && !from->isConnected() && !to->isConnected() && fg_->connect(*from, *to);
}

std::vector<OutputPin*> TCdm::splitterOutputs() const {
    return source_->outputs();
}

InputPin* TCdm::nextAviMuxInput() const {
    for (InputPin* in : avimux_->inputs())
        if (!in->isConnected()) return in;
    return nullptr;
}

InputPin* TCdm::nextMuxerAudioInput() const {
    const auto ins = dvmuxer_->inputs();
    for (size_t i = 1; i < ins.size(); ++i)
        if (!ins[i]->isConnected()) return ins[i];
    return nullptr;
}

bool TCdm::beginConversion(const std::string& source, const std::string& destination) {
    CurrentDestination = destination;
    source_->load(source);
    if (!add(source_, "source")) return false;
    avimux_->setFileName(destination, true);
    return add(avimux_, "avimux");
}

// A rate conversion repeats or drops frames to keep the running time, so it needs a frame
// duration it can trust. Without one (0) every frame would start at time 0 and all but one be
// dropped; with an impossible one, each frame would be repeated without end.
bool TCdm::sourceRateUsable() {
    const int64_t duration = source_->frameDuration();
    if (IsPossibleFrameDuration(duration)) return true;
    if (duration <= 0)
        buildFailure_ = "Cadence d'images absente ou nulle dans l'en-tête du fichier";
    else if (duration < kShortestFrameDuration)
        buildFailure_ =
            "Cadence d'images impossible dans l'en-tête du fichier (plus de 1000 images par seconde)";
    else
        buildFailure_ = "Cadence d'images impossible dans l'en-tête du fichier (une image toutes les " +
                        std::to_string(duration / kUnitsPerSecond) + " s)";
    return false;
}

graph::Graph* TCdm::failed(const std::string& reason) {
    if (!reason.empty() || buildFailure_.empty()) buildFailure_ = reason;
    if (buildFailure_.empty() && fg_) buildFailure_ = fg_->lastError();
    if (buildFailure_.empty()) buildFailure_ = "Le graphe de conversion n'a pas pu être construit.";
    return nullptr;
}

graph::Graph* TCdm::finish(bool ok) {
    if (!ok) return failed();
    if (!parts_->info.empty()) avimux_->setInfo(parts_->info);
    return fg_.get();
}

bool TCdm::connectVideoChain(OutputPin* dvVideo, bool overlay, int sourceSystem, int targetSystem) {
    OutputPin* out = dvVideo;
    const bool convert = sourceSystem != targetSystem;
    const bool to525 = targetSystem != 0;
    if (convert) {
        if (!sourceRateUsable()) return false;
        auto rate = std::make_shared<FrameRateFilter>(to525);
        if (!add(rate) || !connect(out, rate->input())) return false;
        out = rate->output();
    }
    dvenc_ = std::make_shared<graph::DvVideoEncoder>();
    parts_->overlayReplay->setMemo(parts_->memo, false);
    parts_->headerReplay->setMemo(parts_->memo, true);
    const auto step = [&](const std::shared_ptr<graph::Filter>& f, const std::string& name = {}) {
        if (!add(f, name) || !connect(out, f->input())) return false;
        out = f->output();
        return true;
    };
    if (!step(sceneDetectFilter_, "dv_SceneDetect") || !step(parts_->memoFilter) || !step(dvdecoder_))
        return false;
    if (overlay) {
        if (!step(parts_->overlayReplay) || !step(superposer_, "dv_Superposer")) return false;
    } else if (!step(deinter_, "dv_Deinter")) {
        return false;
    }
    if (convert &&
        !step(std::make_shared<PictureScaler>(kDvWidth, to525 ? kDvHeight525 : kDvHeight625, !overlay)))
        return false;
    if (!step(dvenc_)) return false;
    // Only the segments under the text are encoded anew when the overlay hands the planes on.
    if (overlay && !convert && IsDvPlanesType(superposer_->outputPin().connectionType())) {
        if (!step(std::make_shared<SegmentSpliceFilter>(parts_->touched, parts_->memo))) return false;
        superposer_->SpliceInto(parts_->touched);
        dvenc_->codeOnlyTouched(parts_->touched);
    }
    if (!step(parts_->headerReplay) || !step(header_, "dv_DVHeader")) return false;
    return connect(out, dvmuxer_->input(0));
}

bool TCdm::connectMuxerToAviMux() {
    return add(parts_->muxPeek) && connect(dvmuxer_->outputs().back(), parts_->muxPeek->input()) &&
           connect(parts_->muxPeek->output(), nextAviMuxInput());
}

bool TCdm::connectAudioToMuxer(OutputPin* audio, int index) {
    const auto& acm = index == 0 ? acm1_ : acm2_;
    if (!add(acm, index == 0 ? "acm1" : "acm2")) return false;
    if (!connect(audio, acm->input())) return false;
    if (connect(acm->output(), nextMuxerAudioInput())) return true;
    fg_->disconnect(*acm->input());
    return false;
}

graph::Graph* TCdm::BuildStandardGraph(const std::string& source, const std::string& destination,
                                       TVideoStandard target, int dvType) {
    return buildVideoChainGraph(source, destination, dvType, false, std::nullopt,
                                target == TVideoStandard::Ntsc ? 1 : 0);
}

graph::Graph* TCdm::BuildOverlayGraph(const std::string& source, const std::string& destination,
                                      int videoSystem, int dvType) {
    const int system = videoSystem == 0 ? 0 : 1;
    return buildVideoChainGraph(source, destination, dvType, true, system, system);
}

// The DV video goes through the video chain into the DV muxer with the file's sound. A type 2
// destination has the muxed frames split again into video and sound; a type 1 destination takes
// them as they are. Without `sourceSystem`, the system is read from the first frame.
graph::Graph* TCdm::buildVideoChainGraph(const std::string& source, const std::string& destination,
                                         int dvType, bool overlay, std::optional<int> sourceSystem,
                                         int targetSystem) {
    try {
        ResetGraph();
        if (!beginConversion(source, destination)) return failed();
        const auto outs = splitterOutputs();
        if (outs.empty()) return failed();
        if (!add(dvmuxer_, "dvmuxer")) return failed();
        if (dvType == 2) {
            size_t video = outs.size();
            for (size_t i = 0; i < outs.size(); ++i) {
                if (!IsDvType(FirstType(*source_, *outs[i]))) continue;
                const int system =
                    sourceSystem ? *sourceSystem : SystemOfFrame(source_->peekFirstSample(*outs[i]));
                if (!connectVideoChain(outs[i], overlay, system, targetSystem)) return failed();
                video = i;
                break;
            }
            if (video == outs.size()) return failed();
            int audio = 0;
            for (size_t i = video + 1; i < outs.size() && audio < 2; ++i)
                if (connectAudioToMuxer(outs[i], audio)) ++audio;
            if (!add(parts_->muxPeek) || !connect(dvmuxer_->outputs().back(), parts_->muxPeek->input()))
                return failed();
            const auto& splitter = overlay ? dvsplitter2_ : dvsplitter_;
            if (!add(splitter, overlay ? "dvsplitter2" : "dvsplitter") ||
                !connect(parts_->muxPeek->output(), splitter->input()))
                return failed();
            for (OutputPin* o : splitter->outputs()) connect(o, nextAviMuxInput());
            return finish(splitter->output(0)->isConnected());
        }
        if (!add(dvsplitter_, "dvsplitter")) return failed();
        bool split = false;
        for (OutputPin* o : outs)
            if ((split = connect(o, dvsplitter_->input()))) break;
        if (!split) return failed();
        const int system =
            sourceSystem ? *sourceSystem : SystemOfFrame(graph::PeekUpstream(*dvsplitter_->input()));
        const auto parts = dvsplitter_->outputs();
        if (!connectVideoChain(parts[0], overlay, system, targetSystem)) return failed();
        for (size_t i = 1; i < parts.size(); ++i) connect(parts[i], nextMuxerAudioInput());
        return finish(connectMuxerToAviMux());
    } catch (const std::exception& e) {
        return failed(e.what());
    }
}

graph::Graph* TCdm::BuildHeaderGraph(const std::string& source, const std::string& destination) {
    try {
        ResetGraph();
        if (!beginConversion(source, destination)) return failed();
        parts_->headerReplay->setMemo(nullptr, false);
        if (!add(parts_->headerReplay) || !add(header_, "dv_DVHeader")) return failed();
        const auto outs = splitterOutputs();
        size_t video = outs.size();
        for (size_t i = 0; i < outs.size(); ++i)
            if (connect(outs[i], parts_->headerReplay->input())) {
                video = i;
                break;
            }
        if (video == outs.size() || !connect(parts_->headerReplay->output(), header_->input()) ||
            !connect(header_->output(), nextAviMuxInput()))
            return failed();
        int audio = 0;
        for (size_t i = video + 1; i < outs.size() && audio < 2; ++i) {
            const auto& acm = audio == 0 ? acm1_ : acm2_;
            if (!add(acm, audio == 0 ? "acm1" : "acm2") || !connect(outs[i], acm->input())) continue;
            if (connect(acm->output(), nextAviMuxInput()))
                ++audio;
            else
                fg_->disconnect(*acm->input());
        }
        return finish(true);
    } catch (const std::exception& e) {
        return failed(e.what());
    }
}

graph::Graph* TCdm::BuildFixType2Graph(const std::string& source, const std::string& destination) {
    try {
        ResetGraph();
        if (!beginConversion(source, destination)) return failed();
        const auto outs = splitterOutputs();
        if (outs.size() < 2) return failed();
        for (size_t k = 0; k < 2; ++k) {
            InputPin* in = nextAviMuxInput();
            if (!in || outs[k]->isConnected()) return failed();
            if (fg_->connect(*outs[k], *in, MediaType(MajorType::Video))) continue;
            if (fg_->connect(*outs[k], *in, MediaType(MajorType::Audio))) continue;
            if (!add(dvsplitter_, "dvsplitter") ||
                !fg_->connect(*outs[k], *dvsplitter_->input(), MediaType(MajorType::Interleaved)) ||
                !connect(dvsplitter_->output(0), in))
                return failed();
        }
        return finish(true);
    } catch (const std::exception& e) {
        return failed(e.what());
    }
}

graph::Graph* TCdm::BuildType1Graph(const std::string& source, const std::string& destination) {
    try {
        ResetGraph();
        if (!beginConversion(source, destination)) return failed();
        if (!add(dvmuxer_, "dvmuxer")) return failed();
        const auto outs = splitterOutputs();
        size_t video = outs.size();
        for (size_t i = 0; i < outs.size() && video == outs.size(); ++i) {
            if (connect(outs[i], dvmuxer_->input(0))) {
                video = i;
            } else if (add(dvsplitter_, "dvsplitter") && connect(outs[i], dvsplitter_->input())) {
                if (connect(dvsplitter_->output(0), dvmuxer_->input(0)))
                    video = i;
                else
                    fg_->disconnect(*dvsplitter_->input());
            }
        }
        if (video == outs.size()) return failed();
        int audio = 0;
        for (size_t i = 0; i < outs.size() && audio < 2; ++i)
            if (i != video && connectAudioToMuxer(outs[i], audio)) ++audio;
        return finish(connectMuxerToAviMux());
    } catch (const std::exception& e) {
        return failed(e.what());
    }
}

graph::Graph* TCdm::BuildType2Graph(const std::string& source, const std::string& destination) {
    try {
        ResetGraph();
        if (!beginConversion(source, destination)) return failed();
        const auto outs = splitterOutputs();
        if (outs.empty() || !add(dvsplitter_, "dvsplitter") || !connect(outs[0], dvsplitter_->input()))
            return failed();
        int acms = 0;
        for (OutputPin* o : dvsplitter_->outputs()) {
            if (acms < 2) {
                const auto& acm = acms == 0 ? acm1_ : acm2_;
                if (add(acm, acms == 0 ? "acm1" : "acm2") && connect(o, acm->input())) {
                    ++acms;
                    if (!connect(acm->output(), nextAviMuxInput())) fg_->disconnect(*acm->input());
                    continue;
                }
            }
            connect(o, nextAviMuxInput());
        }
        return finish(dvsplitter_->output(0)->isConnected());
    } catch (const std::exception& e) {
        return failed(e.what());
    }
}

graph::Graph* TCdm::BuildRecompressGraph(const std::string& source, const std::string& destination) {
    try {
        ResetGraph();
        if (!beginConversion(source, destination)) return failed();
        const bool to525 = Recompress.Standard == TVideoStandard::Ntsc;
        dvenc_ = std::make_shared<graph::DvVideoEncoder>(Recompress.Wide);
        auto scaler = std::make_shared<PictureScaler>(kDvWidth, to525 ? kDvHeight525 : kDvHeight625);
        if (!sourceRateUsable()) return failed();
        auto rate = std::make_shared<FrameRateFilter>(to525);
        if (!add(scaler) || !add(rate) || !add(dvenc_) || !add(dvmuxer_, "dvmuxer")) return failed();
        const auto outs = splitterOutputs();
        size_t video = outs.size();
        for (size_t i = 0; i < outs.size() && video == outs.size(); ++i) {
            if (FirstType(*source_, *outs[i]).major != MajorType::Video) continue;
            if (fg_->render(*outs[i], *scaler)) video = i;
        }
        if (video == outs.size()) return failed();
        if (!connect(scaler->output(), rate->input()) || !connect(rate->output(), dvenc_->input()))
            return failed();
        Tdv_DVheader& h = header_->Header;
        h.SetAspect = true;
        h.Wide = Recompress.Wide;
        h.RestoreHeaders = false;
        if (!add(header_, "dv_DVHeader") || !connect(dvenc_->output(), header_->input()) ||
            !connect(header_->output(), dvmuxer_->input(0)))
            return failed();
        int audio = 0;
        for (size_t i = 0; i < outs.size() && audio < 2; ++i) {
            if (i == video || FirstType(*source_, *outs[i]).major != MajorType::Audio) continue;
            const auto& acm = audio == 0 ? acm1_ : acm2_;
            acm->setOutputFormat(Recompress.AudioRate, 2);
            if (!add(acm, audio == 0 ? "acm1" : "acm2") || !fg_->render(*outs[i], *acm)) continue;
            if (connect(acm->output(), nextMuxerAudioInput()))
                ++audio;
            else
                fg_->disconnect(*acm->input());
        }
        if (!add(parts_->muxPeek) || !connect(dvmuxer_->outputs().back(), parts_->muxPeek->input()) ||
            !add(dvsplitter_, "dvsplitter") || !connect(parts_->muxPeek->output(), dvsplitter_->input()))
            return failed();
        for (OutputPin* o : dvsplitter_->outputs()) connect(o, nextAviMuxInput());
        return finish(dvsplitter_->output(0)->isConnected());
    } catch (const std::exception& e) {
        return failed(e.what());
    }
}

graph::Graph* TCdm::BuildAudioGraph(const std::string& source, const std::string& destination) {
    try {
        ResetGraph();
        CurrentDestination = destination;
        source_->load(source);
        if (!add(source_, "source") || !add(nullrender_, "nullrender")) return failed();
        OutputPin* videoPin = nullptr;
        OutputPin* audioPin = nullptr;
        const auto probe = [&](OutputPin* o) -> MajorType {
            if (!connect(o, nullrender_->input())) return MajorType::Any;
            const MajorType major = o->connectionType().major;
            fg_->disconnect(*o);
            return major;
        };
        for (OutputPin* o : splitterOutputs()) {
            const MajorType major = probe(o);
            if (major == MajorType::Video && !videoPin) videoPin = o;
            if (major == MajorType::Audio && !audioPin) audioPin = o;
            if (major == MajorType::Interleaved && !videoPin && add(dvsplitter_, "dvsplitter") &&
                connect(o, dvsplitter_->input())) {
                for (OutputPin* p : dvsplitter_->outputs()) {
                    const MajorType m = probe(p);
                    if (m == MajorType::Video && !videoPin) videoPin = p;
                    if (m == MajorType::Audio && !audioPin) audioPin = p;
                }
            }
        }
        if (!audioPin) return failed();
        if (!add(waveDest_, "dv_WaveDest") || !add(destination_, "destination")) return failed();
        destination_->SetFileName(destination);
        if (videoPin) {
            if (!connect(videoPin, nullrender_->input())) return failed();
            const bool viaAcm = add(acm1_, "acm1") && connect(audioPin, acm1_->input()) &&
                                connect(acm1_->output(), waveDest_->input());
            if (!viaAcm) {
                if (acm1_->input()->isConnected()) fg_->disconnect(*acm1_->input());
                if (!connect(audioPin, waveDest_->input())) return failed();
            }
        } else {
            if (!add(infinite_, "infinite") || !connect(audioPin, infinite_->input()) ||
                !connect(infinite_->outputs().back(), waveDest_->input()) ||
                !connect(infinite_->outputs().back(), nullrender_->input()))
                return failed();
        }
        return finish(connect(waveDest_->output(), destination_->input()));
    } catch (const std::exception& e) {
        return failed(e.what());
    }
}

bool TCdm::SetAudioOutputRate(graph::AudioConverter* converter, uint32_t rate) {
    if (!converter || converter->graph() != fg_.get()) return false;
    OutputPin* out = converter->output();
    const auto current = graph::WaveFormat::decode(out->connectionType().format);
    if (!converter->setOutputFormat(rate, current ? current->channels : 0)) return false;
    graph::Pin* peer = out->connectedTo();
    if (!peer) return true;
    auto* in = static_cast<InputPin*>(peer);
    fg_->disconnect(*out);
    return fg_->connect(*out, *in);
}

bool TCdm::WriteMediaProperty(const std::string& name, const std::string& value) {
    const std::string prefix = "INFO/";
    if (!name.starts_with(prefix) || name.size() != prefix.size() + 4) return false;
    parts_->info.emplace_back(name.substr(prefix.size()), value);
    avimux_->setInfo(parts_->info);
    return true;
}

std::string TCdm::DroppedAudioNotice() const {
    return dvmuxer_ ? dvmuxer_->droppedNotice() : std::string();
}

}  // namespace velinor
