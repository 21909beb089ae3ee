// Position: playing and taking back moves, legal moves, move tests and end tests.
#include "chess/position.h"

#include <bit>
#include <cassert>

#include "chess/movegen.h"
#include "chess/zobrist.h"

namespace chess {

using namespace detail;

namespace {

// Collects legal moves into a MoveList, a pawn's promotions queen first.
struct ListSink {
    MoveList& list;
    // Target bits are taken lowest first, so the list runs by from-square and then by to-square. A
    // promoting pawn with two target squares adds eight moves, the four choices for one square
    // before those for the next.
    void add(Square from, Bitboard targets, bool promotes) {
        while (targets) {
            Square to = pop_lsb(targets);
            if (!promotes) {
                list.push_back({from, to, std::nullopt});
                continue;
            }
            for (PieceType t : PROMOTION_ORDER) list.push_back({from, to, t});
        }
    }
    bool done() const { return false; }
};

// Looks for one move among the legal moves of the piece on its from-square.
struct FindSink {
    const Move& move;
    bool found = false;
    void add(Square, Bitboard targets, bool promotes) {
        // A promoting pawn must name a piece from Knight to Queen and any other move must name
        // none, so e7e8 without a piece fails just as e2e4 with one does.
        const bool promotion_ok =
            promotes ? (move.promotion && *move.promotion >= Knight && *move.promotion <= Queen)
                     : !move.promotion;
        found = promotion_ok && (targets & square_bb(move.to_square));
    }
    // The walk is limited to one from-square, so the first target set is the whole answer and
    // nothing after it is worth visiting.
    bool done() const { return true; }
};

}  // namespace

Position::Position() { set_start(); }

// The standard start, placed piece by piece (no attack tables needed, so a Position can be
// made during static initialisation).
void Position::set_start() {
    board_.clear();
    constexpr PieceType BACK_RANK[8] = {Rook, Knight, Bishop, Queen, King, Bishop, Knight, Rook};
    for (int f = 0; f < 8; ++f) {
        board_.put(piece_code(White, BACK_RANK[f]), make_square(f, 0));
        board_.put(piece_code(White, Pawn), make_square(f, 1));
        board_.put(piece_code(Black, Pawn), make_square(f, 6));
        board_.put(piece_code(Black, BACK_RANK[f]), make_square(f, 7));
    }
    board_.castling = ALL_CASTLING;
    halfmove_clock_ = 0;
    fullmove_number_ = 1;
    // No en-passant capture is possible at the start, so both keys can share one value.
    key_ = board_key(board_);
    repetition_key_ = key_;
    moves_.clear();
    undo_.clear();
}

void Position::reset() { set_start(); }

// Whether the side to move has a legal en-passant capture.
bool Position::en_passant_capture_legal() const {
    if (board_.ep == NO_SQUARE) return false;
    const Colour us = board_.side;
    // Looks backwards from the en-passant square: a pawn of ours attacks it exactly from the
    // squares an enemy pawn standing there would attack. With White to move and d6 as the square,
    // those are c5 and e5.
    Bitboard capturers = PAWN_ATTACKS[~us][board_.ep] & board_.pieces(us, Pawn);
    while (capturers)
        if (en_passant_safe(board_, pop_lsb(capturers))) return true;
    return false;
}

// Recomputes both keys from the board.
void Position::refresh_keys() {
    key_ = board_key(board_);
    repetition_key_ = key_;
    // The keys differ only while an en-passant capture can really be played. After a double step
    // that no pawn can legally answer they stay equal, so the unused right does not keep a later
    // repetition from matching.
    if (en_passant_capture_legal())
        repetition_key_ ^= ZOBRIST.en_passant_file[file_of(Square(board_.ep))];
}

bool Position::moves_own_piece(const Move& m) const {
    assert(m.from_square < SQUARE_COUNT);
    const std::uint8_t code = board_.mailbox[m.from_square];
    return code != NO_PIECE && colour_of_code(code) == board_.side;
}

// Refuses the legal move `m` when it would raise a clock that is already at MAX_CLOCK.
void Position::check_clocks(const Move& m, bool pawn_move) const {
    const auto refuse = [&](std::string_view clock) {
        throw std::overflow_error("move " + to_uci(m) + " would take the " + std::string(clock) +
                                  " past " + std::to_string(MAX_CLOCK));
    };
    // A pawn move or capture resets the halfmove clock instead of raising it, and the full-move
    // number rises only after Black's move, so each limit is tested just for moves that would pass
    // it.
    if (halfmove_clock_ == MAX_CLOCK && !pawn_move && !is_capture(m)) refuse("halfmove clock");
    if (fullmove_number_ == MAX_CLOCK && board_.side == Black) refuse("full-move number");
}

void Position::push(const Move& m) {
    // Both checks come before any change, so a refused move leaves the position as it was.
    if (!is_legal(m)) throw std::invalid_argument("illegal move " + to_uci(m) + " in " + fen());
    const bool pawn_move = type_of_code(board_.mailbox[m.from_square]) == Pawn;
    check_clocks(m, pawn_move);
    // Castling rights, the en-passant square, the clock and the keys cannot be worked out from the
    // board after the move, so they are saved before make_move overwrites them.
    Undo undo{.key = key_,
              .repetition_key = repetition_key_,
              .halfmove_clock = halfmove_clock_,
              .captured = NO_PIECE,
              .castling = board_.castling,
              .ep = board_.ep};
    undo.captured = board_.make_move(m.from_square, m.to_square, promotion_code(m));
    halfmove_clock_ = (pawn_move || undo.captured != NO_PIECE) ? 0 : halfmove_clock_ + 1;
    // The side has already changed here, so White to move means that Black has just completed a
    // full move.
    if (board_.side == White) ++fullmove_number_;
    refresh_keys();
    // The move and its undo record are pushed together; pop and the repetition test rely on both
    // stacks having one entry per ply.
    moves_.push_back(m);
    undo_.push_back(undo);
}

Move Position::pop() {
    if (moves_.empty()) throw std::out_of_range("no move to take back");
    const Move m = moves_.back();
    const Undo u = undo_.back();
    moves_.pop_back();
    undo_.pop_back();
    // The side to move is the opponent of the one whose move is taken back.
    const Colour us = ~board_.side;
    const Square from = m.from_square, to = m.to_square;
    std::uint8_t moved = board_.mailbox[to];
    // A promoted piece goes back as the pawn it was.
    if (m.promotion) moved = piece_code(us, Pawn);
    board_.remove(to);
    board_.put(moved, from);
    if (type_of_code(moved) == King && is_castling_step(from, to)) {
        const RookMove rook = castling_rook(from, to);
        board_.remove(rook.to);
        board_.put(piece_code(us, Rook), rook.from);
    }
    if (u.captured != NO_PIECE) {
        // The saved en-passant square is the one that stood before the move. When White's e5 pawn
        // has taken on d6 that way, Black's pawn returns to d5, not to d6.
        const bool en_passant = type_of_code(moved) == Pawn && to == u.ep;
        board_.put(u.captured, en_passant ? en_passant_victim(us, to) : to);
    }
    board_.side = us;
    board_.castling = u.castling;
    board_.ep = u.ep;
    halfmove_clock_ = u.halfmove_clock;
    if (us == Black) --fullmove_number_;
    key_ = u.key;
    repetition_key_ = u.repetition_key;
    return m;
}

const std::vector<Move>& Position::move_history() const { return moves_; }

Position Position::history_start() const {
    // Unwinds a copy, so this position keeps its history; the cost grows with the length of the
    // game.
    Position start = *this;
    while (!start.moves_.empty()) start.pop();
    return start;
}

Colour Position::side_to_move() const { return board_.side; }
CastlingRights Position::castling_rights() const { return CastlingRights(board_.castling); }
std::optional<Square> Position::en_passant_square() const {
    if (board_.ep == NO_SQUARE) return std::nullopt;
    return Square(board_.ep);
}
int Position::halfmove_clock() const { return halfmove_clock_; }
int Position::fullmove_number() const { return fullmove_number_; }

std::optional<Piece> Position::piece_at(Square s) const {
    assert(s < SQUARE_COUNT);
    const std::uint8_t code = board_.mailbox[s];
    if (code == NO_PIECE) return std::nullopt;
    return Piece{type_of_code(code), colour_of_code(code)};
}
Bitboard Position::pieces(Colour c) const {
    assert(c == White || c == Black);
    return board_.by_colour[c];
}
Bitboard Position::pieces(Colour c, PieceType t) const {
    assert(c == White || c == Black);
    return t < PIECE_TYPE_COUNT ? board_.pieces(c, t) : 0;
}
Bitboard Position::occupied() const { return board_.occupied(); }

Bitboard Position::attackers(Colour by, Square s) const {
    assert((by == White || by == Black) && s < SQUARE_COUNT);
    return board_.attackers(by, s, board_.occupied());
}

MoveList Position::legal_moves() const {
    MoveList list;
    ListSink sink{list};
    generate_legal(board_, sink);
    return list;
}

bool Position::has_legal_move() const { return detail::has_legal_move(board_); }

bool Position::is_legal(const Move& m) const {
    if (m.from_square >= 64 || m.to_square >= 64) return false;
    FindSink sink{m};
    // An empty square or an enemy piece leaves the generator nothing to walk, so the answer stays
    // false.
    generate_legal(board_, sink, square_bb(m.from_square));
    return sink.found;
}

bool Position::is_capture(const Move& m) const {
    assert(m.to_square < SQUARE_COUNT);
    const std::uint8_t target = board_.mailbox[m.to_square];
    return (target != NO_PIECE && colour_of_code(target) != board_.side) || is_en_passant(m);
}

bool Position::is_en_passant(const Move& m) const {
    // The change of file tells a capture from a straight pawn push.
    return moves_own_piece(m) && type_of_code(board_.mailbox[m.from_square]) == Pawn &&
           m.to_square == board_.ep && file_of(m.from_square) != file_of(m.to_square);
}

bool Position::is_castling(const Move& m) const {
    if (!moves_own_piece(m) || type_of_code(board_.mailbox[m.from_square]) != King) return false;
    // An ordinary king step changes the file by one at most, so two files on one rank marks
    // castling: e1g1 gives 2, e1c1 gives -2. Legality is not tested.
    const int df = file_of(m.to_square) - file_of(m.from_square);
    return rank_of(m.from_square) == rank_of(m.to_square) && (df == 2 || df == -2);
}

bool Position::gives_check(const Move& m) const {
    if (!moves_own_piece(m) || m.to_square >= 64) return false;
    // Played on a copy without a legality test; afterwards the opponent is to move, so checkers()
    // looks at the opponent's king.
    Board after = board_;
    after.make_move(m.from_square, m.to_square, promotion_code(m));
    return after.checkers() != 0;
}

bool Position::is_check() const { return board_.checkers() != 0; }
bool Position::is_checkmate() const { return is_check() && !has_legal_move(); }
bool Position::is_stalemate() const { return !is_check() && !has_legal_move(); }

bool Position::is_insufficient_material() const {
    const auto& t = board_.by_type;
    if (t[Pawn] | t[Rook] | t[Queen]) return false;
    const Bitboard minors = t[Knight] | t[Bishop];
    if (std::popcount(minors) <= 1) return true;
    // Bishops alone, however many and whoever owns them, cannot mate when all stand on squares of
    // one colour. Two minor pieces with a knight among them do not count as insufficient.
    return !t[Knight] && (!(t[Bishop] & DARK_SQUARES_BB) || !(t[Bishop] & ~DARK_SQUARES_BB));
}

// The clock counts single plies, so 150 is 75 moves by each side.
bool Position::is_seventyfive_moves() const { return halfmove_clock_ >= 150; }

// Counts the earlier positions with the same repetition key, back to the last capture or pawn
// move (nothing before it can repeat), plus the current one.
bool Position::is_fivefold_repetition() const {
    // A game begun from a FEN can have a clock larger than the number of moves played here, so the
    // stack size bounds the search too.
    const std::size_t reach = std::min<std::size_t>(halfmove_clock_, undo_.size());
    int count = 1;
    // Entry size - back holds the key from before the last `back` plies; steps of two keep the
    // same side to move. If both sides shuffle a knight out and home from the start, 16 plies give
    // matches at 4, 8, 12 and 16, and the count reaches five.
    for (std::size_t back = 2; back <= reach; back += 2)
        if (undo_[undo_.size() - back].repetition_key == repetition_key_ && ++count >= 5)
            return true;
    return false;
}

bool Position::is_game_over() const {
    // Having no legal move covers both checkmate and stalemate.
    return !has_legal_move() || is_insufficient_material() || is_seventyfive_moves() ||
           is_fivefold_repetition();
}

}  // namespace chess
