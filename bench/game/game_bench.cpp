// The scoring work of one opponent move (every legal move scored and ranked, as do_move does
// from the second full move on) over a fixed suite of positions from seeded random games.
// Each benchmark times every call on its own and reports the median and the 99th percentile
// per call in microseconds, besides the mean that Google Benchmark reports.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <random>
#include <vector>

#include "components/game/engine.h"
#include "support/chess.h"

namespace {

using brackwell::rank_moves;

enum Phase { Opening, Middlegame, Endgame, Long, All };

// Which part of the suite a position of a game belongs to: the first 20 plies, then the
// middlegame until ply 150, an endgame whenever 12 pieces or fewer are left, and the rest of
// the games past ply 150.
bool in_phase(const chess::Position& pos, Phase phase) {
    std::size_t ply = pos.move_history().size();
    int pieces = std::popcount(pos.occupied());
    if (pos.fullmove_number() < 2 || pos.is_game_over()) return false;  // the book, or no move
    switch (phase) {
        case Opening:
            return ply <= 20;
        case Middlegame:
            return ply > 20 && ply <= 150 && pieces > 12;
        case Endgame:
            return pieces <= 12;
        case Long:
            return ply > 150 && pieces > 12;
        case All:
            return true;
    }
    return false;
}

// The fixed suite: every fifth position of 120 seeded random games of up to 400 plies.
const std::vector<chess::Position>& suite() {
    static const std::vector<chess::Position> positions = [] {
        std::vector<chess::Position> out;
        for (std::uint32_t seed = 1; seed <= 120; ++seed) {
            // The positions after each move; the starting position itself is left out.
            std::vector<chess::Position> game = brackwell::test::random_game(seed, 400);
            game.erase(game.begin());
            for (std::size_t i = seed % 5; i < game.size(); i += 5) out.push_back(game[i]);
        }
        return out;
    }();
    return positions;
}

// The CPU time of this thread in microseconds: what a call costs, without the time the shared
// machine gives to other processes.
double thread_cpu_micros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// The value below which `share` of the sorted timings lie.
double percentile(const std::vector<double>& sorted, double share) {
    std::size_t index = std::min(sorted.size() - 1, std::size_t(share * double(sorted.size())));
    return sorted[index];
}

// Scores the positions of one phase in turn, one call per iteration, each call timed alone.
void BM_RankMoves(benchmark::State& state) {
    std::vector<const chess::Position*> positions;
    for (const chess::Position& pos : suite()) {
        if (in_phase(pos, Phase(state.range(0)))) positions.push_back(&pos);
    }
    std::vector<double> cpu, wall;
    cpu.reserve(1 << 16);
    wall.reserve(1 << 16);
    std::size_t next = 0;
    for (auto _ : state) {
        const chess::Position& pos = *positions[next];
        next = (next + 1) % positions.size();
        double cpu_start = thread_cpu_micros();
        auto start = std::chrono::steady_clock::now();
        auto ranked = rank_moves(pos);
        auto stop = std::chrono::steady_clock::now();
        cpu.push_back(thread_cpu_micros() - cpu_start);
        benchmark::DoNotOptimize(ranked.data());
        wall.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    state.counters["positions"] = double(positions.size());
    state.counters["median_us"] = percentile(cpu, 0.5);
    state.counters["p99_us"] = percentile(cpu, 0.99);
    state.counters["max_us"] = cpu.back();
    state.counters["wall_median_us"] = percentile(wall, 0.5);
    state.counters["wall_p99_us"] = percentile(wall, 0.99);
}

BENCHMARK(BM_RankMoves)
    ->ArgName("phase")
    ->Arg(Opening)
    ->Arg(Middlegame)
    ->Arg(Endgame)
    ->Arg(Long)
    ->Arg(All)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
