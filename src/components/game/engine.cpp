#include "components/game/engine.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "chess/attacks.h"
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

// The number of squares in a set; the sets counted here hold a handful of squares.
constexpr int count(Bitboard b) {
    int n = 0;
    for (; b; b &= b - 1) ++n;
    return n;
}

// The squares of each colour's pieces of each type, read once from a position.
struct PieceSets {
    std::array<std::array<Bitboard, chess::PIECE_TYPE_COUNT>, 2> of{};
    Bitboard occupied = 0;

    explicit PieceSets(const Position& pos) : occupied(pos.occupied()) {
        for (Colour c : {chess::White, chess::Black}) {
            for (int t = 0; t < chess::PIECE_TYPE_COUNT; ++t)
                of[c][t] = pos.pieces(c, PieceType(t));
        }
    }

    // The type of the piece of `colour` on `s`, which must hold one.
    PieceType type_at(Colour colour, Square s) const {
        int t = 0;
        while (!(of[colour][t] & chess::square_bb(s))) ++t;
        return PieceType(t);
    }
};

// The weight of the pieces of `colour` in `set`.
int weight_in(const PieceSets& sets, Colour colour, Bitboard set) {
    int weight = 0;
    for (int t = 0; t < chess::PIECE_TYPE_COUNT; ++t) {
        weight += count(set & sets.of[colour][t]) * weight_of(PieceType(t));
    }
    return weight;
}

// The safety test for a piece of `colour` and `type` on `square`: no attacker worth less than
// the piece, and no more attacking weight than defending weight. The answer does not depend on
// the order of the attackers, so they are taken type by type.
bool is_safe(const Position& pos, const PieceSets& sets, Square square, PieceType type,
             Colour colour) {
    Bitboard attackers = pos.attackers(~colour, square);
    if (!attackers) return true;  // no attacking weight: safe whatever guards it
    int attacker_score = 0;
    for (int t = 0; t < chess::PIECE_TYPE_COUNT; ++t) {
        Bitboard of_type = attackers & sets.of[~colour][t];
        if (!of_type) continue;
        if (value_of(PieceType(t)) < value_of(type)) return false;
        attacker_score += count(of_type) * weight_of(PieceType(t));
    }
    return attacker_score <= weight_in(sets, colour, pos.attackers(colour, square));
}

// The summed value of the unsafe pieces of `colour`; kings are worth nothing and not asked.
int hanging_value(const Position& pos, const PieceSets& sets, Colour colour) {
    int value_hanging = 0;
    for (int t = chess::Pawn; t < chess::King; ++t) {
        for (Bitboard b = sets.of[colour][t]; b;) {
            if (!is_safe(pos, sets, chess::pop_lsb(b), PieceType(t), colour))
                value_hanging += value_of(PieceType(t));
        }
    }
    return value_hanging;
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
        return list_pieces<chess::Piece>(board, colour,
                                         [&](Square s) { return *board.piece_at(s); });
    }
    if (mode == "type") {
        return list_pieces<PieceType>(board, colour,
                                      [&](Square s) { return board.piece_at(s)->type; });
    }
    if (mode == "square") return list_pieces<Square>(board, colour, [](Square s) { return s; });
    throw std::invalid_argument("invalid mode for get_pieces");
}

