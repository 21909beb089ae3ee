// Perft on the lean board: copy-make, with the last ply counted from the target sets.
#include "chess/perft.h"

#include <bit>

#include "chess/movegen.h"

namespace chess {

using namespace detail;

namespace {

// Counts moves without listing them.
struct CountSink {
    std::uint64_t count = 0;
    void add(Square, Bitboard targets, bool promotes) {
        count += std::uint64_t(count_squares(targets)) << (promotes ? 2 : 0);
    }
    bool done() const { return false; }
};

// The remaining depth from which a stoppable count looks at its stop flag: each look guards at
// least a perft 3, so the looks cost nothing measurable and a stop takes hold within
// milliseconds.
constexpr int STOP_CHECK_DEPTH = 4;

// Plays each move of a target set on a copy of the board and counts below it. `stop` is null
// for a count that cannot be stopped.
struct RecurseSink {
    const Board& board;
    int depth;
    const std::atomic<bool>* stop;
    std::uint64_t count = 0;
    std::uint64_t below(Square from, Square to, int promotion);
    void add(Square from, Bitboard targets, bool promotes) {
        while (targets) {
            const Square to = pop_lsb(targets);
            if (!promotes) {
                count += below(from, to, NO_PROMOTION);
                continue;
            }
            for (PieceType t : PROMOTION_ORDER) count += below(from, to, t);
        }
    }
    bool done() const { return false; }
};

// The leaves below `b`; a stopped count returns a part of them, which the caller drops.
std::uint64_t count_leaves(const Board& b, int depth, const std::atomic<bool>* stop) {
    if (depth <= 1) {
        if (depth <= 0) return 1;
        CountSink sink;
        generate_legal(b, sink);
        return sink.count;
    }
    if (depth >= STOP_CHECK_DEPTH && stop && stop->load(std::memory_order_relaxed)) return 0;
    RecurseSink sink{b, depth, stop};
    generate_legal(b, sink);
    return sink.count;
}

std::uint64_t RecurseSink::below(Square from, Square to, int promotion) {
    Board child = board;
    child.make_move(from, to, promotion);
    return count_leaves(child, depth - 1, stop);
}

// The leaves below the legal move `m` of `pos`.
std::uint64_t count_below(const Position& pos, const Move& m, int depth,
                          const std::atomic<bool>* stop) {
    Board child = pos.board();
    child.make_move(m.from_square, m.to_square, promotion_code(m));
    return count_leaves(child, depth - 1, stop);
}

}  // namespace

std::uint64_t perft(const Position& pos, int depth) {
    return count_leaves(pos.board(), depth, nullptr);
}

std::vector<std::pair<Move, std::uint64_t>> perft_divide(const Position& pos, int depth) {
    std::vector<std::pair<Move, std::uint64_t>> out;
    for (const Move& m : pos.legal_moves())
        out.emplace_back(m, count_below(pos, m, depth, nullptr));
    return out;
}

bool perft_divide(const Position& pos, int depth, const std::atomic<bool>& stop,
                  const std::function<void(const Move&, std::uint64_t)>& counted) {
    for (const Move& m : pos.legal_moves()) {
        if (stop.load(std::memory_order_relaxed)) return false;
        const std::uint64_t count = count_below(pos, m, depth, &stop);
        if (stop.load(std::memory_order_relaxed)) return false;
        counted(m, count);
    }
    return true;
}

}  // namespace chess
