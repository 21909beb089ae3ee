// A typed move read leniently: the text is cleaned and spelt as strict SAN in each way it can
// be read, each spelling split and matched by the SAN reader's own parts (notation.h), and an
// entry that fits no legal move is matched once more with the rules on check set aside, so that
// the refusal can say why.
#include "chess/entry.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "chess/movegen.h"
#include "chess/notation.h"

namespace chess {

namespace {

using detail::SanPattern;

Entry refused(EntryRefusal why) {
    Entry e;
    e.refusal = why;
    return e;
}

Entry played(const Move& m) {
    Entry e;
    e.move = m;
    return e;
}

char lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }
char upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int last_rank(Colour c) { return c == White ? 7 : 0; }

// The text without spaces and without the marks that may follow a move: "+", "#", "!", "?" and
// "e.p.".
std::string cleaned(std::string_view text) {
    std::string s;
    for (const char c : text)
        if (c != ' ' && c != '\t') s += c;
    for (bool more = true; more;) {
        more = false;
        while (!s.empty() && std::string_view("+#!?").find(s.back()) != std::string_view::npos) {
            s.pop_back();
            more = true;
        }
        if (s.size() > 4) {
            std::string tail = s.substr(s.size() - 4);
            std::transform(tail.begin(), tail.end(), tail.begin(), lower);
            if (tail == "e.p.") {
                s.resize(s.size() - 4);
                more = true;
            }
        }
    }
    return s;
}

// The squares the piece of the side to move on `from` reaches by its pattern, the rules on
// check set aside (castling aside too).
Bitboard pattern_targets(const detail::Board& b, Square from) {
    const PieceType type = detail::type_of_code(b.mailbox[from]);
    const Bitboard ours = b.by_colour[b.side];
    if (type == Pawn) {
        Bitboard t = detail::pawn_targets(b, from);
        if (b.ep != detail::NO_SQUARE && (PAWN_ATTACKS[b.side][from] & square_bb(Square(b.ep))))
            t |= square_bb(Square(b.ep));
        return t;
    }
    if (type == King) return KING_ATTACKS[from] & ~ours;
    return piece_attacks(type, from, b.occupied()) & ~ours;
}

// Why the move `m`, which the pieces' patterns allow, breaks the rules on check.
Entry forbidden(const Position& pos, const Move& m) {
    const PieceType type = pos.piece_at(m.from_square)->type;
    Entry e = refused(type == King     ? EntryRefusal::into_check
                      : pos.is_check() ? EntryRefusal::in_check
                                       : EntryRefusal::pinned);
    e.piece = type;
    e.from = m.from_square;
    e.to = m.to_square;
    return e;
}

// Castling towards the king side or the queen side.
Entry castle(const Position& pos, bool kingside) {
    for (const Move& m : pos.legal_moves())
        if (pos.is_castling(m) && detail::castles_kingside(m.from_square, m.to_square) == kingside)
            return played(m);
    const detail::Board& b = pos.board();
    const Colour us = b.side;
    const int base = us == White ? 0 : A8;
    const detail::CastlingPath& path = kingside ? detail::KINGSIDE_PATH : detail::QUEENSIDE_PATH;
    const unsigned side_rights =
        kingside ? (WHITE_KINGSIDE | BLACK_KINGSIDE) : (WHITE_QUEENSIDE | BLACK_QUEENSIDE);
    const bool right = b.castling & castling_rights_of(us) & side_rights;
    Entry e = refused(EntryRefusal::cannot_castle);
    if (right && !(b.occupied() & (path.between << base))) {
        const Square passes = Square(path.passes + base);
        e.refusal = pos.is_check()                          ? EntryRefusal::castle_in_check
                    : b.attacked(~us, passes, b.occupied()) ? EntryRefusal::castle_through
                                                            : EntryRefusal::into_check;
    }
    e.piece = King;
    e.from = Square(E1 + base);
    e.to = Square(path.lands + base);
    e.kingside = kingside;
    return e;
}

// Castling written with letters: "O-O", "0-0", "o-o", "OO" and the long forms; none for other
// text.
std::optional<bool> castling_side(std::string_view s) {
    std::string t;
    for (const char c : s) t += c == '0' ? 'o' : lower(c);
    if (t == "o-o" || t == "oo") return true;
    if (t == "o-o-o" || t == "ooo") return false;
    return std::nullopt;
}

// The move that the squares from and to name ("g1f3", "g1-f3", "e7e8q"), or why there is
// none; nothing when the text is not written so.
std::optional<Entry> read_squares(const Position& pos, std::string_view s) {
    std::string t;
    for (const char c : s) t += lower(c);
    std::string_view rest = t;
    const auto from = rest.size() >= 2 ? parse_square(rest.substr(0, 2)) : std::nullopt;
    if (!from) return std::nullopt;
    rest.remove_prefix(2);
    if (!rest.empty() && (rest[0] == '-' || rest[0] == 'x')) rest.remove_prefix(1);
    const auto to = rest.size() >= 2 ? parse_square(rest.substr(0, 2)) : std::nullopt;
    if (!to) return std::nullopt;
    rest.remove_prefix(2);
    if (!rest.empty() && rest[0] == '=') rest.remove_prefix(1);
    std::optional<PieceType> promotion;
    if (rest.size() == 1) {
        const auto i = std::string_view("nbrq").find(rest[0]);
        if (i == std::string_view::npos) return refused(EntryRefusal::not_a_move);
        promotion = PieceType(Knight + i);
    } else if (!rest.empty()) {
        return std::nullopt;
    }

    const Colour us = pos.side_to_move();
    const auto piece = pos.piece_at(*from);
    if (!piece || piece->colour != us) {
        Entry e = refused(EntryRefusal::no_own_piece);
        e.from = *from;
        e.to = *to;
        return e;
    }
    const Square king_home = us == White ? E1 : E8;
    if (piece->type == King && *from == king_home && detail::is_castling_step(*from, *to))
        return castle(pos, *to > *from);
    const bool promotes = piece->type == Pawn && rank_of(*to) == last_rank(us);
    if (promotion && !promotes) return refused(EntryRefusal::not_a_move);
    if (promotes && !promotion) promotion = Queen;
    const Move m{*from, *to, promotion};
    if (pos.is_legal(m)) return played(m);
    if (pattern_targets(pos.board(), *from) & square_bb(*to)) return forbidden(pos, m);
    Entry e = refused(EntryRefusal::cannot_reach);
    e.piece = piece->type;
    e.from = *from;
    e.to = *to;
    return e;
}

// The ways a SAN entry can be read, each spelt as strict SAN: the piece letter upper-case, the
// squares and "x" lower-case, the promotion letter upper-case, a "-" between the from-square
// and the target dropped ("Ng1-f3"). A lower-case "b" reads as the b-file, then as the bishop.
std::vector<std::string> san_spellings(std::string_view s) {
    const std::size_t last_digit = s.find_last_of("0123456789");
    std::string rest;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (last_digit != std::string_view::npos && i > last_digit) {
            rest += upper(c);
        } else if (c == '-' && is_digit(s[i - 1]) && i + 1 < s.size() && !is_digit(s[i + 1])) {
            continue;
        } else {
            rest += lower(c);
        }
    }
    const char first = s[0];
    if (first == 'b') return {"b" + rest, "B" + rest};
    if (std::string_view("NBRQK").find(first) != std::string_view::npos) return {first + rest};
    if (std::string_view("nrqk").find(first) != std::string_view::npos)
        return {upper(first) + rest};
    if (first == 'P' || first == 'p') return {rest};
    if (first >= 'A' && first <= 'H') return {lower(first) + rest};
    if (first == 'x' || first == 'X') return {};  // a capture needs its piece or its file
    return {first + rest};
}

