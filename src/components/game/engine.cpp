#include "components/game/engine.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <stdexcept>

#include "chess/notation.h"

namespace brackwell {

using chess::Bitboard;
using chess::Colour;
using chess::Move;
using chess::MoveList;
using chess::PieceType;
using chess::Position;
using chess::Square;

namespace {

constexpr int value_of(PieceType t) { return PIECES_VALUES[t]; }
constexpr int weight_of(PieceType t) { return PIECES_VALUES_INVERSE[t]; }

// Whether a square is one of the four centre squares d4, e4, d5, e5.
constexpr bool is_centre(Square s) {
    int file = chess::file_of(s), rank = chess::rank_of(s);
    return (file == 3 || file == 4) && (rank == 3 || rank == 4);
}

// The position at which the game of `board` began: its history taken back move by move. For
// every game of this program that is the standard start.
Position game_start(const Position& board) {
    Position start = board;
    while (!start.move_history().empty()) start.pop();
    return start;
}

// One entry for each piece of `colour`, in the order of its squares, as `entry` makes it.
template <class T, class Entry>
std::vector<T> list_pieces(const Position& board, Colour colour, Entry entry) {
    std::vector<T> out;
    for (Bitboard b = board.pieces(colour); b;) out.push_back(entry(chess::pop_lsb(b)));
    return out;
}

}  // namespace

// The legal moves of the side to move.
MoveList get_legal_moves(const Position& board) { return board.legal_moves(); }

// The pieces of `colour` in the form that `mode` asks for.
PieceListing get_pieces(const Position& board, Colour colour, std::string_view mode) {
    if (mode == "piece") {
        return list_pieces<chess::Piece>(board, colour, [&](Square s) { return *board.piece_at(s); });
    }
    if (mode == "type") {
        return list_pieces<PieceType>(board, colour, [&](Square s) { return board.piece_at(s)->type; });
    }
    if (mode == "square") return list_pieces<Square>(board, colour, [](Square s) { return s; });
    throw std::invalid_argument("invalid mode for get_pieces");
}

// The placements after each move of the game, replayed from where the game began.
std::unordered_set<std::string> get_position_set(const Position& board) {
    std::unordered_set<std::string> placements;
    Position replay = game_start(board);
    for (const Move& m : board.move_history()) {
        replay.push(m);
        placements.insert(replay.board_fen());
    }
    return placements;
}

// Whether the placement after `move` was seen after an earlier move of the game.
bool position_is_repeat(const Position& board, const Move& move) {
    std::unordered_set<std::string> seen = get_position_set(board);
    Position after = board;
    after.push(move);
    return seen.contains(after.board_fen());
}

// Whether the piece on `square` is safe from the pieces of the other colour than `colour`. The
// answer does not depend on the order of the attackers, so they are taken type by type.
bool is_piece_adequately_defended(const Position& board, Square square, Colour colour) {
    std::optional<chess::Piece> piece = board.piece_at(square);
    if (!piece) return false;
    Bitboard attackers = board.attackers(~colour, square);
    if (!attackers) return true;  // no attacking weight: defended whatever guards it
    int value = value_of(piece->type);
    int attacker_score = 0;
    for (int t = 0; t < chess::PIECE_TYPE_COUNT; ++t) {
        Bitboard of_type = attackers & board.pieces(~colour, PieceType(t));
        if (!of_type) continue;
        if (value_of(PieceType(t)) < value) return false;
        attacker_score += std::popcount(of_type) * weight_of(PieceType(t));
    }
    Bitboard defenders = board.attackers(colour, square);
    int defender_score = 0;
    for (int t = 0; t < chess::PIECE_TYPE_COUNT; ++t) {
        defender_score += std::popcount(defenders & board.pieces(colour, PieceType(t))) *
                          weight_of(PieceType(t));
    }
    return attacker_score <= defender_score;
}

// The summed value of the pieces of `colour` that are not adequately defended; the king is
// worth nothing, so it is not asked about.
int value_of_pieces_hanging(const Position& board, Colour colour) {
    int value_hanging = 0;
    for (Bitboard b = board.pieces(colour) & ~board.pieces(colour, chess::King); b;) {
        Square s = chess::pop_lsb(b);
        if (!is_piece_adequately_defended(board, s, colour)) {
            value_hanging += value_of(board.piece_at(s)->type);
        }
    }
    return value_hanging;
}

// The hanging value of the other colour's pieces.
int value_of_opponent_pieces_hanging(const Position& board, Colour colour) {
    return value_of_pieces_hanging(board, ~colour);
}

// Whether the move starts or ends in the centre; a move inside it counts once.
bool moves_into_centre(const Move& move) {
    return is_centre(move.from_square) || is_centre(move.to_square);
}

// Whether `colour` is down to its king, knights and bishops.
bool do_i_want_stalemate(const Position& board, Colour colour) {
    auto types = std::get<std::vector<PieceType>>(get_pieces(board, colour, "type"));
    return std::none_of(types.begin(), types.end(), [](PieceType t) {
        return t == chess::Queen || t == chess::Rook || t == chess::Pawn;
    });
}

// The first reply that mates, checks or stalemates, each tried on its own copy.
ReplyEnding can_opponent_end_game(const Position& imaginary_board) {
    for (const Move& reply : get_legal_moves(imaginary_board)) {
        Position after = imaginary_board;
        after.push(reply);
        if (after.is_checkmate()) return {true, true, false};
        if (after.is_check()) return {true, false, false};
        if (after.is_stalemate()) return {false, false, true};
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Scoring. One MoveJudge scores every candidate of one position: it replays the game once for
// the placements seen, keeps one working copy on which each candidate is pushed and popped,
// and skips the stalemate trial of the opponent's replies where it cannot find one. Every score
// is the one the probes above would give.

namespace {

// Where each piece of each colour stands; the side to move and the rights are not part of it.
struct Placement {
    std::array<Bitboard, 2 * chess::PIECE_TYPE_COUNT> boards{};
    friend bool operator==(const Placement&, const Placement&) = default;
};

// The placement of `pos`.
Placement placement_of(const Position& pos) {
    Placement out;
    for (int c = 0; c < 2; ++c) {
        for (int t = 0; t < chess::PIECE_TYPE_COUNT; ++t) {
            out.boards[c * chess::PIECE_TYPE_COUNT + t] = pos.pieces(Colour(c), PieceType(t));
        }
    }
    return out;
}

// A well-mixed hash of a placement.
std::uint64_t hash_of(const Placement& p) {
    std::uint64_t h = 0;
    for (Bitboard b : p.boards) {
        h = (h ^ b) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 29;
    }
    return h;
}

// A set of placements, built once and then only asked; open addressing over one array.
class PlacementSet {
public:
    explicit PlacementSet(std::vector<Placement> placements) : placements_(std::move(placements)) {
        std::size_t size = 16;
        while (size < 2 * placements_.size()) size *= 2;
        slots_.assign(size, 0);
        mask_ = size - 1;
        for (std::size_t i = 0; i < placements_.size(); ++i) {
            std::size_t slot = find_slot(placements_[i]);
            if (slots_[slot] == 0) slots_[slot] = std::uint32_t(i + 1);
        }
    }

    bool contains(const Placement& p) const { return slots_[find_slot(p)] != 0; }

private:
    // The slot that holds `p`, or the empty slot where it would go.
    std::size_t find_slot(const Placement& p) const {
        std::size_t slot = hash_of(p) & mask_;
        while (slots_[slot] != 0 && !(placements_[slots_[slot] - 1] == p)) slot = (slot + 1) & mask_;
        return slot;
    }

    std::vector<Placement> placements_;
    std::vector<std::uint32_t> slots_;  // 1 + an index into placements_; 0 is empty
    std::size_t mask_ = 0;
};

// The placements after each move of the game of `board`: the same set as get_position_set,
// gathered by taking the moves back instead of replaying them.
std::vector<Placement> placements_after_each_move(const Position& board) {
    std::vector<Placement> out;
    out.reserve(board.move_history().size());
    Position back = board;
    while (!back.move_history().empty()) {
        out.push_back(placement_of(back));
        back.pop();
    }
    return out;
}

// The squares that a piece of type t reaches in one step from each square: the knight's
// jumps, the diagonal, straight or all neighbours for bishop, rook and queen; none for the
// pawn and the king, which the stalemate bound does not count.
constexpr auto STEP_TARGETS = [] {
    std::array<std::array<Bitboard, chess::SQUARE_COUNT>, chess::PIECE_TYPE_COUNT> table{};
    constexpr int jumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (int s = 0; s < chess::SQUARE_COUNT; ++s) {
        int file = s & 7, rank = s >> 3;
        auto add = [&](PieceType t, int df, int dr) {
            int f = file + df, r = rank + dr;
            if (f >= 0 && f < 8 && r >= 0 && r < 8) table[t][s] |= Bitboard{1} << (r * 8 + f);
        };
        for (auto& j : jumps) add(chess::Knight, j[0], j[1]);
        for (int df = -1; df <= 1; ++df) {
            for (int dr = -1; dr <= 1; ++dr) {
                if (df == 0 && dr == 0) continue;
                add(df != 0 && dr != 0 ? chess::Bishop : chess::Rook, df, dr);
                add(chess::Queen, df, dr);
            }
        }
    }
    return table;
}();

// The first occupied square on each of the eight lines from `from`.
Bitboard first_on_lines(Bitboard occupied, Square from) {
    Bitboard first = 0;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0) continue;
            int f = chess::file_of(from) + df, r = chess::rank_of(from) + dr;
            for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
                Bitboard bb = chess::square_bb(chess::make_square(f, r));
                if (occupied & bb) {
                    first |= bb;
                    break;
                }
            }
        }
    }
    return first;
}

