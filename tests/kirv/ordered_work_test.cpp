// kirv's ordered work (tools/kirv/jobs.h), for one thread and several: entries are begun
// and taken up in the order they were added, whatever order their jobs end in; at most
// kTurnsPerThread entries per thread and kInFlight bytes are on their way; a take-up
// that fails stops the work, and an entry that its begin step took up is not taken up
// again.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "tools/kirv/jobs.h"

namespace {

using kirv::TOrderedWork;

// A job that takes a while, longer for the first entries, so that later ones end first.
class TSlowJob : public kirv::TJob {
public:
    explicit TSlowJob(int micros) : micros_(micros) {}
    bool ran = false;

private:
    void Work(unsigned) override {
        std::this_thread::sleep_for(std::chrono::microseconds(micros_));
        ran = true;
    }
    int micros_;
};

struct TEntry {
    int number;
    std::unique_ptr<TSlowJob> job;
};

struct TRecord {
    std::vector<int> begun;
    std::vector<int> takenUp;
    std::size_t mostOnTheWay = 0;
    std::int64_t mostHeld = 0;
};

// Adds `count` entries of `bytes` each (the n-th holding bytes(n)); the take-up of entry
// `stopAt` fails; the begin step takes up `selfAt` itself.
TRecord RunEntries(unsigned threads, int count, std::int64_t (*bytes)(int), int stopAt = -1, int selfAt = -1) {
    TRecord r;
    std::size_t onTheWay = 0;
    std::int64_t held = 0;
    std::vector<std::int64_t> sizes;
    TOrderedWork<TEntry> work(threads);
    work.SetSteps(
        [&](TEntry& e) {
            r.begun.push_back(e.number);
            if (e.number != selfAt) return true;
            work.TakeUpBegun();
            r.takenUp.push_back(e.number);
            --onTheWay;
            held -= sizes[static_cast<std::size_t>(e.number)];
            return false;
        },
        [&](TEntry& e) {
            work.Wait(*e.job);
            EXPECT_TRUE(e.job->ran) << "entry " << e.number;
            r.takenUp.push_back(e.number);
            --onTheWay;
            held -= sizes[static_cast<std::size_t>(e.number)];
            return e.number != stopAt;
        });
    for (int n = 0; n < count; ++n) {
        const std::int64_t b = bytes(n);
        sizes.push_back(b);
        if (!work.MakeRoom(b)) return r;
        TEntry e{n, std::make_unique<TSlowJob>((count - n) % 7 * 50)};
        work.Start(*e.job);
        ++onTheWay;
        held += b;
        r.mostOnTheWay = std::max(r.mostOnTheWay, onTheWay);
        r.mostHeld = std::max(r.mostHeld, held);
        if (!work.Add(std::move(e), b)) return r;
    }
    work.Finish();
    return r;
}

std::int64_t NoBytes(int) { return 0; }
std::int64_t SomeMegabytes(int n) { return (n % 5 + 1) * (std::int64_t{3} << 20); }

std::vector<int> Numbers(int from, int to) {
    std::vector<int> v;
    for (int n = from; n < to; ++n) v.push_back(n);
    return v;
}

TEST(OrderedWork, BegunAndTakenUpInTheOrderAddedWithinTheBounds) {
    for (const unsigned threads : {0u, 1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        const TRecord r = RunEntries(threads, 60, SomeMegabytes);
        EXPECT_EQ(r.begun, Numbers(0, 60));
        EXPECT_EQ(r.takenUp, Numbers(0, 60));
        EXPECT_LE(r.mostOnTheWay, std::max<std::size_t>(1, kirv::kTurnsPerThread * threads));
        EXPECT_LE(r.mostHeld, kirv::kInFlight);
    }
}

TEST(OrderedWork, AFailedTakeUpStopsTheWork) {
    for (const unsigned threads : {0u, 4u}) {
        SCOPED_TRACE(threads);
        const TRecord r = RunEntries(threads, 30, NoBytes, 12);
        EXPECT_EQ(r.takenUp, Numbers(0, 13));
    }
}

TEST(OrderedWork, AnEntryItsBeginTookUpIsNotTakenUpAgain) {
    for (const unsigned threads : {0u, 4u}) {
        SCOPED_TRACE(threads);
        const TRecord r = RunEntries(threads, 30, NoBytes, -1, 9);
        EXPECT_EQ(r.takenUp, Numbers(0, 30));
    }
}

}  // namespace