// The SAN patterns `s` can be read as, for the side to move: a pawn that reaches the last
// rank without a promotion becomes a queen; a promotion elsewhere reads as nothing.
std::vector<SanPattern> san_patterns(const Position& pos, std::string_view s) {
    std::vector<SanPattern> patterns;
    const int last = last_rank(pos.side_to_move());
    for (const std::string& spelling : san_spellings(s)) {
        SanPattern p;
        try {
            p = detail::read_san_pattern(spelling, spelling);
        } catch (const NotationError&) {
            continue;
        }
        const bool promotes = p.piece == Pawn && rank_of(p.to) == last;
        if (p.promotion && !promotes) continue;
        if (promotes && !p.promotion) p.promotion = Queen;
        patterns.push_back(p);
    }
    return patterns;
}

// The moves of the side to move that fit one of `patterns`: the legal ones, or with the rules
// on check set aside; each move once, by from-square.
std::vector<Move> fitting(const Position& pos, const std::vector<SanPattern>& patterns,
                          bool legal) {
    std::vector<Move> found;
    const auto add = [&](const Move& m) {
        if (std::find(found.begin(), found.end(), m) == found.end()) found.push_back(m);
    };
    for (const SanPattern& p : patterns) {
        if (legal) {
            for (const Move& m : pos.legal_moves())
                if (detail::fits(pos, m, p)) add(m);
            continue;
        }
        for (Bitboard b = pos.pieces(pos.side_to_move(), p.piece); b;) {
            const Square from = pop_lsb(b);
            const std::optional<PieceType> promotion = p.piece == Pawn ? p.promotion : std::nullopt;
            const Move m{from, p.to, promotion};
            if ((pattern_targets(pos.board(), from) & square_bb(p.to)) && detail::fits(pos, m, p))
                add(m);
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Move& a, const Move& b) { return a.from_square < b.from_square; });
    return found;
}

