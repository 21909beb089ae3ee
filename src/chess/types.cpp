// Names and texts of the small value types.
#include "chess/types.h"

namespace chess {

// The file letter followed by the rank digit.
std::string square_name(Square s) { return {char('a' + file_of(s)), char('1' + rank_of(s))}; }

// The square of a two-character name such as "e4".
std::optional<Square> parse_square(std::string_view text) {
    if (text.size() != 2 || text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8')
        return std::nullopt;
    return make_square(text[0] - 'a', text[1] - '1');
}

// The English lower-case name of a piece type.
std::string_view piece_type_name(PieceType t) {
    static constexpr std::string_view NAMES[] = {"pawn", "knight", "bishop",
                                                 "rook", "queen",  "king"};
    return t < PIECE_TYPE_COUNT ? NAMES[t] : std::string_view{"none"};
}

// Squares by name, then the promotion letter.
std::string to_uci(const Move& m) {
    std::string s = square_name(m.from_square) + square_name(m.to_square);
    if (m.promotion) s += piece_letter(*m.promotion, Black);
    return s;
}

// Printable ASCII as it is, the rest as \xHH, so that a message stays one short line.
std::string quote_input(std::string_view text) {
    constexpr std::size_t MAX_QUOTED = 80;
    constexpr std::string_view HEX = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text.substr(0, MAX_QUOTED)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            out += "\\x";
            out += HEX[byte >> 4];
            out += HEX[byte & 15];
        }
    }
    if (text.size() > MAX_QUOTED) out += "\u2026";
    return out += '"';
}

}  // namespace chess
