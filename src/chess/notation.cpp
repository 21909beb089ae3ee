// UCI move text, standard algebraic notation and PGN.
#include "chess/notation.h"

#include <vector>

#include "chess/movegen.h"

namespace chess {

namespace {

// The SAN letters by piece type (White's letters), and the UCI promotion letters (Black's).
constexpr std::string_view SAN_LETTERS = PIECE_LETTERS.substr(0, PIECE_TYPE_COUNT);
constexpr std::string_view UCI_LETTERS = PIECE_LETTERS.substr(PIECE_TYPE_COUNT);
const std::string START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The piece type of an upper-case SAN letter other than the pawn's; none for anything else.
std::optional<PieceType> san_piece(char c) {
    const auto i = SAN_LETTERS.find(c);
    if (i == std::string_view::npos || i == 0) return std::nullopt;
    return PieceType(i);
}

// The piece type of a promotion letter, in either case as given by `letters`.
std::optional<PieceType> promotion_piece(char c, std::string_view letters) {
    const auto i = letters.find(c);
    if (i == std::string_view::npos || i == Pawn || i == King) return std::nullopt;
    return PieceType(i);
}

[[noreturn]] void refuse_san(std::string_view text, const std::string& why) {
    throw NotationError("bad SAN " + quote_input(text) + ": " + why);
}

// Takes the promotion suffix ("=Q" or "Q") off the end of `body`.
std::optional<PieceType> take_promotion(std::string_view& body, std::string_view text) {
    if (body.empty() || body.back() < 'A' || body.back() > 'Z') return std::nullopt;
    const auto t = promotion_piece(body.back(), SAN_LETTERS);
    if (!t) refuse_san(text, "bad promotion piece");
    body.remove_suffix(1);
    if (!body.empty() && body.back() == '=') body.remove_suffix(1);
    return t;
}

// The castling move of the side to move towards the king side or the queen side.
Move parse_castling(const Position& pos, bool king_side, std::string_view text) {
    for (const Move& m : pos.legal_moves())
        if (pos.is_castling(m) && detail::castles_kingside(m.from_square, m.to_square) == king_side)
            return m;
    refuse_san(text, "castling is not legal here");
}

// The SAN suffix after a move: "#" for mate, "+" for check, nothing otherwise. The move is
// played on a copy of the board alone: copying the Position would copy the game's history too,
// which made writing a long game of checks take time in the square of its length.
std::string_view check_suffix(const Position& pos, const Move& m) {
    detail::Board after = pos.board();
    after.make_move(m.from_square, m.to_square, detail::promotion_code(m));
    if (!after.checkers()) return "";
    return detail::has_legal_move(after) ? "+" : "#";
}

// The disambiguation a piece move needs: none, the from-file, the from-rank, or both.
std::string disambiguation(const Position& pos, const Move& m, PieceType type) {
    bool clash = false, same_file = false, same_rank = false;
    for (const Move& other : pos.legal_moves()) {
        if (other.to_square != m.to_square || other.from_square == m.from_square) continue;
        const auto piece = pos.piece_at(other.from_square);
        if (!piece || piece->type != type) continue;
        clash = true;
        same_file |= file_of(other.from_square) == file_of(m.from_square);
        same_rank |= rank_of(other.from_square) == rank_of(m.from_square);
    }
    if (!clash) return "";
    const std::string name = square_name(m.from_square);
    if (!same_file) return name.substr(0, 1);
    if (!same_rank) return name.substr(1, 1);
    return name;
}

}  // namespace

namespace detail {

SanPattern read_san_pattern(std::string_view body, std::string_view text) {
    SanPattern p;
    if (!body.empty() && body[0] >= 'A' && body[0] <= 'Z') {
        const auto t = san_piece(body[0]);
        if (!t) refuse_san(text, "unknown piece letter " + quote_input(body.substr(0, 1)));
        p.piece = *t;
        body.remove_prefix(1);
    }
    p.promotion = take_promotion(body, text);
    if (body.size() < 2) refuse_san(text, "no target square");
    const auto to = parse_square(body.substr(body.size() - 2));
    if (!to) refuse_san(text, "no target square");
    p.to = *to;
    body.remove_suffix(2);
    if (!body.empty() && body.back() == 'x') {
        p.capture = true;
        body.remove_suffix(1);
    }
    if (!body.empty() && body[0] >= 'a' && body[0] <= 'h') {
        p.from_file = body[0] - 'a';
        body.remove_prefix(1);
    }
    if (!body.empty() && body[0] >= '1' && body[0] <= '8') {
        p.from_rank = body[0] - '1';
        body.remove_prefix(1);
    }
    if (!body.empty()) refuse_san(text, "unexpected characters");
    return p;
}

bool fits(const Position& pos, const Move& m, const SanPattern& p) {
    const auto piece = pos.piece_at(m.from_square);
    if (!piece || piece->type != p.piece || m.to_square != p.to || m.promotion != p.promotion)
        return false;
    if (pos.is_castling(m)) return false;  // castling is written O-O / O-O-O only
    if (p.from_file >= 0 && file_of(m.from_square) != p.from_file) return false;
    if (p.from_rank >= 0 && rank_of(m.from_square) != p.from_rank) return false;
    // A pawn moves along its file unless the text names the file it captures from.
    if (p.piece == Pawn && p.from_file < 0 && file_of(m.from_square) != file_of(m.to_square))
        return false;
    return true;
}

}  // namespace detail

Move parse_uci(const Position& pos, std::string_view text) {
    const auto bad = [&](const std::string& why) {
        return NotationError("bad UCI move " + quote_input(text) + ": " + why);
    };
    if (text.size() != 4 && text.size() != 5) throw bad("expected 4 or 5 characters");
    const auto from = parse_square(text.substr(0, 2)), to = parse_square(text.substr(2, 2));
    if (!from || !to) throw bad("bad square");
    Move m{*from, *to, std::nullopt};
    if (text.size() == 5) {
        m.promotion = promotion_piece(text[4], UCI_LETTERS);
        if (!m.promotion) throw bad("bad promotion letter");
    }
    if (!pos.is_legal(m)) throw bad("not a legal move in " + pos.fen());
    return m;
}

Move parse_san(const Position& pos, std::string_view text) {
    std::string_view body = text;
    if (!body.empty() && (body.back() == '+' || body.back() == '#')) body.remove_suffix(1);
    if (body == "O-O" || body == "0-0") return parse_castling(pos, true, text);
    if (body == "O-O-O" || body == "0-0-0") return parse_castling(pos, false, text);
    const detail::SanPattern p = detail::read_san_pattern(body, text);
    std::optional<Move> found;
    for (const Move& m : pos.legal_moves()) {
        if (!detail::fits(pos, m, p)) continue;
        if (found) refuse_san(text, "ambiguous in " + pos.fen());
        found = m;
    }
    if (!found) refuse_san(text, "no such legal move in " + pos.fen());
    if (p.capture && !pos.is_capture(*found)) refuse_san(text, "the move captures nothing");
    return *found;
}

std::string to_san(const Position& pos, const Move& m) {
    if (!pos.is_legal(m)) throw NotationError("not a legal move: " + to_uci(m));
    std::string san;
    const PieceType type = pos.piece_at(m.from_square)->type;
    const bool capture = pos.is_capture(m);
    if (pos.is_castling(m)) {
        san = detail::castles_kingside(m.from_square, m.to_square) ? "O-O" : "O-O-O";
    } else if (type == Pawn) {
        if (capture) san = square_name(m.from_square).substr(0, 1) + "x";
        san += square_name(m.to_square);
        if (m.promotion) san += std::string("=") + SAN_LETTERS[*m.promotion];
    } else {
        san = SAN_LETTERS[type] + disambiguation(pos, m, type);
        if (capture) san += 'x';
        san += square_name(m.to_square);
    }
    return san += check_suffix(pos, m);
}

std::string_view result_token(const Position& pos) {
    if (pos.is_checkmate()) return pos.side_to_move() == White ? "0-1" : "1-0";
    return pos.is_game_over() ? "1/2-1/2" : "*";
}

std::string to_pgn(const Position& pos) {
    Position replay = pos.history_start();
    const std::string start_fen = replay.fen();
    const std::string_view result = result_token(pos);

    std::string out =
        "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n"
        "[White \"?\"]\n[Black \"?\"]\n[Result \"" +
        std::string(result) + "\"]\n";
    if (start_fen != START_FEN) out += "[SetUp \"1\"]\n[FEN \"" + start_fen + "\"]\n";
    out += '\n';

    // A move number stays on the line of its move.
    std::vector<std::string> tokens;
    for (const Move& m : pos.move_history()) {
        const std::string number = std::to_string(replay.fullmove_number());
        std::string token;
        if (replay.side_to_move() == White)
            token = number + ". ";
        else if (tokens.empty())
            token = number + "... ";
        tokens.push_back(token + to_san(replay, m));
        replay.push(m);
    }
    tokens.emplace_back(result);

    std::size_t line = 0;
    for (const std::string& t : tokens) {
        if (line > 0 && line + 1 + t.size() > 80) {
            out += '\n';
            line = 0;
        } else if (line > 0) {
            out += ' ';
            ++line;
        }
        out += t;
        line += t.size();
    }
    return out;
}

}  // namespace chess