// Whether the side not to move in `pos` surely keeps a legal move after any reply that does not
// check it. A knight, bishop, rook or queen with a one-step move counts when some other piece
// stands between it and its own king on every line they share: it can then move unless the
// reply takes it or uncovers a line to the king. One reply takes at most one piece and empties
// at most two squares (castling, en passant), so four such pieces leave one free to move.
// Sound, not complete: where it says no, the replies are tried.
bool keeps_a_move_after_quiet_reply(const Position& pos) {
    Colour side = ~pos.side_to_move();
    Bitboard own = pos.pieces(side);
    Bitboard exposed = first_on_lines(pos.occupied(), chess::lsb(pos.pieces(side, chess::King)));
    int free = 0;
    for (PieceType t : {chess::Knight, chess::Bishop, chess::Rook, chess::Queen}) {
        for (Bitboard b = pos.pieces(side, t) & ~exposed; b;) {
            if ((STEP_TARGETS[t][chess::pop_lsb(b)] & ~own) && ++free == 4) return true;
        }
    }
    return false;
}

// The capture term: what taking wins, judged against the safety of the capturing piece.
int capture_term(PieceType captured, PieceType capturing, bool safe) {
    int captured_value = 4 * value_of(captured);
    int capturing_value = value_of(capturing);
    if (captured_value > capturing_value || safe) return captured_value - capturing_value;
    return capturing_value - captured_value;
}

