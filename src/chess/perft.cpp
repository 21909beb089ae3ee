// Perft on the lean board: copy-make, with the last ply counted from the target sets.
#include "chess/perft.h"

#include <bit>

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

// Plays each move of a target set on a copy of the board and counts below it.
struct RecurseSink {
    const Board& board;
    int depth;
    std::uint64_t count = 0;
    std::uint64_t below(Square from, Square to, int promotion);
    void add(Square from, Bitboard targets, bool promotes) {
        while (targets) {
            const Square to = pop_lsb(targets);
            if (!promotes) {
                count += below(from, to, -1);
                continue;
            }
            for (int t : {Queen, Rook, Bishop, Knight}) count += below(from, to, t);
        }
    }
    bool done() const { return false; }
};

std::uint64_t count_leaves(const Board& b, int depth) {
    if (depth <= 1) {
        if (depth <= 0) return 1;
        CountSink sink;
        generate_legal(b, sink);
        return sink.count;
    }
    RecurseSink sink{b, depth};
    generate_legal(b, sink);
    return sink.count;
}

std::uint64_t RecurseSink::below(Square from, Square to, int promotion) {
    Board child = board;
    child.make_move(from, to, promotion);
    return count_leaves(child, depth - 1);
}

}  // namespace

std::uint64_t perft(const Position& pos, int depth) { return count_leaves(pos.board(), depth); }

std::vector<std::pair<Move, std::uint64_t>> perft_divide(const Position& pos, int depth) {
    std::vector<std::pair<Move, std::uint64_t>> out;
    for (const Move& m : pos.legal_moves()) {
        Board child = pos.board();
        child.make_move(m.from_square, m.to_square, m.promotion ? int(*m.promotion) : -1);
        out.emplace_back(m, count_leaves(child, depth - 1));
    }
    return out;
}

}  // namespace chess
