// Reading and writing FEN.
#include <algorithm>
#include <bit>
#include <charconv>
#include <string>
#include <vector>

#include "chess/position.h"

namespace chess {

using namespace detail;

namespace {

// The whitespace-separated fields of a text.
std::vector<std::string_view> split_fields(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') ++i;
        if (i > start) fields.push_back(text.substr(start, i - start));
    }
    return fields;
}

[[noreturn]] void refuse(std::string_view fen, const std::string& why) {
    throw NotationError("bad FEN " + quote_input(fen) + ": " + why);
}

// One character of the text, quoted.
std::string quote_char(char c) { return quote_input(std::string_view(&c, 1)); }

// Places the pieces of the placement field on an empty board.
void read_placement(Board& b, std::string_view field, std::string_view fen) {
    int rank = 7, file = 0;
    for (char c : field) {
        if (c == '/') {
            if (file != 8)
                refuse(fen, "rank " + std::to_string(rank + 1) + " does not have 8 squares");
            if (--rank < 0) refuse(fen, "more than 8 ranks");
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8)
                refuse(fen, "rank " + std::to_string(rank + 1) + " has more than 8 squares");
        } else {
            const auto code = PIECE_LETTERS.find(c);
            if (code == std::string_view::npos)
                refuse(fen, "unknown piece letter " + quote_char(c));
            if (file > 7)
                refuse(fen, "rank " + std::to_string(rank + 1) + " has more than 8 squares");
            b.put(std::uint8_t(code), make_square(file++, rank));
        }
    }
    if (rank != 0 || file != 8) refuse(fen, "the placement does not cover 8 ranks of 8 squares");
}

// Reads the castling field; each right needs its king and rook on their start squares.
std::uint8_t read_castling(const Board& b, std::string_view field, std::string_view fen) {
    if (field == "-") return NO_CASTLING;
    std::uint8_t rights = NO_CASTLING;
    for (char c : field) {
        const auto right = std::find_if(std::begin(CASTLING_RIGHTS), std::end(CASTLING_RIGHTS),
                                        [c](const CastlingRight& r) { return r.letter == c; });
        if (right == std::end(CASTLING_RIGHTS)) refuse(fen, "bad castling letter " + quote_char(c));
        if (rights & right->flag) refuse(fen, "castling letter " + quote_char(c) + " repeated");
        rights |= right->flag;
        const Colour side = right->flag & WHITE_CASTLING ? White : Black;
        if (b.mailbox[right->king] != piece_code(side, King) ||
            b.mailbox[right->rook] != piece_code(side, Rook))
            refuse(fen, "castling right " + quote_char(c) + " without king and rook at home");
    }
    return rights;
}

// Reads the en-passant field: a square behind a pawn that has just made a double step.
std::uint8_t read_en_passant(const Board& b, std::string_view field, std::string_view fen) {
    if (field == "-") return NO_SQUARE;
    const auto sq = parse_square(field);
    if (!sq) refuse(fen, "bad en-passant square");
    const Colour mover = ~b.side;
    const int expected_rank = mover == White ? 2 : 5;
    // The pawn stands in front of the square it skipped and came from the square behind it.
    const Square pawn = en_passant_victim(~mover, *sq);
    const Square origin = en_passant_victim(mover, *sq);
    if (rank_of(*sq) != expected_rank || b.mailbox[pawn] != piece_code(mover, Pawn) ||
        b.mailbox[*sq] != NO_PIECE || b.mailbox[origin] != NO_PIECE)
        refuse(fen, "en-passant square " + square_name(*sq) + " does not follow a double step");
    return *sq;
}

// Reads a whole number field in [low, high].
int read_number(std::string_view field, int low, int high, std::string_view what,
                std::string_view fen) {
    int value = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (ec != std::errc{} || end != field.data() + field.size() || value < low || value > high)
        refuse(fen, "bad " + std::string(what));
    return value;
}

// Refuses piece sets that no game can reach: more than 8 pawns or 16 pieces of one colour, or
// more promoted pieces (those beyond one queen and two rooks, bishops and knights) than the
// pawns that are missing. Without them a set-up could have more legal moves than any game.
void check_material(const Board& b, Colour c, std::string_view fen) {
    const std::string side = c == White ? "White" : "Black";
    const int pawns = std::popcount(b.pieces(c, Pawn));
    if (pawns > 8) refuse(fen, side + " has more than 8 pawns");
    if (std::popcount(b.by_colour[c]) > 16) refuse(fen, side + " has more than 16 pieces");
    int promoted = 0;
    for (PieceType t : {Knight, Bishop, Rook, Queen})
        promoted += std::max(0, std::popcount(b.pieces(c, t)) - STARTING_SET[t]);
    if (promoted > 8 - pawns)
        refuse(fen, side + " has more promoted pieces (" + std::to_string(promoted) +
                        ") than missing pawns (" + std::to_string(8 - pawns) + ")");
}

// Refuses placements that no game can reach in a way that would break the move generator.
void check_placement(const Board& b, std::string_view fen) {
    for (Colour c : {White, Black})
        if (std::popcount(b.pieces(c, King)) != 1)
            refuse(fen,
                   std::string(c == White ? "White" : "Black") + " must have exactly one king");
    for (Colour c : {White, Black}) check_material(b, c, fen);
    if (b.by_type[Pawn] & (RANK_1_BB | RANK_8_BB)) refuse(fen, "a pawn on the first or last rank");
    if (b.attacked(b.side, b.king_square(~b.side), b.occupied()))
        refuse(fen, "the side not to move is in check");
}

}  // namespace

Position Position::from_fen(std::string_view fen) {
    const auto fields = split_fields(fen);
    if (fields.size() != 6 && fields.size() != 4)
        refuse(fen, "expected 6 fields, found " + std::to_string(fields.size()));
    Position p;
    Board& b = p.board_;
    b.clear();
    read_placement(b, fields[0], fen);
    if (fields[1] != "w" && fields[1] != "b") refuse(fen, "side to move must be 'w' or 'b'");
    b.side = fields[1] == "w" ? White : Black;
    check_placement(b, fen);
    b.castling = read_castling(b, fields[2], fen);
    b.ep = read_en_passant(b, fields[3], fen);
    if (fields.size() == 6) {
        p.halfmove_clock_ = read_number(fields[4], 0, MAX_CLOCK, "halfmove clock", fen);
        p.fullmove_number_ = read_number(fields[5], 1, MAX_CLOCK, "full-move number", fen);
    }
    p.refresh_keys();
    return p;
}

std::string Position::board_fen() const {
    std::string out;
    out.reserve(72);
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const std::uint8_t code = board_.mailbox[make_square(file, rank)];
            if (code == NO_PIECE) {
                ++empty;
                continue;
            }
            if (empty) out += char('0' + empty);
            empty = 0;
            out += PIECE_LETTERS[code];
        }
        if (empty) out += char('0' + empty);
        if (rank) out += '/';
    }
    return out;
}

std::string Position::fen() const {
    std::string out = board_fen();
    out += board_.side == White ? " w " : " b ";
    if (!board_.castling) out += '-';
    for (const CastlingRight& r : CASTLING_RIGHTS)
        if (board_.castling & r.flag) out += r.letter;
    out += ' ';
    out += board_.ep == NO_SQUARE ? std::string("-") : square_name(Square(board_.ep));
    out += ' ' + std::to_string(halfmove_clock_) + ' ' + std::to_string(fullmove_number_);
    return out;
}

}  // namespace chess
