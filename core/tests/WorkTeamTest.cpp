#include "core/WorkTeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace core;

namespace {

struct Spin {
    explicit Spin(std::chrono::microseconds spin) { WorkTeam::SetSpin(spin); }
    ~Spin() { WorkTeam::SetSpin(WorkTeam::kSpin); }
    Spin(const Spin&) = delete;
    Spin& operator=(const Spin&) = delete;
};

const std::chrono::microseconds kSpins[] = {std::chrono::microseconds(0), WorkTeam::kSpin,
                                            std::chrono::microseconds(2000)};

// Runs one right after another, with members that sleep at once, spin a
// while, or spin longer than the gap between runs: every member runs every
// round once, and the caller sees what each wrote when Run returns, also
// when the caller's part ends long before the members' or after them.
TEST(WorkTeamTest, RoundsOneAfterAnotherRunEveryMemberOnce) {
    for (const auto spin : kSpins) {
        const Spin spinning(spin);
        for (const unsigned members : {1u, 2u, 3u, 8u}) {
            SCOPED_TRACE(testing::Message() << members << " members, spinning " << spin.count() << " us");
            WorkTeam team(members);
            ASSERT_GE(team.Members(), 1u);
            ASSERT_LE(team.Members(), members);
            std::vector<int> seen(team.Members(), -1); // each member's last round, written plainly
            std::vector<std::atomic<int>> runs(team.Members());
            for (int round = 0; round < 300; ++round) {
                team.Run([&](unsigned m) {
                    ++runs[m];
                    // Some rounds the caller, some the members finish last.
                    if (round % 50 == 7 && m == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    if (round % 50 == 9 && m == 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    seen[m] = round;
                });
                for (unsigned m = 0; m < team.Members(); ++m) {
                    ASSERT_EQ(seen[m], round) << "member " << m;
                    ASSERT_EQ(runs[m].load(), round + 1) << "member " << m;
                }
                // A pause now and then longer than any spin: the members sleep.
                if (round % 100 == 50) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }
}

// A team let go is kept for the next one asked for with as many members;
// one asked for with another count is made anew, and the kept one stays
// kept. A team kept while another is let go replaces it.
TEST(WorkTeamTest, TheKeptTeamGoesToTheNextAskingForAsMany) {
    // Nothing kept by an earlier test.
    WorkTeam::Keep(std::make_unique<WorkTeam>(1), 1);
    (void)WorkTeam::Take(1);

    auto three = WorkTeam::Take(3);
    WorkTeam* const kept = three.get();
    WorkTeam::Keep(std::move(three), 3);
    auto four = WorkTeam::Take(4);
    EXPECT_NE(four.get(), kept);
    EXPECT_LE(four->Members(), 4u);
    auto again = WorkTeam::Take(3);
    EXPECT_EQ(again.get(), kept);
    auto other = WorkTeam::Take(3); // none kept now
    EXPECT_NE(other.get(), kept);

    WorkTeam::Keep(std::move(again), 3);
    WorkTeam::Keep(std::move(four), 4); // lets the team of 3 go
    auto fresh = WorkTeam::Take(3);
    EXPECT_NE(fresh.get(), other.get());
    // Every team still works.
    for (WorkTeam* team : {fresh.get(), other.get()}) {
        std::atomic<unsigned> ran{0};
        team->Run([&](unsigned) { ++ran; });
        EXPECT_EQ(ran.load(), team->Members());
    }
    auto kept4 = WorkTeam::Take(4);
    std::atomic<unsigned> ran{0};
    kept4->Run([&](unsigned) { ++ran; });
    EXPECT_EQ(ran.load(), kept4->Members());
}

// A thread waiting for a change sees one made by another thread under the
// lock, whether it still spins or already sleeps; a change made before the
// wait returns at once.
TEST(WorkTeamTest, AWaitForAChangeEndsWithTheChange) {
    for (const auto spin : kSpins) {
        const Spin spinning(spin);
        for (const int delayMs : {0, 1, 20}) {
            SCOPED_TRACE(testing::Message()
                         << "changed after " << delayMs << " ms, spinning " << spin.count() << " us");
            std::mutex m;
            std::condition_variable wake;
            std::atomic<uint64_t> changes{0};
            bool flag = false; // guarded by m
            auto waiter = std::async(std::launch::async, [&] {
                std::unique_lock<std::mutex> lock(m);
                while (!flag)
                    WorkTeam::AwaitChange(lock, wake, changes, changes.load());
                return true;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            {
                std::lock_guard<std::mutex> lock(m);
                flag = true;
                ++changes;
            }
            wake.notify_one();
            ASSERT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready);
            EXPECT_TRUE(waiter.get());
        }
    }
    std::mutex m;
    std::condition_variable never;
    std::atomic<uint64_t> changes{5};
    std::unique_lock<std::mutex> lock(m);
    WorkTeam::AwaitChange(lock, never, changes, 4);
    EXPECT_TRUE(lock.owns_lock());
}

} // namespace
