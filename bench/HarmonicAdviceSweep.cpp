// The harmonic analysis's advice followed on synthetic coasts of every
// kind (semidiurnal, diurnal, mixed, shallow water; 3 to 365 days, short
// ones starting across a fortnight; hourly,
// 30- and 10-minute samples; white and red weather; gaps; the minor
// neighbours of the main constituents) and on the real Honolulu record in
// windows of 5 to 60 days, and the coasts of the test's small sweep
// (SmallSweepCoasts), each with the four, thirteen and every constituent,
// untied, with the tie taken where it is offered, and tied.
// Counts the flows where a refusal kept a row the coast holds less of than
// one it dropped beside it (and of them those where the two lie further
// apart in truth than the plausibility rule can rank and the record keeps
// the dropped one in the other's stead; apart from them, the refused rows
// the record keeps neither in the weaker carrier's stead nor in any other
// weaker neighbour's, only in a stronger one's or in none, which were not
// dropped for the weaker one), the values shown beyond the truth plus the
// shares the note names, the refusals met after following an offer to
// tie, and the shares named more than 3 cm (and 2 cm) short of what their
// constituent, left out, moves a value by. Arguments: "quick" for a third of the coasts.
#include "analysis/methods/HarmonicAna/tests/SyntheticCoasts.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>

using namespace synthetic;

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "quick") == 0;
    std::vector<TCoast> coasts;
    const TKind kinds[] = {TKind::Semidiurnal, TKind::Diurnal, TKind::Mixed, TKind::Shallow};
    const double days[] = {3, 4, 5, 7, 10, 15, 20, 30, 45, 60, 120, 365};
    const double steps[] = {60, 30, 10};
    int i = 0;
    for (TKind kind : kinds)
        for (double d : days) {
            ++i;
            if (quick && i % 3 != 0) continue;
            TCoastSpec spec;
            spec.kind = kind;
            spec.days = d;
            spec.stepMinutes = steps[i % 3];
            spec.redWeather = (i / 3) % 2 == 1;
            spec.weather = spec.redWeather ? 0.03 : 0.01;
            spec.gaps = i % 4 == 3;
            spec.seed = static_cast<unsigned>(i);
            coasts.push_back(MakeCoast(spec));
        }
    for (int d : {5, 10, 15, 30, 60})
        if (!quick || d == 15) coasts.push_back(Honolulu(d));
    // Records of three and four days across the fortnight in which the
    // species' constituents pass each other: some lie where they cancel.
    if (!quick)
        for (TKind kind : kinds)
            for (double d : {3.0, 4.0})
                for (double start : {0.0, 3.5, 7.0, 10.5}) {
                    TCoastSpec spec;
                    spec.kind = kind;
                    spec.days = d;
                    spec.seed = static_cast<unsigned>(++i);
                    spec.startDays = start;
                    coasts.push_back(MakeCoast(spec));
                }
    // The test's small sweep, here with every preset in every mode.
    if (!quick)
        for (TCoast& c : SmallSweepCoasts())
            coasts.push_back(std::move(c));
    struct Job {
        std::size_t coast;
        int preset;
        TMode mode;
    };
    std::vector<Job> jobs;
    for (std::size_t c = 0; c < coasts.size(); ++c)
        for (int preset : {0, 2, 3})
            for (TMode mode : {TMode::Untied, TMode::TieOffered, TMode::Tied})
                jobs.push_back({c, preset, mode});
    std::atomic<std::size_t> next{0};
    std::mutex out;
    int flows = 0, weakerFlows = 0, weakerCases = 0, clearFlows = 0, nearTies = 0, notKeepable = 0,
        mainFlows = 0, beyond = 0, values = 0, afterOffer = 0, offers = 0, fits = 0, weatherValues = 0,
        tieValues = 0, sharesShort = 0, sharesShort2cm = 0, sharesNamed = 0, notForCarrier = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto work = [&] {
        for (std::size_t j; (j = next++) < jobs.size();) {
            const Job& job = jobs[j];
            const TCoast& c = coasts[job.coast];
            const TFlowResult r = Follow(c, job.preset, job.mode);
            std::lock_guard lock(out);
            ++flows;
            fits += r.fit.ok ? 1 : 0;
            weakerFlows += r.weakerKept.empty() ? 0 : 1;
            weakerCases += static_cast<int>(r.weakerKept.size());
            clearFlows += r.weakerKeptClearly.empty() ? 0 : 1;
            nearTies += r.nearTies;
            notKeepable += r.notKeepable;
            mainFlows += std::any_of(r.weakerKeptDropped.begin(), r.weakerKeptDropped.end(), IsMain) ? 1 : 0;
            weatherValues += r.weatherValues;
            tieValues += r.tieValues;
            beyond += static_cast<int>(r.beyondShares.size());
            sharesShort += static_cast<int>(r.sharesShort.size());
            sharesShort2cm += r.sharesShort2cm;
            notForCarrier += static_cast<int>(r.notForTheCarrier.size());
            values += r.valuesChecked;
            for (const TMovedValue& v : r.fit.Moved)
                sharesNamed += static_cast<int>(v.shares.size());
            afterOffer += static_cast<int>(r.refusedAfterOffer.size());
            offers += r.offersFollowed;
            if (r.weakerKept.empty() && r.beyondShares.empty() && r.refusedAfterOffer.empty() &&
                r.sharesShort.empty() && r.notForTheCarrier.empty())
                continue;
            std::cout << c.name << ", preset " << job.preset << ", " << ModeName(job.mode) << ":";
            for (const std::string& s : r.log)
                std::cout << " [" << s << "]";
            std::cout << "\n";
            for (const std::string& s : r.weakerKept)
                std::cout << "  weaker kept: dropped " << s << "\n";
            for (const std::string& s : r.notForTheCarrier)
                std::cout << "  carrier weaker, but not dropped for it: " << s << "\n";
            for (const std::string& s : r.beyondShares)
                std::cout << "  beyond the named shares: " << s << "\n";
            for (const std::string& s : r.refusedAfterOffer)
                std::cout << "  refused after following an offer: " << s << "\n";
            for (const std::string& s : r.sharesShort)
                std::cout << "  share more than 3 cm short: " << s << "\n";
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout
        << "coasts " << coasts.size() << ", flows " << flows << " (" << fits << " ending in a fit), "
        << seconds << " s\n"
        << "flows keeping a weaker member of an unresolved set: " << weakerFlows << " (" << weakerCases
        << " cases; near ties in truth " << nearTies << ", dropped rows the record does not keep in the"
        << " carrier's stead " << notKeepable << "), of them dropping a main constituent: " << mainFlows
        << "\n"
        << "refused rows whose carrier is weaker, which the record keeps neither in its stead nor in a weaker"
        << " neighbour's: " << notForCarrier << "\n"
        << "flows keeping a member the coast clearly holds less of, where the record keeps the other: "
        << clearFlows << "\n"
        << "values beyond truth plus named shares: " << beyond << " of " << values
        << " (besides long-period values the weather note qualifies: " << weatherValues
        << ", values said to rest on their tie: " << tieValues << ")\n"
        << "offers to tie followed: " << offers << ", refusals after following one: " << afterOffer << "\n"
        << "shares more than 3 cm short of what their constituent moves: " << sharesShort << " (of "
        << sharesNamed << " named); 2 cm or more short: " << sharesShort2cm << "\n";
    return mainFlows + clearFlows + beyond + afterOffer + sharesShort == 0 ? 0 : 1;
}