// What a candidate move is, read in the position before it is played.
struct MoveFacts {
    PieceType moving;
    std::optional<PieceType> captured;
    bool castling;
};

// The facts of `move` in `board`.
MoveFacts facts_of(const Position& board, const Move& move) {
    MoveFacts facts{board.piece_at(move.from_square)->type, std::nullopt, board.is_castling(move)};
    if (board.is_capture(move)) {
        facts.captured = board.is_en_passant(move) ? chess::Pawn : board.piece_at(move.to_square)->type;
    }
    return facts;
}

// Scores the legal moves of one position for one colour.
class MoveJudge {
public:
    MoveJudge(const Position& board, Colour colour)
        : work_(board),
          colour_(colour),
          wants_stalemate_(do_i_want_stalemate(board, colour)),
          seen_(placements_after_each_move(board)) {}

    // The score of `move`, a legal move of the position the judge was made for.
    int score(const Move& move) {
        MoveFacts facts = facts_of(work_, move);
        work_.push(move);
        int score = seen_.contains(placement_of(work_)) ? -2 : 0;
        MoveList replies = work_.legal_moves();
        score += reply_term(first_ending_reply(replies));
        score += result_terms(move, facts, replies.empty());
        work_.pop();
        return score;
    }

private:
    int stalemate_term() const { return wants_stalemate_ ? 2500 : -2500; }

