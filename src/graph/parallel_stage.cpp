#include "graph/parallel_stage.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace velinor::graph {

namespace {

// Enough for the jobs under way on each of 8 lanes, the samples queued between two stages and one a
// renderer holds.
constexpr size_t kMaxPooledSamples = ParallelStage::kJobsPerLane * 8 + 16;

}  // namespace

ParallelStage::ParallelStage(size_t lanes) {
    if (lanes == 0) lanes = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    lanes_ = lanes;
}

ParallelStage::~ParallelStage() {
    discard();
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    queued_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void ParallelStage::laneLoop(size_t lane) {
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [&] { return quit_ || !queue_.empty(); });
        if (quit_) return;
        auto [work, result] = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        bool ok = false;
        try {
            ok = work(lane);
        } catch (...) {
            ok = false;
        }
        work = nullptr;  // captured samples are released before the job counts as done
        lock.lock();
        result->ok = ok;
        result->done = true;
        finished_.notify_all();
    }
}

bool ParallelStage::wait(const Job& job) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return job.result->done; });
    return job.result->ok;
}

Flow ParallelStage::submit(SamplePtr out, Work work, const Emit& emit) {
    Flow flow = Flow::Ok;
    if (jobs_.size() >= kJobsPerLane * lanes_) {
        Job oldest = std::move(jobs_.front());
        jobs_.pop_front();
        flow = emit(oldest.out, wait(oldest));
        if (flow != Flow::Ok) {
            discard();
            return flow;
        }
    }
    if (threads_.empty())
        for (size_t lane = 0; lane < lanes_; ++lane) threads_.emplace_back([this, lane] { laneLoop(lane); });
    auto result = std::make_shared<Result>();
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(work), result});
    }
    queued_.notify_one();
    jobs_.push_back({std::move(out), std::move(result)});
    return flow;
}

Flow ParallelStage::drain(const Emit& emit) {
    while (!jobs_.empty()) {
        Job oldest = std::move(jobs_.front());
        jobs_.pop_front();
        const Flow flow = emit(oldest.out, wait(oldest));
        if (flow != Flow::Ok) {
            discard();
            return flow;
        }
    }
    return Flow::Ok;
}

void ParallelStage::discard() {
    for (const auto& job : jobs_) wait(job);
    jobs_.clear();
}

namespace {

// Whether two buffers of `n` bytes hold the same bytes. Two pictures of a moving scene often
// start alike (a sky, a black band), so a few places spread over the whole buffer are looked at
// first: different pictures are told apart there without reading them through.
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n) {
    constexpr size_t kProbes = 8, kProbeBytes = 64;
    if (n >= kProbes * kProbeBytes * 4)
        for (size_t i = 0; i < kProbes; ++i) {
            const size_t at = (n - kProbeBytes) / (kProbes - 1) * i;
            if (std::memcmp(a + at, b + at, kProbeBytes) != 0) return false;
        }
    return std::memcmp(a, b, n) == 0;
}

}  // namespace

bool RepeatedJobs::repeats(const SamplePtr& input, const SamplePtr& out) {
    if (!lastInput_ || waiting_.empty() || input->data.size() != lastInput_->data.size()) return false;
    if (input != lastInput_ && !SameBytes(input->data.data(), lastInput_->data.data(), input->data.size()))
        return false;
    waiting_.back().repeats.push_back(out);
    return true;
}

void RepeatedJobs::submitted(SamplePtr input, const SamplePtr& out) {
    lastInput_ = std::move(input);
    waiting_.push_back({out.get(), {}});
}

bool RepeatedJobs::leaving(const SamplePtr& out, bool ok) {
    if (const auto f = std::find(failed_.begin(), failed_.end(), out.get()); f != failed_.end()) {
        failed_.erase(f);
        return false;
    }
    if (waiting_.empty() || waiting_.front().out != out.get()) return ok;
    for (const SamplePtr& repeat : waiting_.front().repeats) {
        if (ok)
            repeat->data = out->data;
        else
            failed_.push_back(repeat.get());
    }
    waiting_.pop_front();
    // Once the last job done for real has left, its output may change downstream: nothing more
    // can repeat it.
    if (waiting_.empty()) lastInput_.reset();
    return ok;
}

void RepeatedJobs::clear() {
    lastInput_.reset();
    waiting_.clear();
    failed_.clear();
}

SamplePtr SamplePool::take() {
    for (auto& sample : samples_)
        if (sample.use_count() == 1) {
            // Pairs with the release in the last other holder's reference drop, so that holder's
            // reads of the data happen before this filter writes it again.
            std::atomic_thread_fence(std::memory_order_acquire);
            sample->writable = true;
            return sample;
        }
    auto sample = std::make_shared<Sample>();
    if (samples_.size() < kMaxPooledSamples) samples_.push_back(sample);
    return sample;
}

}  // namespace velinor::graph
