// A game of chess: the placement, the state that goes with it, and the moves played since the
// standard start. Legal moves, move tests and end tests are asked of it.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "chess/board.h"
#include "chess/types.h"

namespace chess {

// A fixed-capacity list of moves on the stack. No position that a game can reach has more than
// 218 legal moves; the capacity leaves room for the set-ups that the FEN reader lets through
// without a game behind them, and a list that is full refuses the next move.
class MoveList {
  public:
    static constexpr std::size_t CAPACITY = 256;

    // Adds a move; on a full list it throws std::length_error and writes nothing.
    void push_back(const Move& m) {
        if (size_ == CAPACITY) [[unlikely]]
            throw std::length_error("more legal moves than a move list holds");
        moves_[size_++] = m;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Move& operator[](std::size_t i) const { return moves_[i]; }
    const Move* begin() const { return moves_.data(); }
    const Move* end() const { return moves_.data() + size_; }

  private:
    std::array<Move, CAPACITY> moves_;
    std::size_t size_ = 0;
};

// Thrown for malformed or illegal text (FEN, SAN, UCI); the message says what is wrong.
class NotationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Squares given to a Position are on the board (0-63) and colours are White or Black; a debug
// build asserts it. is_legal alone takes any move and answers false for one off the board.
class Position {
  public:
    // The standard starting position with an empty history.
    Position();

    // The largest halfmove clock and full-move number. A FEN may give any value up to it, and
    // push refuses a move that would take either past it, so every FEN that fen() writes reads
    // back.
    static constexpr int MAX_CLOCK = std::numeric_limits<int>::max();

    // Reads a FEN; throws NotationError with a clear message when it is malformed. The position
    // read has an empty move history.
    static Position from_fen(std::string_view fen);

    // Back to the standard start, with an empty history.
    void reset();

    // Plays a move, which must be legal, and adds it to the history; an illegal move throws
    // std::invalid_argument and changes nothing, and so does a move that would take a clock past
    // MAX_CLOCK, with std::overflow_error.
    void push(const Move& m);
    // Takes back the last move of the history, which must not be empty (std::out_of_range),
    // and returns it.
    Move pop();
    // The moves played since the start (or since the FEN that was read), oldest first.
    const std::vector<Move>& move_history() const;
    // The position the history began at: this one with every move of it taken back.
    Position history_start() const;

    Colour side_to_move() const;
    CastlingRights castling_rights() const;
    std::optional<Square> en_passant_square() const;
    int halfmove_clock() const;
    // 1 at the start, raised by 1 after each move of Black.
    int fullmove_number() const;

    std::optional<Piece> piece_at(Square s) const;
    Bitboard pieces(Colour c) const;
    Bitboard pieces(Colour c, PieceType t) const;
    Bitboard occupied() const;

    // Every piece of colour `by` whose pattern reaches `s` on the current placement, pinned or
    // not; the guards of a piece standing on `s` count.
    Bitboard attackers(Colour by, Square s) const;

    // The legal moves of the side to move, ordered by from-square index, then to-square index;
    // the promotions of one pawn move come queen, rook, bishop, knight.
    MoveList legal_moves() const;
    bool has_legal_move() const;
    bool is_legal(const Move& m) const;

    bool is_capture(const Move& m) const;  // an en-passant capture counts
    bool is_en_passant(const Move& m) const;
    bool is_castling(const Move& m) const;
    bool gives_check(const Move& m) const;

    bool is_check() const;
    bool is_checkmate() const;
    bool is_stalemate() const;
    bool is_insufficient_material() const;
    bool is_seventyfive_moves() const;
    bool is_fivefold_repetition() const;
    // Exactly the five ends above: checkmate, stalemate, insufficient material, the 75-move
    // rule and fivefold repetition. No draw that a player could only claim ends the game.
    bool is_game_over() const;

    // The full FEN and its piece-placement field.
    std::string fen() const;
    std::string board_fen() const;

    // A hash of what fivefold repetition compares: placement, side to move, castling rights,
    // and the en-passant square only when an en-passant capture is legal.
    std::uint64_t repetition_key() const { return repetition_key_; }

    // Implementation below this line; see position.cpp.

    // The hot part, for the rules layer's own fast paths (perft).
    const detail::Board& board() const { return board_; }

  private:
    // What pop() needs to restore, and the repetition key of the position before the move.
    struct Undo {
        std::uint64_t key;
        std::uint64_t repetition_key;
        int halfmove_clock;
        std::uint8_t captured;
        std::uint8_t castling;
        std::uint8_t ep;
    };

    void set_start();
    void refresh_keys();
    void check_clocks(const Move& m, bool pawn_move) const;
    bool en_passant_capture_legal() const;
    // Whether `m` is a move of a piece of the side to move, the least make_move relies on.
    bool moves_own_piece(const Move& m) const;

    detail::Board board_;
    int halfmove_clock_ = 0;
    int fullmove_number_ = 1;
    std::uint64_t key_ = 0;             // placement, side to move and castling rights
    std::uint64_t repetition_key_ = 0;  // key_ plus the en-passant file when a capture is legal
    std::vector<Move> moves_;
    std::vector<Undo> undo_;
};

}  // namespace chess
