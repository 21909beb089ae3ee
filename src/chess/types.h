// The small value types of the rules layer: squares, colours, piece types, pieces and moves.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chess {

using Bitboard = std::uint64_t;

// A square index 0-63, counted rank by rank: a1 = 0, h1 = 7, a2 = 8, ..., h8 = 63.
enum Square : std::uint8_t {
    // clang-format off
    A1, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8,
    // clang-format on
};

enum Colour : std::uint8_t { White, Black };

// Tables keyed by piece type are always listed and walked in this order.
enum PieceType : std::uint8_t { Pawn, Knight, Bishop, Rook, Queen, King };

inline constexpr int SQUARE_COUNT = 64;
inline constexpr int PIECE_TYPE_COUNT = 6;

constexpr Colour operator~(Colour c) { return Colour(c ^ 1); }

// file 0 is the a-file, rank 0 the first rank.
constexpr Square make_square(int file, int rank) { return Square(rank * 8 + file); }
constexpr int file_of(Square s) { return s & 7; }
constexpr int rank_of(Square s) { return s >> 3; }
constexpr Bitboard square_bb(Square s) { return Bitboard{1} << s; }

// The name of a square, such as "e4".
std::string square_name(Square s);
// The square named by text such as "e4"; none for anything else.
std::optional<Square> parse_square(std::string_view text);

// The lowest square of a non-empty set, and the same with the square taken out of the set.
inline Square lsb(Bitboard b) { return Square(std::countr_zero(b)); }
inline Square pop_lsb(Bitboard& b) {
    Square s = lsb(b);
    b &= b - 1;
    return s;
}

struct Piece {
    PieceType type;
    Colour colour;
    friend constexpr bool operator==(Piece, Piece) = default;
};

// How many pieces of each type one side has at the standard start.
inline constexpr std::array<int, PIECE_TYPE_COUNT> STARTING_SET{8, 2, 2, 2, 1, 1};

// English lower-case names ("pawn", ..., "king").
std::string_view piece_type_name(PieceType t);

// The letters of the pieces: White's by piece type, then Black's. White's are the SAN letters
// and Black's the UCI promotion letters; FEN uses both.
inline constexpr std::string_view PIECE_LETTERS = "PNBRQKpnbrqk";
constexpr char piece_letter(PieceType t, Colour c = White) {
    return PIECE_LETTERS[c * PIECE_TYPE_COUNT + t];
}

// Castling rights as a set of four flags.
enum CastlingRights : std::uint8_t {
    NO_CASTLING = 0,
    WHITE_KINGSIDE = 1,
    WHITE_QUEENSIDE = 2,
    BLACK_KINGSIDE = 4,
    BLACK_QUEENSIDE = 8,
    WHITE_CASTLING = WHITE_KINGSIDE | WHITE_QUEENSIDE,
    BLACK_CASTLING = BLACK_KINGSIDE | BLACK_QUEENSIDE,
    ALL_CASTLING = WHITE_CASTLING | BLACK_CASTLING,
};

// Both rights of one colour.
constexpr CastlingRights castling_rights_of(Colour c) {
    return c == White ? WHITE_CASTLING : BLACK_CASTLING;
}

struct Move {
    Square from_square{};
    // Where the moving piece stands after the move: the king's destination for castling, the
    // empty square the pawn lands on for an en-passant capture.
    Square to_square{};
    std::optional<PieceType> promotion;

    friend constexpr bool operator==(const Move&, const Move&) = default;
};

// The UCI text of a move: "e2e4", "e7e8q", castling as the king's move "e1g1".
std::string to_uci(const Move& m);

// How a message quotes text that came from outside: in double quotes, at most the first 80
// bytes of it followed by "…" when there is more, with quotes, backslashes and every byte
// outside printable ASCII (control bytes, NUL among them) written as escapes.
std::string quote_input(std::string_view text);

}  // namespace chess
