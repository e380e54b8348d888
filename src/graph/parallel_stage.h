#pragma once
// Runs the per-sample work of a filter on several lanes at once and hands the results on in
// arrival order, so a codec filter uses every core while samples keep their order. Owned by the
// streaming thread that feeds it; each lane is a thread of its own that runs one job at a time
// and tells the job which lane it is, so a lane may own a codec that is not thread-safe. Jobs
// wait in one queue that every lane takes from, so a lane that finishes early takes the next job
// instead of waiting for a slower one; kJobsPerLane jobs per lane may be under way, so the lanes
// stay busy while the streaming thread is held up downstream or in another stage.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "graph/filter.h"

namespace velinor::graph {

class ParallelStage {
public:
    // The work of one job, given the lane it runs on (0 to lanes() - 1); whether it succeeded.
    using Work = std::function<bool(size_t lane)>;
    // What becomes of a finished job: its output sample and whether the work succeeded.
    using Emit = std::function<Flow(const SamplePtr& out, bool ok)>;

    // 0 lanes: one per core, at most 8. The lane threads start with the first job.
    explicit ParallelStage(size_t lanes = 0);
    ~ParallelStage();
    ParallelStage(const ParallelStage&) = delete;
    ParallelStage& operator=(const ParallelStage&) = delete;

    size_t lanes() const { return lanes_; }
    // Jobs under way per lane before submit waits for the oldest: with two, the cores of a
    // conversion of four stages on two cores sat idle 9-12 % of the time, with three 7-8 %.
    static constexpr size_t kJobsPerLane = 3;

    // Queues `work` for `out`. When kJobsPerLane jobs per lane are under way, first waits for the oldest
    // and emits it; returns what emitting gave.
    Flow submit(SamplePtr out, Work work, const Emit& emit);
    // Waits for every job and emits them in order.
    Flow drain(const Emit& emit);
    // Waits for every job and drops the results (a stop or a seek).
    void discard();

private:
    // Where a job's result lands, guarded by `mutex_`.
    struct Result {
        bool done = false;
        bool ok = false;
    };
    struct Queued {
        Work work;
        std::shared_ptr<Result> result;
    };
    struct Job {
        SamplePtr out;
        std::shared_ptr<Result> result;
    };
    void laneLoop(size_t lane);
    bool wait(const Job& job);

    size_t lanes_;
    std::mutex mutex_;
    std::condition_variable queued_;    // a job to take, or quit
    std::condition_variable finished_;  // a job is done
    std::deque<Queued> queue_;          // jobs no lane has taken yet
    bool quit_ = false;
    std::vector<std::thread> threads_;
    std::deque<Job> jobs_;  // every job not emitted yet, oldest first; streaming thread only
};

// Jobs whose input is byte for byte the input of the job before them, as when a frame is repeated
// to change the frame rate: the work is done once, and its output is copied into each repeat as
// the first job leaves the stage, before anything downstream can change it. Only for work whose
// output depends on nothing but its input. Owned by the streaming thread of one filter.
class RepeatedJobs {
public:
    // Whether `input` repeats the last job that is still waiting; if so, `out` gets that job's
    // output and its own work is nothing.
    bool repeats(const SamplePtr& input, const SamplePtr& out);
    // A job done for real on `input`, with its output `out`; a null input cannot be repeated.
    void submitted(SamplePtr input, const SamplePtr& out);
    // As job `out` leaves with result `ok`: copies its output into its repeats, and gives the
    // result `out` stands for (a repeat of failed work failed too).
    bool leaving(const SamplePtr& out, bool ok);
    void clear();

private:
    struct Done {
        const Sample* out;
        std::vector<SamplePtr> repeats;
    };
    SamplePtr lastInput_;
    std::deque<Done> waiting_;           // jobs done for real, in submission order
    std::vector<const Sample*> failed_;  // repeats of failed work that have not left yet
};

// Output samples that are used again once every consumer has let go of them, so that a filter's
// picture and frame buffers are allocated once per run instead of once per sample. Owned by the
// streaming thread of one filter.
class SamplePool {
public:
    // A sample with no other holder, its data of any size and content; a new one when every
    // pooled sample is still held downstream.
    SamplePtr take();
    void clear() { samples_.clear(); }

private:
    std::vector<SamplePtr> samples_;
};

}  // namespace velinor::graph
