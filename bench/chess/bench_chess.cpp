// Speed of the rules layer: perft from the start, and the queries the opponent engine repeats.
#include <benchmark/benchmark.h>

#include "chess/notation.h"
#include "chess/perft.h"

namespace {

const char* const MIDDLEGAME =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Perft 6 from the start: 119,060,324 leaves; the counter reports leaves per second.
void BM_PerftStart6(benchmark::State& state) {
    const chess::Position pos;
    std::uint64_t nodes = 0;
    for (auto _ : state) {
        nodes = chess::perft(pos, 6);
        benchmark::DoNotOptimize(nodes);
    }
    state.counters["nps"] =
        benchmark::Counter(double(nodes) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PerftStart6)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LegalMoves(benchmark::State& state) {
    const chess::Position pos = chess::Position::from_fen(MIDDLEGAME);
    for (auto _ : state) benchmark::DoNotOptimize(pos.legal_moves());
}
BENCHMARK(BM_LegalMoves);

void BM_PushPop(benchmark::State& state) {
    chess::Position pos = chess::Position::from_fen(MIDDLEGAME);
    const chess::MoveList moves = pos.legal_moves();
    for (auto _ : state)
        for (const chess::Move& m : moves) {
            pos.push(m);
            pos.pop();
        }
    state.SetItemsProcessed(state.iterations() * std::int64_t(moves.size()));
}
BENCHMARK(BM_PushPop);

// The end tests a game frame asks: checkmate, stalemate and the game-over test.
void BM_EndTests(benchmark::State& state) {
    const chess::Position pos = chess::Position::from_fen(MIDDLEGAME);
    for (auto _ : state) {
        benchmark::DoNotOptimize(pos.is_checkmate());
        benchmark::DoNotOptimize(pos.is_stalemate());
        benchmark::DoNotOptimize(pos.is_game_over());
    }
}
BENCHMARK(BM_EndTests);

void BM_ToSan(benchmark::State& state) {
    const chess::Position pos = chess::Position::from_fen(MIDDLEGAME);
    const chess::MoveList moves = pos.legal_moves();
    for (auto _ : state)
        for (const chess::Move& m : moves) benchmark::DoNotOptimize(chess::to_san(pos, m));
    state.SetItemsProcessed(state.iterations() * std::int64_t(moves.size()));
}
BENCHMARK(BM_ToSan);

// The PGN of a game of 160,000 plies in which every move of White gives check: the rook
// shuttles between h8 and h7 while the black king steps between e8 and d7.
void BM_PgnOfLongGameOfChecks(benchmark::State& state) {
    chess::Position game = chess::Position::from_fen("4k3/8/8/8/8/8/7R/K7 w - - 0 1");
    game.push(chess::parse_uci(game, "h2h8"));
    const char* const cycle[] = {"e8d7", "h8h7", "d7e8", "h7h8"};
    for (int ply = 1; ply < 160000; ++ply) game.push(chess::parse_uci(game, cycle[(ply - 1) % 4]));
    for (auto _ : state) benchmark::DoNotOptimize(chess::to_pgn(game));
    state.SetItemsProcessed(state.iterations() * std::int64_t(game.move_history().size()));
}
BENCHMARK(BM_PgnOfLongGameOfChecks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