    // The penalty for the opponent's first reply that mates, checks or stalemates.
    int reply_term(const ReplyEnding& ending) const {
        if (ending.checkmate) return -5000;
        if (ending.check) return -5;
        if (ending.stalemate) return stalemate_term();
        return 0;
    }

    // The terms read from the position after the move (on the working copy): check, mate,
    // stalemate, promotion, capture, safety of the destination, king move, hanging pieces and
    // the centre.
    int result_terms(const Move& move, const MoveFacts& facts, bool no_reply) const {
        bool in_check = work_.is_check();
        bool safe = is_piece_adequately_defended(work_, move.to_square, colour_);
        int score = 0;
        if (in_check) score += safe ? 10 : -10;
        if (no_reply) score += in_check ? 5000 : stalemate_term();
        if (move.promotion) {
            score += safe ? value_of(*move.promotion) : -(value_of(*move.promotion) + value_of(chess::Pawn));
        }
        if (facts.captured) score += capture_term(*facts.captured, facts.moving, safe);
        score += safe ? 1 : -value_of(work_.piece_at(move.to_square)->type);
        if (facts.moving == chess::King) score += facts.castling ? 2 : -10;
        score -= value_of_pieces_hanging(work_, colour_);
        score += value_of_opponent_pieces_hanging(work_, colour_) / 2;
        if (moves_into_centre(move)) score += 2;
        return score;
    }

    // can_opponent_end_game on the working copy: a reply is tried on the board only when it
    // checks, or when the side that moved might have no move left after it.
    ReplyEnding first_ending_reply(const MoveList& replies) {
        if (replies.empty()) return {};
        bool may_stalemate = !keeps_a_move_after_quiet_reply(work_);
        for (const Move& reply : replies) {
            if (work_.gives_check(reply)) return {true, !has_move_after(reply), false};
            if (may_stalemate && !has_move_after(reply)) return {false, false, true};
        }
        return {};
    }

    // Whether the side to move after `reply` has a legal move.
    bool has_move_after(const Move& reply) {
        work_.push(reply);
        bool has_move = work_.has_legal_move();
        work_.pop();
        return has_move;
    }

    Position work_;
    Colour colour_;
    bool wants_stalemate_;
    PlacementSet seen_;
};

// Book move of the first full move, or none when the entry drawn is not a legal move (a game
// that did not begin at the standard start).
std::optional<EngineChoice> book_move(const Position& board, Random& random) {
    auto draw = [&](const auto& list) { return list[uniform_int(random, 0, int(list.size()) - 1)]; };
    std::string_view entry = board.side_to_move() == chess::White ? draw(white_openings)
                                                                  : draw(black_openings);
    try {
        Move move = chess::parse_san(board, entry);
        return EngineChoice{move, {{move, 0}}};
    } catch (const chess::NotationError&) {
        return std::nullopt;
    }
}

}  // namespace

// The score of one move, from a judge made for this call alone.
int get_move_goodness(const Position& board, const Move& move, Colour colour) {
    return MoveJudge(board, colour).score(move);
}

// Every legal move with its score, sorted highest first, ties in the order of the legal moves.
std::vector<ScoredMove> rank_moves(const Position& board) {
    std::vector<ScoredMove> ranked;
    MoveList moves = get_legal_moves(board);
    if (moves.empty()) return ranked;
    MoveJudge judge(board, board.side_to_move());
    ranked.reserve(moves.size());
    for (const Move& m : moves) ranked.emplace_back(m, judge.score(m));
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const ScoredMove& a, const ScoredMove& b) { return a.second > b.second; });
    return ranked;
}

// The book on the first full move, else one of the best-scored moves, drawn uniformly.
std::optional<EngineChoice> do_move(const Position& board, Random& random) {
    if (get_legal_moves(board).empty()) return std::nullopt;
    if (board.fullmove_number() == 1) {
        if (auto book = book_move(board, random)) return book;
    }
    std::vector<ScoredMove> ranked = rank_moves(board);
    int best_score = ranked.front().second;
    auto best_end = std::find_if(ranked.begin(), ranked.end(),
                                 [&](const ScoredMove& e) { return e.second != best_score; });
    int chosen = uniform_int(random, 0, int(best_end - ranked.begin()) - 1);
    Move move = ranked[chosen].first;
    return EngineChoice{move, std::move(ranked)};
}

}  // namespace brackwell