// Whether the pattern takes on a square where nothing stands to be taken.
bool takes_nothing(const Position& pos, const SanPattern& p) {
    const bool takes =
        p.capture || (p.piece == Pawn && p.from_file >= 0 && p.from_file != file_of(p.to));
    const bool en_passant = p.piece == Pawn && pos.board().ep == p.to;
    const auto target = pos.piece_at(p.to);
    return takes && !en_passant && (!target || target->colour == pos.side_to_move());
}

Entry read_san(const Position& pos, std::string_view s) {
    const std::vector<SanPattern> patterns = san_patterns(pos, s);
    if (patterns.empty()) return refused(EntryRefusal::not_a_move);
    const SanPattern& first = patterns.front();
    const auto about = [&first](EntryRefusal why, std::vector<Move> candidates = {}) {
        Entry e = refused(why);
        e.piece = first.piece;
        e.to = first.to;
        e.candidates = std::move(candidates);
        return e;
    };

    // The first reading that fits a legal move is the entry's: SAN as written before a
    // lower-case letter read as a piece.
    for (const SanPattern& p : patterns) {
        std::vector<Move> legal = fitting(pos, {p}, true);
        if (legal.empty()) continue;
        if (legal.size() > 1) return about(EntryRefusal::ambiguous, std::move(legal));
        if (p.capture && !pos.is_capture(legal[0])) return about(EntryRefusal::nothing_to_take);
        return played(legal[0]);
    }
    if (const std::vector<Move> unsafe = fitting(pos, patterns, false); !unsafe.empty())
        return forbidden(pos, unsafe.front());
    if (takes_nothing(pos, first)) return about(EntryRefusal::nothing_to_take);
    if (first.from_file >= 0 || first.from_rank >= 0) {
        SanPattern any_piece = first;
        any_piece.from_file = any_piece.from_rank = -1;
        if (first.piece != Pawn) {
            if (std::vector<Move> others = fitting(pos, {any_piece}, true); !others.empty())
                return about(EntryRefusal::other_piece, std::move(others));
        }
    }
    return about(EntryRefusal::no_piece_reaches);
}

}  // namespace

Entry read_entry(const Position& pos, std::string_view text) {
    const std::string s = cleaned(text);
    if (s.empty()) return refused(EntryRefusal::not_a_move);
    if (const auto kingside = castling_side(s)) return castle(pos, *kingside);
    if (auto squares = read_squares(pos, s)) return std::move(*squares);
    return read_san(pos, s);
}

}  // namespace chess