// The placements after each move of the game, replayed from where the game began.
std::unordered_set<std::string> get_position_set(const Position& board) {
    std::unordered_set<std::string> placements;
    Position replay = board.history_start();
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

// Whether the piece on `square` is safe from the pieces of the other colour than `colour`.
bool is_piece_adequately_defended(const Position& board, Square square, Colour colour) {
    std::optional<chess::Piece> piece = board.piece_at(square);
    if (!piece) return false;
    return is_safe(board, PieceSets(board), square, piece->type, colour);
}

// The summed value of the pieces of `colour` that are not adequately defended.
int value_of_pieces_hanging(const Position& board, Colour colour) {
    return hanging_value(board, PieceSets(board), colour);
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
        if (after.is_checkmate()) return {.check = true, .checkmate = true};
        if (after.is_check()) return {.check = true};
        if (after.is_stalemate()) return {.stalemate = true};
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Scoring. One MoveJudge scores every candidate of one position: it gathers the placements that
// a candidate could repeat once, keeps one working copy on which each candidate is pushed and
// popped, and tries an opponent's reply on the board only where a cheap, sound test cannot rule
// out that it checks or stalemates. Every score is the one the probes above would give; the
// tests hold the engine to a plain reference scorer on many positions.

namespace {

// Where each piece of each colour stands; the side to move and the rights are not part of it.
using Placement = std::array<std::array<Bitboard, chess::PIECE_TYPE_COUNT>, 2>;

// A well-mixed hash of a placement.
std::uint64_t hash_of(const Placement& p) {
    std::uint64_t h = 0;
    for (const auto& of_colour : p) {
        for (Bitboard b : of_colour) {
            h = (h ^ b) * 0x9E3779B97F4A7C15ULL;
            h ^= h >> 29;
        }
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
        while (slots_[slot] != 0 && !(placements_[slots_[slot] - 1] == p))
            slot = (slot + 1) & mask_;
        return slot;
    }

    std::vector<Placement> placements_;
    std::vector<std::uint32_t> slots_;  // 1 + an index into placements_; 0 is empty
    std::size_t mask_ = 0;
};

// The placements after each move of the game of `board` that a move of `board` could
// recreate, gathered by taking the moves back. Captures and pawn moves cannot be undone (the
// pieces only get fewer, the pawns only go forward), so no placement from before the last of
// them can come back: the placements after the last halfmove_clock + 1 moves are all that
// get_position_set holds which a candidate move can repeat.
std::vector<Placement> placements_since_last_irreversible_move(const Position& board) {
    std::size_t wanted =
        std::min<std::size_t>(board.move_history().size(), std::size_t(board.halfmove_clock()) + 1);
    std::vector<Placement> out;
    out.reserve(wanted);
    Position back = board;
    while (out.size() < wanted) {
        out.push_back(PieceSets(back).of);
        back.pop();
    }
    return out;
}

// The squares that a piece of type t reaches in one step from each square: the knight's
// jumps, the diagonal, straight or all neighbours for bishop, rook and queen; none for the
// pawn and the king.
constexpr auto STEP_TARGETS = [] {
    std::array<std::array<Bitboard, chess::SQUARE_COUNT>, chess::PIECE_TYPE_COUNT> table{};
    table[chess::Knight] = chess::KNIGHT_ATTACKS;
    table[chess::Bishop] = chess::DIAGONAL_NEIGHBOURS;
    table[chess::Rook] = chess::STRAIGHT_NEIGHBOURS;
    table[chess::Queen] = chess::KING_ATTACKS;
    return table;
}();

// What the eight lines from a king reach on a placement: the first piece on each line, and the
// squares up to and including it along the diagonals and along the ranks and files.
struct KingLines {
    Bitboard first = 0;
    Bitboard diagonal = 0;
    Bitboard straight = 0;
};

// The lines from `king` on the placement `occupied`: a bishop's and a rook's reach from there.
KingLines king_lines(Bitboard occupied, Square king) {
    KingLines lines;
    lines.diagonal = chess::bishop_attacks(king, occupied);
    lines.straight = chess::rook_attacks(king, occupied);
    lines.first = (lines.diagonal | lines.straight) & occupied;
    return lines;
}

// How many of the pieces of `side` are sure to keep a move after one reply of the other side
// that does not give check, counted up to 5. A piece counts when it is not the first piece on a
// line from its own king (`first`), so that it is not pinned, and has a move that the reply
// cannot block: a pawn's single push, or a one-step move of a knight, bishop, rook or queen to
// a square that its own side does not hold. A reply that does not check can stop such a piece
// only by taking it, by emptying the square of the one piece that shielded it from a pin, or
// by landing on the square in front of a pawn. A plain reply does each at most once (3 pieces);
// castling and en passant empty two squares (4 pieces). Above that, one counted piece is free.
int free_movers(const PieceSets& sets, Colour side, Bitboard first) {
    Bitboard own = 0;
    for (Bitboard b : sets.of[side]) own |= b;
    Bitboard pawns = sets.of[side][chess::Pawn] & ~first;
    Bitboard pushes = (side == chess::White ? pawns << 8 : pawns >> 8) & ~sets.occupied;
    int free = count(pushes);
    for (PieceType t : {chess::Knight, chess::Bishop, chess::Rook, chess::Queen}) {
        for (Bitboard b = sets.of[side][t] & ~first; b && free < 5;) {
            if (STEP_TARGETS[t][chess::pop_lsb(b)] & ~own) ++free;
        }
    }
    return std::min(free, 5);
}

// Whether `reply`, a legal move of `pos`, is castling or an en-passant capture: the replies
// that empty two squares.
bool empties_two_squares(const Position& pos, const Move& reply) {
    return pos.is_castling(reply) || pos.is_en_passant(reply);
}

// A cheap test of the replies that never misses a check: a reply can check the king only by
// moving the first piece of one of the king's lines, by landing where its piece would attack
// the king along open lines, or by a promotion, castling or en-passant capture.
class CheckSquares {
  public:
    CheckSquares(const Position& pos, const PieceSets& sets, const KingLines& lines, Square king)
        : pos_(pos), sets_(sets), checker_(pos.side_to_move()), first_(lines.first) {
        direct_[chess::Pawn] = STEP_TARGETS[chess::Bishop][king];
        direct_[chess::Knight] = STEP_TARGETS[chess::Knight][king];
        direct_[chess::Bishop] = lines.diagonal;
        direct_[chess::Rook] = lines.straight;
        direct_[chess::Queen] = lines.diagonal | lines.straight;
    }

    // Whether the legal `reply` of the checking side might give check.
    bool may_check(const Move& reply) const {
        if (reply.promotion) return true;
        Bitboard from = chess::square_bb(reply.from_square), to = chess::square_bb(reply.to_square);
        if (from & first_) return true;
        // Castling's rook may check, and en passant may uncover a line.
        if (empties_two_squares(pos_, reply)) return true;
        PieceType type = sets_.type_at(checker_, reply.from_square);
        return (to & direct_[type]) != 0;  // none for the king
    }

  private:
    const Position& pos_;
    const PieceSets& sets_;
    Colour checker_;
    Bitboard first_;
    std::array<Bitboard, chess::PIECE_TYPE_COUNT> direct_{};
};

// A captured piece counts this many times its value against the value of the piece taking it.
constexpr int CAPTURED_VALUE_FACTOR = 4;

// The capture term: what taking wins, judged against the safety of the capturing piece.
int capture_term(PieceType captured, PieceType capturing, bool safe) {
    int captured_value = CAPTURED_VALUE_FACTOR * value_of(captured);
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
    MoveFacts facts{.moving = board.piece_at(move.from_square)->type,
                    .captured = std::nullopt,
                    .castling = board.is_castling(move)};
    if (board.is_capture(move)) {
        facts.captured =
            board.is_en_passant(move) ? chess::Pawn : board.piece_at(move.to_square)->type;
    }
    return facts;
}

// A move that recreates a placement seen after an earlier move of the game.
constexpr int REPEAT_PENALTY = 2;
// A stalemate, the mover's own or one the opponent can reply with: this much for the side that
// wants one (do_i_want_stalemate), as much against the side that does not.
constexpr int STALEMATE_SCORE = 2500;
// The opponent's first ending reply mates, or only checks.
constexpr int REPLY_MATES_PENALTY = 5000;
constexpr int REPLY_CHECKS_PENALTY = 5;
// The move mates.
constexpr int MATE_SCORE = 5000;
// The move checks from a safe square, or from an unsafe one (then as much against it).
constexpr int CHECK_SCORE = 10;
// The moved piece lands safe; an unsafe one costs its value instead.
constexpr int SAFE_LANDING_SCORE = 1;
// A king move: castling gains, any other king move costs.
constexpr int CASTLING_SCORE = 2;
constexpr int KING_STEP_PENALTY = 10;
// The opponent's hanging pieces count their value divided by this; the mover's count in full.
constexpr int OPPONENT_HANGING_DIVISOR = 2;
// The move starts or ends on d4, e4, d5 or e5.
constexpr int CENTRE_SCORE = 2;

// Scores the legal moves of one position for one colour.
class MoveJudge {
  public:
    MoveJudge(const Position& board, Colour colour)
        : work_(board),
          colour_(colour),
          wants_stalemate_(do_i_want_stalemate(board, colour)),
          seen_(placements_since_last_irreversible_move(board)) {}

    // The score of `move`, a legal move of the position the judge was made for.
    int score(const Move& move) {
        MoveFacts facts = facts_of(work_, move);
        work_.push(move);
        PieceSets sets(work_);
        int score = seen_.contains(sets.of) ? -REPEAT_PENALTY : 0;
        MoveList replies = work_.legal_moves();
        score += reply_term(first_ending_reply(replies, sets));
        score += result_terms(move, facts, sets, replies.empty());
        work_.pop();
        return score;
    }

  private:
    int stalemate_term() const { return wants_stalemate_ ? STALEMATE_SCORE : -STALEMATE_SCORE; }

    // The penalty for the opponent's first reply that mates, checks or stalemates.
    int reply_term(const ReplyEnding& ending) const {
        if (ending.checkmate) return -REPLY_MATES_PENALTY;
        if (ending.check) return -REPLY_CHECKS_PENALTY;
        if (ending.stalemate) return stalemate_term();
        return 0;
    }

    // The terms read from the position after the move (on the working copy): check, mate,
    // stalemate, promotion, capture, safety of the destination, king move, hanging pieces and
    // the centre.
    int result_terms(const Move& move, const MoveFacts& facts, const PieceSets& sets,
                     bool no_reply) const {
        PieceType landed = move.promotion.value_or(facts.moving);  // what stands on to_square
        bool in_check = work_.is_check();
        bool safe = is_safe(work_, sets, move.to_square, landed, colour_);
        int score = 0;
        if (in_check) score += safe ? CHECK_SCORE : -CHECK_SCORE;
        if (no_reply) score += in_check ? MATE_SCORE : stalemate_term();
        if (move.promotion)
            score += safe ? value_of(landed) : -(value_of(landed) + value_of(chess::Pawn));
        if (facts.captured) score += capture_term(*facts.captured, facts.moving, safe);
        score += safe ? SAFE_LANDING_SCORE : -value_of(landed);
        if (facts.moving == chess::King)
            score += facts.castling ? CASTLING_SCORE : -KING_STEP_PENALTY;
        score -= hanging_value(work_, sets, colour_);
        score += hanging_value(work_, sets, ~colour_) / OPPONENT_HANGING_DIVISOR;
        if (moves_into_centre(move)) score += CENTRE_SCORE;
        return score;
    }

    // can_opponent_end_game on the working copy: a reply is tried on the board only when it
    // may check, or when the side that moved might have no move left after it.
    ReplyEnding first_ending_reply(const MoveList& replies, const PieceSets& sets) {
        if (replies.empty()) return {};
        Colour replier = work_.side_to_move();
        Square king = chess::lsb(sets.of[~replier][chess::King]);
        KingLines lines = king_lines(sets.occupied, king);
        int free = free_movers(sets, ~replier, lines.first);
        CheckSquares checks(work_, sets, lines, king);
        for (const Move& reply : replies) {
            if (checks.may_check(reply) && work_.gives_check(reply)) {
                return {.check = true, .checkmate = !has_move_after(reply)};
            }
            bool may_stalemate = free < 4 || (free == 4 && empties_two_squares(work_, reply));
            if (may_stalemate && !has_move_after(reply)) return {.stalemate = true};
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

// Whether the game of `board` began at the standard start and is still in its first full move,
// the only time the book is used.
bool in_book(const Position& board) {
    if (board.move_history().size() > 1) return false;
    return board.history_start().fen() == Position().fen();
}

// A book move of the first full move, drawn uniformly among the entries that are legal; none
// (and nothing drawn) when none is.
std::optional<EngineChoice> book_move(const Position& board, Random& random) {
    std::vector<Move> book;
    auto gather = [&](const auto& list) {
        for (std::string_view entry : list) {
            try {
                book.push_back(chess::parse_san(board, entry));
            } catch (const chess::NotationError&) {
            }
        }
    };
    if (board.side_to_move() == chess::White)
        gather(white_openings);
    else
        gather(black_openings);
    if (book.empty()) return std::nullopt;
    Move move = book[uniform_int(random, 0, int(book.size()) - 1)];
    return EngineChoice{move, {{move, 0}}};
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

// The book on the first full move of a game from the standard start, else one of the
// best-scored moves, drawn uniformly; either way one number is drawn.
std::optional<EngineChoice> do_move(const Position& board, Random& random) {
    if (get_legal_moves(board).empty()) return std::nullopt;
    if (in_book(board)) {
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
