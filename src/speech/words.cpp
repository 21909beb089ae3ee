#include "speech/words.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "i18n/tr.h"

namespace brackwell::speech {

namespace {

using i18n::fill;
using i18n::tr;
using i18n::trc;
using i18n::trn;

// A piece as the subject of a phrase: "white knight" (nominative where a language declines).
const char* subject_name(chess::Piece piece) {
    const bool white = piece.colour == chess::White;
    switch (piece.type) {
        case chess::Pawn:
            return white ? tr("white pawn") : tr("black pawn");
        case chess::Knight:
            return white ? tr("white knight") : tr("black knight");
        case chess::Bishop:
            return white ? tr("white bishop") : tr("black bishop");
        case chess::Rook:
            return white ? tr("white rook") : tr("black rook");
        case chess::Queen:
            return white ? tr("white queen") : tr("black queen");
        case chess::King:
            return white ? tr("white king") : tr("black king");
    }
    return "";
}

// A piece in the list after "attacked by": "white knight".
const char* attacker_name(chess::Piece piece) {
    const bool white = piece.colour == chess::White;
    switch (piece.type) {
        case chess::Pawn:
            return white ? trc("attacked by", "white pawn") : trc("attacked by", "black pawn");
        case chess::Knight:
            return white ? trc("attacked by", "white knight") : trc("attacked by", "black knight");
        case chess::Bishop:
            return white ? trc("attacked by", "white bishop") : trc("attacked by", "black bishop");
        case chess::Rook:
            return white ? trc("attacked by", "white rook") : trc("attacked by", "black rook");
        case chess::Queen:
            return white ? trc("attacked by", "white queen") : trc("attacked by", "black queen");
        case chess::King:
            return white ? trc("attacked by", "white king") : trc("attacked by", "black king");
    }
    return "";
}

// A piece taken, as the object of "takes": "knight".
const char* captured_name(chess::PieceType type) {
    switch (type) {
        case chess::Pawn:
            return trc("captured", "pawn");
        case chess::Knight:
            return trc("captured", "knight");
        case chess::Bishop:
            return trc("captured", "bishop");
        case chess::Rook:
            return trc("captured", "rook");
        case chess::Queen:
            return trc("captured", "queen");
        case chess::King:
            return trc("captured", "king");
    }
    return "";
}

// The piece a pawn becomes, after "promotes to": "queen" (a language may put its preposition
// in each piece's translation).
const char* promoted_name(chess::PieceType type) {
    switch (type) {
        case chess::Knight:
            return trc("promotion", "knight");
        case chess::Bishop:
            return trc("promotion", "bishop");
        case chess::Rook:
            return trc("promotion", "rook");
        case chess::Queen:
            return trc("promotion", "queen");
        default:
            return chess::piece_type_name(type).data();
    }
}

// How a list is joined: all by commas, or with "and" or "or" before its last item.
enum class Joint { comma, and_, or_ };

// The pattern that adds one more `item` to a list begun as `items`.
const char* joint_pattern(Joint joint, bool last) {
    if (!last || joint == Joint::comma) {
        // TRANSLATORS: {items} is a list begun ("a1, b2"), {item} the next of it ("c3").
        return trc("list", "{items}, {item}");
    }
    if (joint == Joint::and_) {
        // TRANSLATORS: the last item of a list joined with "and": "a1, b2 and c3".
        return trc("list", "{items} and {item}");
    }
    // TRANSLATORS: the last item of a list of choices: "e6 or e5", "f3, g4 or h5".
    return trc("list", "{items} or {item}");
}

// "f3", "f3 or h3", "a3, b3, c3 or d3".
std::string listed(const std::vector<std::string>& items, Joint joint) {
    if (items.empty()) return {};
    std::string text = items.front();
    for (std::size_t i = 1; i < items.size(); ++i) {
        text = fill(joint_pattern(joint, i + 1 == items.size()),
                    {{"items", text}, {"item", items[i]}});
    }
    return text;
}

// An attacker and its square, in the list after "attacked by": "white knight f3".
std::string attacker_on(chess::Piece piece, chess::Square square) {
    // TRANSLATORS: an attacker in the list after "attacked by": {piece} is a coloured piece in
    // that list's form ("white knight"), {square} its square ("f3").
    return fill(trc("attacked by", "{piece} {square}"),
                {{"piece", attacker_name(piece)}, {"square", chess::square_name(square)}});
}

// Whose turn it is: "white to move", "black to move, in check".
std::string turn_words(const chess::Position& position) {
    const bool white = position.side_to_move() == chess::White;
    if (position.is_check())
        return white ? tr("white to move, in check") : tr("black to move, in check");
    return white ? tr("white to move") : tr("black to move");
}

// How many king steps apart two squares are.
int distance(chess::Square a, chess::Square b) {
    return std::max(std::abs(chess::file_of(a) - chess::file_of(b)),
                    std::abs(chess::rank_of(a) - chess::rank_of(b)));
}

// The moves of `moves` to different squares (a promotion is four moves to one square), the
// nearest to the piece first, as a player counts them off ("e6 or e5").
std::vector<chess::Move> by_target(std::span<const chess::Move> moves) {
    std::vector<chess::Move> targets(moves.begin(), moves.end());
    if (targets.empty()) return {};
    const chess::Square from = moves.front().from_square;
    const auto key = [from](const chess::Move& m) {
        return std::pair(distance(from, m.to_square), m.to_square);
    };
    std::stable_sort(
        targets.begin(), targets.end(),
        [&key](const chess::Move& a, const chess::Move& b) { return key(a) < key(b); });
    targets.erase(std::unique(targets.begin(), targets.end(),
                              [](const chess::Move& a, const chess::Move& b) {
                                  return a.to_square == b.to_square;
                              }),
                  targets.end());
    return targets;
}

// One target of a selection, with what the piece takes there: "f3", "g6 takes pawn", "d6
// takes pawn en passant".
std::string target_words(const chess::Position& position, const chess::Move& move) {
    const std::string to = chess::square_name(move.to_square);
    if (position.is_en_passant(move)) {
        // TRANSLATORS: a square a pawn can go to, taking a pawn en passant.
        return fill(tr("{square} takes pawn en passant"), {{"square", to}});
    }
    if (const auto taken = position.piece_at(move.to_square)) {
        // TRANSLATORS: a square a piece can go to and what it takes there: "h7 takes pawn".
        return fill(tr("{square} takes {captured}"),
                    {{"square", to}, {"captured", captured_name(taken->type)}});
    }
    return to;
}

// The pieces of one colour and type by square, file by file from a to h, under their type's
// name in the singular or the plural: "king e1", "rooks a1 and h1", "pawns a2, b3 and c2";
// empty when there are none.
std::string pieces_words(const chess::Position& position, chess::Colour colour,
                         chess::PieceType type) {
    std::vector<chess::Square> found;
    for (chess::Bitboard b = position.pieces(colour, type); b;) found.push_back(chess::pop_lsb(b));
    if (found.empty()) return {};
    std::sort(found.begin(), found.end(), [](chess::Square a, chess::Square b) {
        return std::pair(chess::file_of(a), chess::rank_of(a)) <
               std::pair(chess::file_of(b), chess::rank_of(b));
    });
    std::vector<std::string> names;
    for (const chess::Square s : found) names.push_back(chess::square_name(s));
    const std::string squares = listed(names, Joint::and_);
    const unsigned long n = found.size();
    const char* pattern = "";
    switch (type) {
        case chess::King:
            // TRANSLATORS: one side's pieces of a type (here and for each type below) in the
            // reading of the whole position; {squares} is where they stand: "rooks a1 and h1".
            pattern = trn("king {squares}", "kings {squares}", n);
            break;
        case chess::Queen:
            pattern = trn("queen {squares}", "queens {squares}", n);
            break;
        case chess::Rook:
            pattern = trn("rook {squares}", "rooks {squares}", n);
            break;
        case chess::Bishop:
            pattern = trn("bishop {squares}", "bishops {squares}", n);
            break;
        case chess::Knight:
            pattern = trn("knight {squares}", "knights {squares}", n);
            break;
        case chess::Pawn:
            pattern = trn("pawn {squares}", "pawns {squares}", n);
            break;
    }
    return fill(pattern, {{"squares", squares}});
}

// `count` lost pieces of one type: "a knight", "2 pawns".
std::string lost_words(chess::PieceType type, int count) {
    const unsigned long n = static_cast<unsigned long>(count);
    const char* pattern = "";
    switch (type) {
        case chess::Pawn:
            // TRANSLATORS: pieces a side has lost (here and for each type below), after "white
            // has lost"; {n} is how many.
            pattern = trn("a pawn", "{n} pawns", n);
            break;
        case chess::Knight:
            pattern = trn("a knight", "{n} knights", n);
            break;
        case chess::Bishop:
            pattern = trn("a bishop", "{n} bishops", n);
            break;
        case chess::Rook:
            pattern = trn("a rook", "{n} rooks", n);
            break;
        case chess::Queen:
            pattern = trn("a queen", "{n} queens", n);
            break;
        case chess::King:
            pattern = trn("a king", "{n} kings", n);
            break;
    }
    return fill(pattern, {{"n", std::to_string(count)}});
}

// What one side has lost: "white has lost a knight and 2 pawns", "black has lost nothing".
std::string side_lost_words(chess::Colour colour, LostCounts lost) {
    // The dearest loss first, as a player weighs them: "a queen and 3 pawns".
    std::vector<std::pair<chess::PieceType, int>> dearest(lost.begin(), lost.end());
    std::sort(dearest.begin(), dearest.end(), std::greater<>());
    std::vector<std::string> items;
    for (const auto& [type, count] : dearest) {
        if (count > 0) items.push_back(lost_words(type, count));
    }
    const bool white = colour == chess::White;
    if (items.empty()) return white ? tr("white has lost nothing") : tr("black has lost nothing");
    const std::string pieces = listed(items, Joint::and_);
    // TRANSLATORS: {pieces} is a list of lost pieces: "a knight and 2 pawns".
    return fill(white ? tr("white has lost {pieces}") : tr("black has lost {pieces}"),
                {{"pieces", pieces}});
}

// The pattern of one side's pieces in the reading of the whole position.
const char* side_pattern(chess::Colour colour) {
    // TRANSLATORS: White's pieces, kings first and pawns last: "king e1, queen d1, ...".
    if (colour == chess::White) return tr("white: {pieces}");
    // TRANSLATORS: Black's pieces, kings first and pawns last: "king e8, queen d8, ...".
    return tr("black: {pieces}");
}

// The pieces of one colour that attack `square`, the cheapest first: "white pawn d3 and white
// knight f3"; empty when none does.
std::string side_attackers(const chess::Position& position, chess::Colour colour,
                           chess::Square square) {
    std::vector<std::pair<chess::PieceType, chess::Square>> found;
    for (chess::Bitboard b = position.attackers(colour, square); b;) {
        const chess::Square s = chess::pop_lsb(b);
        found.emplace_back(position.piece_at(s)->type, s);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> items;
    for (const auto& [type, s] : found) items.push_back(attacker_on({type, colour}, s));
    return listed(items, Joint::and_);
}

// One square of a rank or a file read out: "e4 white pawn", "b2 empty".
std::string square_item(const chess::Position& position, chess::Square square) {
    const std::string name = chess::square_name(square);
    if (const auto piece = position.piece_at(square)) {
        // TRANSLATORS: a square and what stands on it, in a rank or a file read out: "e4 white
        // pawn".
        return fill(tr("{square} {piece}"), {{"square", name}, {"piece", subject_name(*piece)}});
    }
    // TRANSLATORS: an empty square in a rank or a file read out: "b2 empty".
    return fill(tr("{square} empty"), {{"square", name}});
}

// Where no more than this many squares of a line are empty, each of them is named: "the rest
// empty" would leave the listener to work out which.
constexpr int NAMED_EMPTY_SQUARES = 2;

// A rank or a file read out: its occupied squares, or all of them when few are empty.
struct LineWords {
    std::string squares;  // empty when every square is
    bool rest_empty = false;
};

LineWords line_words(const chess::Position& position, const std::array<chess::Square, 8>& line) {
    const auto empty = std::count_if(
        line.begin(), line.end(), [&position](chess::Square s) { return !position.piece_at(s); });
    if (empty == 8) return {};
    const bool every_square = empty <= NAMED_EMPTY_SQUARES;
    std::vector<std::string> items;
    for (const chess::Square s : line) {
        if (every_square || position.piece_at(s)) items.push_back(square_item(position, s));
    }
    return {listed(items, Joint::comma), !every_square};
}

// The short words of a move without check: "white knight g1 to f3".
std::string plain_move_words(const chess::Position& before, const chess::Move& move) {
    const auto piece = before.piece_at(move.from_square);
    if (!piece) return chess::to_uci(move);
    const bool white = piece->colour == chess::White;
    if (before.is_castling(move)) {
        if (chess::file_of(move.to_square) > chess::file_of(move.from_square)) {
            return white ? tr("white castles kingside") : tr("black castles kingside");
        }
        return white ? tr("white castles queenside") : tr("black castles queenside");
    }
    const std::string from = chess::square_name(move.from_square);
    const std::string to = chess::square_name(move.to_square);
    std::string text;
    if (before.is_en_passant(move)) {
        // The pawn taken stood beside the one that takes, on the file it lands on.
        const std::string taken = chess::square_name(
            chess::make_square(chess::file_of(move.to_square), chess::rank_of(move.from_square)));
        // TRANSLATORS: {piece} is a coloured pawn ("white pawn") and {from} its square; {taken}
        // is where the pawn it takes stood, {to} where it lands: "white pawn e5 takes pawn d5
        // en passant, to d6".
        text =
            fill(tr("{piece} {from} takes pawn {taken} en passant, to {to}"),
                 {{"piece", subject_name(*piece)}, {"from", from}, {"taken", taken}, {"to", to}});
    } else if (const auto taken = before.piece_at(move.to_square)) {
        // TRANSLATORS: {piece} is a coloured piece ("white bishop"), {captured} the piece it
        // takes ("knight"), {from} and {to} squares: "white bishop c4 takes knight f7".
        text = fill(tr("{piece} {from} takes {captured} {to}"),
                    {{"piece", subject_name(*piece)},
                     {"from", from},
                     {"captured", captured_name(taken->type)},
                     {"to", to}});
    } else {
        // TRANSLATORS: {piece} is a coloured piece ("white knight"), {from} and {to} squares.
        text = fill(tr("{piece} {from} to {to}"),
                    {{"piece", subject_name(*piece)}, {"from", from}, {"to", to}});
    }
    if (!move.promotion) return text;
    // TRANSLATORS: {move} is a pawn's move to the last rank ("white pawn e7 to e8"), {piece}
    // what it becomes ("queen", context "promotion"); where the preposition changes with the
    // piece (Italian "a donna", "ad alfiere"), leave it out here and give it with each piece.
    return fill(tr("{move}, promotes to {piece}"),
                {{"move", text}, {"piece", promoted_name(*move.promotion)}});
}

// The last (up to) two moves of `position`, oldest first, each said in the position it was
// played in, with check or without.
std::vector<std::string> last_two_moves(const chess::Position& position, bool with_check) {
    chess::Position before = position;
    std::vector<chess::Move> undone;
    for (int i = 0; i < 2 && !before.move_history().empty(); ++i) undone.push_back(before.pop());
    std::vector<std::string> words;
    for (auto m = undone.rbegin(); m != undone.rend(); ++m) {
        words.push_back(with_check ? move_words(before, *m) : plain_move_words(before, *m));
        before.push(*m);
    }
    return words;
}

// A month's name as it follows a day's number in a date.
const char* month_name(int month) {
    switch (month) {
        case 0:
            return trc("date", "January");
        case 1:
            return trc("date", "February");
        case 2:
            return trc("date", "March");
        case 3:
            return trc("date", "April");
        case 4:
            return trc("date", "May");
        case 5:
            return trc("date", "June");
        case 6:
            return trc("date", "July");
        case 7:
            return trc("date", "August");
        case 8:
            return trc("date", "September");
        case 9:
            return trc("date", "October");
        case 10:
            return trc("date", "November");
        default:
            return trc("date", "December");
    }
}

// The pattern of a date on day `day` of its month. The first has one of its own, as many
// languages write it as an ordinal ("le 1er mai", "1º de maio").
const char* date_pattern_for(int day) {
    if (day == 1) {
        // TRANSLATORS: as "{day} {month} {year}", for the first day of a month ({day} is 1),
        // where a language writes an ordinal: French "{day}er {month} {year}".
        return trc("the first of the month", "{day} {month} {year}");
    }
    // TRANSLATORS: a date as spoken: {day} is the day's number (2 to 31), {month} the month's
    // name as it follows a day, {year} four digits: "16 December 2026".
    return tr("{day} {month} {year}");
}

// The pattern of "saved in" at hour `hour` of the 24-hour clock. One o'clock has one of its own,
// as some languages say it in the singular ("a la 01:05", "à 01:05").
const char* saved_pattern_for(int hour) {
    if (hour == 1) {
        // TRANSLATORS: as "saved in {folder}, {date} at {time}", for a time from 01:00 to
        // 01:59, where a language says one o'clock in the singular: Spanish "a la {time}".
        return trc("one o'clock", "saved in {folder}, {date} at {time}");
    }
    // TRANSLATORS: {folder} is where the game was saved ("games"), {date} and {time} when.
    return tr("saved in {folder}, {date} at {time}");
}

// Two digits: "03".
std::string two_digits(int value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02d", std::clamp(value, 0, 99));
    return text;
}

}  // namespace

std::string piece_words(chess::Piece piece) { return subject_name(piece); }

std::string cursor_words(const chess::Position& position, chess::Square square,
                         std::optional<chess::Square> selected,
                         std::span<const chess::Move> moves) {
    const std::string name = chess::square_name(square);
    const auto piece = position.piece_at(square);
    std::string text;
    if (piece) {
        // TRANSLATORS: the cursor's square and what stands there: "e2, white pawn".
        text = fill(tr("{square}, {piece}"), {{"square", name}, {"piece", subject_name(*piece)}});
    } else {
        // TRANSLATORS: the cursor's square, where nothing stands: "e4, empty".
        text = fill(tr("{square}, empty"), {{"square", name}});
    }
    if (!selected) return text;
    // TRANSLATORS: {cursor} is the cursor's square and what stands there ("g1, white
    // knight"); the following texts add what the selected piece can do there.
    if (*selected == square) return fill(tr("{cursor}, selected"), {{"cursor", text}});
    for (const chess::Move& m : moves) {
        if (m.from_square != *selected || m.to_square != square) continue;
        if (position.is_en_passant(m)) {
            // TRANSLATORS: the selected pawn can take en passant on the cursor's square.
            return fill(tr("{cursor}, takes en passant"), {{"cursor", text}});
        }
        // TRANSLATORS: the selected piece can take what stands on the cursor's square.
        if (piece) return fill(tr("{cursor}, takes"), {{"cursor", text}});
        // TRANSLATORS: the selected piece can move to the cursor's empty square.
        return fill(tr("{cursor}, a move"), {{"cursor", text}});
    }
    return text;
}

std::string no_cursor() { return tr("no square chosen; an arrow key shows the cursor"); }

std::string selection_words(const chess::Position& position, chess::Square square,
                            std::span<const chess::Move> moves) {
    const auto piece = position.piece_at(square);
    const std::string name = chess::square_name(square);
    const char* who = piece ? subject_name(*piece) : tr("empty");
    const std::vector<chess::Move> targets = by_target(moves);
    if (targets.empty()) {
        // TRANSLATORS: a selected piece ("white rook") and its square, which cannot move.
        return fill(tr("{piece} {square}, no moves"), {{"piece", who}, {"square", name}});
    }
    std::vector<std::string> items;
    for (const chess::Move& m : targets) items.push_back(target_words(position, m));
    // TRANSLATORS: a selected piece ("white knight"), its square and where it can go: {targets}
    // is a list of choices, "f3 or h3".
    return fill(tr("{piece} {square}, to {targets}"),
                {{"piece", who}, {"square", name}, {"targets", listed(items, Joint::or_)}});
}

std::string nothing_selected() { return tr("nothing selected"); }

std::string not_yours_words(const chess::Position& position, chess::Square square) {
    const auto piece = position.piece_at(square);
    if (!piece) return cursor_words(position, square, std::nullopt, {});
    // TRANSLATORS: {piece} is a piece of the side not to move ("black pawn"), {square} its
    // square.
    return fill(tr("{piece} {square}, not yours to move"),
                {{"piece", subject_name(*piece)}, {"square", chess::square_name(square)}});
}

namespace {

// The mark of `move` in `before`, worked out on a copy.
CheckMark mark_of(const chess::Position& before, const chess::Move& move) {
    chess::Position after = before;
    after.push(move);
    if (after.is_checkmate()) return CheckMark::checkmate;
    return after.is_check() ? CheckMark::check : CheckMark::none;
}

}  // namespace

std::string move_words(const chess::Position& before, const chess::Move& move) {
    return move_words(before, move, mark_of(before, move));
}

std::string move_words(const chess::Position& before, const chess::Move& move, CheckMark mark) {
    const std::string text = plain_move_words(before, move);
    // TRANSLATORS: {move} is a move said in words: "black queen d8 to h4".
    if (mark == CheckMark::checkmate) return fill(tr("{move}, checkmate"), {{"move", text}});
    // TRANSLATORS: {move} is a move said in words that gives check: "white queen d1 to h5".
    if (mark == CheckMark::check) return fill(tr("{move}, check"), {{"move", text}});
    return text;
}

std::string swap_words(chess::Colour player_now, const chess::Position& before,
                       const chess::Move& move) {
    return swap_words(player_now, before, move, mark_of(before, move));
}

std::string swap_words(chess::Colour player_now, const chess::Position& before,
                       const chess::Move& move, CheckMark mark) {
    const std::string text = move_words(before, move, mark);
    if (player_now == chess::White) {
        // TRANSLATORS: the player moved a piece of the other side, and now plays that side;
        // {move} is the move in words: "white knight g1 to f3".
        return fill(tr("you moved {move}; you now play white"), {{"move", text}});
    }
    // TRANSLATORS: as above, for Black: "you moved black pawn e7 to e5; you now play black".
    return fill(tr("you moved {move}; you now play black"), {{"move", text}});
}

std::string last_moves_words(const chess::Position& position) {
    const std::vector<std::string> moves = last_two_moves(position, true);
    if (moves.empty()) return tr("no moves yet");
    // TRANSLATORS: {move} is a move in words: "white pawn e2 to e4".
    if (moves.size() == 1) return fill(tr("last move: {move}"), {{"move", moves[0]}});
    // TRANSLATORS: the last move of each side, the older first, in words.
    return fill(tr("last moves: {first}, {second}"), {{"first", moves[0]}, {"second", moves[1]}});
}

std::string takeback_words(const chess::Position& before) {
    const std::vector<std::string> moves = last_two_moves(before, false);
    if (moves.empty()) return tr("nothing taken back");
    // TRANSLATORS: {move} is a move in words: "white pawn e2 to e4".
    if (moves.size() == 1) return fill(tr("taken back: {move}"), {{"move", moves[0]}});
    // TRANSLATORS: the two moves taken back in words, in the order they were played.
    return fill(tr("taken back: {first}, {second}"), {{"first", moves[0]}, {"second", moves[1]}});
}

std::string takeback_refused_words(chess::Colour player, const chess::Position& position) {
    if (position.side_to_move() != player) {
        return position.side_to_move() == chess::White ? tr("takeback not allowed, white to move")
                                                       : tr("takeback not allowed, black to move");
    }
    return tr("takeback not allowed, no move pair to take back");
}

std::string takeback_game_over() { return tr("no takeback: the game is over"); }

std::string position_words(const chess::Position& position) {
    constexpr chess::PieceType ORDER[] = {chess::King,   chess::Queen,  chess::Rook,
                                          chess::Bishop, chess::Knight, chess::Pawn};
    std::array<std::string, 2> sides;
    for (const chess::Colour colour : {chess::White, chess::Black}) {
        std::vector<std::string> groups;
        for (const chess::PieceType type : ORDER) {
            if (std::string group = pieces_words(position, colour, type); !group.empty()) {
                groups.push_back(std::move(group));
            }
        }
        sides[colour] = fill(side_pattern(colour), {{"pieces", listed(groups, Joint::comma)}});
    }
    // TRANSLATORS: the whole position read out: each side's pieces ("white: king e1, ...") and
    // whose turn it is ("white to move").
    return fill(tr("{white}. {black}. {turn}"), {{"white", sides[chess::White]},
                                                 {"black", sides[chess::Black]},
                                                 {"turn", turn_words(position)}});
}

std::string rank_words(const chess::Position& position, chess::Square square) {
    std::array<chess::Square, 8> line{};
    for (int file = 0; file < 8; ++file)
        line[file] = chess::make_square(file, chess::rank_of(square));
    const LineWords read = line_words(position, line);
    const std::string rank = std::to_string(chess::rank_of(square) + 1);
    // TRANSLATORS: {rank} is a rank's number, 1 to 8.
    if (read.squares.empty()) return fill(tr("rank {rank}: empty"), {{"rank", rank}});
    // TRANSLATORS: {squares} lists squares of the rank and what stands there: "e4 white pawn".
    const char* pattern = read.rest_empty ? tr("rank {rank}: {squares}, the rest empty")
                                          : tr("rank {rank}: {squares}");
    return fill(pattern, {{"rank", rank}, {"squares", read.squares}});
}

std::string file_words(const chess::Position& position, chess::Square square) {
    std::array<chess::Square, 8> line{};
    for (int rank = 0; rank < 8; ++rank)
        line[rank] = chess::make_square(chess::file_of(square), rank);
    const LineWords read = line_words(position, line);
    const std::string file(1, static_cast<char>('a' + chess::file_of(square)));
    // TRANSLATORS: {file} is a file's letter, a to h.
    if (read.squares.empty()) return fill(tr("{file} file: empty"), {{"file", file}});
    // TRANSLATORS: {squares} lists squares of the file and what stands there: "e2 white pawn".
    const char* pattern = read.rest_empty ? tr("{file} file: {squares}, the rest empty")
                                          : tr("{file} file: {squares}");
    return fill(pattern, {{"file", file}, {"squares", read.squares}});
}

std::string turn_and_material_words(const chess::Position& position, LostCounts white_lost,
                                    LostCounts black_lost) {
    // TRANSLATORS: whose turn it is ("white to move"), then what each side has lost ("white
    // has lost a knight", "black has lost nothing").
    return fill(tr("{turn}. {white}; {black}"),
                {{"turn", turn_words(position)},
                 {"white", side_lost_words(chess::White, white_lost)},
                 {"black", side_lost_words(chess::Black, black_lost)}});
}

std::string attackers_words(const chess::Position& position, chess::Square square) {
    const std::string name = chess::square_name(square);
    const std::string white = side_attackers(position, chess::White, square);
    const std::string black = side_attackers(position, chess::Black, square);
    if (white.empty() && black.empty()) {
        // TRANSLATORS: {square} is a square that no piece attacks: "e4".
        return fill(tr("{square}: attacked by nobody"), {{"square", name}});
    }
    if (white.empty() || black.empty()) {
        // TRANSLATORS: {pieces} lists the pieces of one side that attack the square: "white
        // pawn d3 and white knight f3".
        return fill(tr("{square}: attacked by {pieces}"),
                    {{"square", name}, {"pieces", white.empty() ? black : white}});
    }
    // TRANSLATORS: the pieces of each side that attack the square, White's first: "e4:
    // attacked by white pawn d3; by black queen e7".
    return fill(tr("{square}: attacked by {white}; by {black}"),
                {{"square", name}, {"white", white}, {"black", black}});
}

std::string orientation_words(bool black_at_bottom) {
    return black_at_bottom ? tr("black at the bottom") : tr("white at the bottom");
}

std::string game_start_words(chess::Colour player) {
    return player == chess::White ? tr("new game, you play white") : tr("new game, you play black");
}

std::string thinking() { return tr("thinking"); }

std::string thinking_words(chess::Colour machine) {
    return machine == chess::White ? tr("thinking for white") : tr("thinking for black");
}

std::string saved_words(std::string_view path) {
    // TRANSLATORS: {path} is the saved game's file: "games/2024-05-01_14-03-07.pgn".
    return fill(tr("game saved as {path}"), {{"path", path}});
}

std::string saved_words(std::string_view folder, const std::tm& when) {
    const char* date_pattern = date_pattern_for(when.tm_mday);
    const std::string date = fill(date_pattern, {{"day", std::to_string(when.tm_mday)},
                                                 {"month", month_name(when.tm_mon)},
                                                 {"year", std::to_string(when.tm_year + 1900)}});
    // TRANSLATORS: a time of day on the 24-hour clock, each part two digits: "03:14".
    const char* time_pattern = tr("{hour}:{minute}");
    const std::string time = fill(
        time_pattern, {{"hour", two_digits(when.tm_hour)}, {"minute", two_digits(when.tm_min)}});
    const char* saved_pattern = saved_pattern_for(when.tm_hour);
    return fill(saved_pattern, {{"folder", folder}, {"date", date}, {"time", time}});
}

std::string not_saved_words(std::string_view folder, std::string_view reason) {
    // TRANSLATORS: {folder} is the whole folder the save tried, {reason} the system's reason
    // ("Not a directory"); "back to menu" is a button's label and Escape a key.
    return fill(tr("game not saved in {folder}: {reason}. back to menu tries again; Escape "
                   "quits and writes the game to standard error"),
                {{"folder", folder}, {"reason", reason}});
}

// TRANSLATORS: the label of the button that takes back the player's last move and the reply
// (a word that names taking moves back, not "cancel"); it fits a button 180 pixels wide at the
// game's font.
std::string takeback_button() { return tr("takeback"); }

std::string back_to_menu_button() { return tr("back to menu"); }

std::string play_button(chess::Colour colour) {
    return colour == chess::White ? tr("play game as white") : tr("play game as black");
}

// TRANSLATORS: the first words of the game: its name, where the player is, and the key that
// leads on (Down, the arrow key).
std::string menu_at_start() { return tr("brackwell, menu: Down to choose a colour"); }

std::string menu() { return tr("menu"); }

// TRANSLATORS: Enter pressed on the menu before a colour is chosen; Down and Enter are keys.
std::string menu_how_to() { return tr("Down to choose a colour, then Enter"); }

// TRANSLATORS: said when the move line opens (the key M): the player now types a move.
std::string move_line_opened() { return tr("move:"); }

// TRANSLATORS: the move line closed (Escape, or Backspace on an empty line) without a move.
std::string move_line_closed() { return tr("move line closed"); }

// TRANSLATORS: M pressed in an ended game: no move can be typed.
std::string move_line_game_over() { return tr("the game is over: no more moves"); }

// TRANSLATORS: M pressed on the menu, before a game; Down is the arrow key.
std::string move_line_on_menu() { return tr("no game to move in: Down to choose a colour"); }

namespace {

// The words of one character typed, other than a letter or a digit said as itself.
const char* typed_sign(char c) {
    switch (c) {
        case '-':
            // TRANSLATORS: the characters of a typed move said back (here and below): "-".
            return tr("dash");
        case '=':
            return tr("equals");
        case '+':
            return tr("plus");
        case '#':
            return tr("hash");
        case ' ':
            return tr("space");
        default:
            return nullptr;
    }
}

// The piece of `type` among the candidates of an entry: "the knight on b1".
std::string candidate_words(chess::PieceType type, chess::Square square) {
    const char* pattern = "";
    switch (type) {
        case chess::Pawn:
            // TRANSLATORS: one of the pieces a typed move could mean (here and for each type
            // below), in a question: "Nd2: the knight on b1 or the knight on f3?".
            pattern = trc("candidate", "the pawn on {square}");
            break;
        case chess::Knight:
            pattern = trc("candidate", "the knight on {square}");
            break;
        case chess::Bishop:
            pattern = trc("candidate", "the bishop on {square}");
            break;
        case chess::Rook:
            pattern = trc("candidate", "the rook on {square}");
            break;
        case chess::Queen:
            pattern = trc("candidate", "the queen on {square}");
            break;
        case chess::King:
            pattern = trc("candidate", "the king on {square}");
            break;
    }
    return fill(pattern, {{"square", chess::square_name(square)}});
}

// No piece of `type` reaches `square`: "no knight can reach f5".
std::string none_reaches(chess::PieceType type, const std::string& square) {
    const char* pattern = "";
    switch (type) {
        case chess::Pawn:
            // TRANSLATORS: a typed move that no piece of its type can make (here and for each
            // type below); {square} is its target: "no knight can reach f5".
            pattern = tr("no pawn can reach {square}");
            break;
        case chess::Knight:
            pattern = tr("no knight can reach {square}");
            break;
        case chess::Bishop:
            pattern = tr("no bishop can reach {square}");
            break;
        case chess::Rook:
            pattern = tr("no rook can reach {square}");
            break;
        case chess::Queen:
            pattern = tr("no queen can reach {square}");
            break;
        case chess::King:
            pattern = tr("the king cannot reach {square}");
            break;
    }
    return fill(pattern, {{"square", square}});
}

// The candidates of an entry as a question: "Nd2: the knight on b1 or the knight on f3?";
// by their squares alone (`squares_only`): "Nd2: b1 or f3?".
std::string which_piece_words(const chess::Position& position, std::string_view text,
                              std::span<const chess::Move> candidates, bool squares_only) {
    std::vector<std::string> items;
    for (const chess::Move& m : candidates) {
        items.push_back(
            squares_only ? chess::square_name(m.from_square)
                         : candidate_words(position.piece_at(m.from_square)->type, m.from_square));
    }
    // TRANSLATORS: a typed move ({entry}, as typed) that more than one piece could make, or
    // that only other pieces can make: {candidates} is a list of choices, "the knight on b1 or
    // the knight on f3".
    return fill(tr("{entry}: {candidates}?"),
                {{"entry", text}, {"candidates", listed(items, Joint::or_)}});
}

// Why castling is refused.
std::string castling_refused_words(const chess::Entry& entry) {
    using chess::EntryRefusal;
    switch (entry.refusal) {
        case EntryRefusal::castle_in_check:
            // TRANSLATORS: castling refused: the king is in check.
            return tr("no castling out of check");
        case EntryRefusal::castle_through:
            // TRANSLATORS: castling refused: a square the king crosses is attacked.
            return tr("the king would pass through check");
        default:
            // TRANSLATORS: castling refused: no right to it, or a piece between king and rook.
            return entry.kingside ? tr("cannot castle kingside") : tr("cannot castle queenside");
    }
}

}  // namespace

std::string typed_character_words(std::string_view character) {
    if (character.size() != 1) return std::string(character);
    const char c = character[0];
    if (const char* sign = typed_sign(c)) return sign;
    if (c >= 'A' && c <= 'Z') {
        // TRANSLATORS: an upper-case letter typed, said back ("capital N"), so that "B" (the
        // bishop) is not heard as "b" (the file).
        return fill(tr("capital {letter}"), {{"letter", character}});
    }
    return std::string(character);
}

std::string entry_refused_words(const chess::Position& position, std::string_view text,
                                const chess::Entry& entry) {
    using chess::EntryRefusal;
    const std::string to = entry.to ? chess::square_name(*entry.to) : "";
    const std::string from = entry.from ? chess::square_name(*entry.from) : "";
    const chess::Piece piece{entry.piece, position.side_to_move()};
    switch (entry.refusal) {
        case EntryRefusal::not_a_move:
            break;
        case EntryRefusal::no_piece_reaches:
            return none_reaches(entry.piece, to);
        case EntryRefusal::cannot_reach:
            // TRANSLATORS: a move typed as its squares that the piece cannot make; {piece} is a
            // coloured piece ("white knight"), {from} its square, {to} the target.
            return fill(tr("{piece} {from} cannot reach {to}"),
                        {{"piece", subject_name(piece)}, {"from", from}, {"to", to}});
        case EntryRefusal::no_own_piece:
            // TRANSLATORS: a move typed as its squares whose first square holds no piece of the
            // side to move; {square} is that square.
            return fill(position.side_to_move() == chess::White ? tr("no white piece on {square}")
                                                                : tr("no black piece on {square}"),
                        {{"square", from}});
        case EntryRefusal::nothing_to_take:
            // TRANSLATORS: a capture typed onto a square where nothing can be taken.
            return fill(tr("nothing to take on {square}"), {{"square", to}});
        case EntryRefusal::ambiguous:
        case EntryRefusal::other_piece:
            return which_piece_words(position, text, entry.candidates, false);
        case EntryRefusal::into_check:
            // TRANSLATORS: a typed king's move onto an attacked square; {square} is the target.
            return fill(tr("the king would be in check on {square}"), {{"square", to}});
        case EntryRefusal::in_check:
            // TRANSLATORS: a typed move that leaves the king of the side to move in check.
            return tr("the king is in check");
        case EntryRefusal::pinned:
            // TRANSLATORS: a typed move of a piece that shields its king; {piece} is a coloured
            // piece ("white knight"), {square} its square.
            return fill(tr("{piece} {square} is pinned"),
                        {{"piece", subject_name(piece)}, {"square", from}});
        case EntryRefusal::cannot_castle:
        case EntryRefusal::castle_in_check:
        case EntryRefusal::castle_through:
            return castling_refused_words(entry);
    }
    // TRANSLATORS: typed text ({entry}, as typed) that is no move at all.
    return fill(tr("{entry}: not a move"), {{"entry", text}});
}

std::string entry_refused_label(const chess::Position& position, std::string_view text,
                                const chess::Entry& entry) {
    using chess::EntryRefusal;
    if (entry.refusal == EntryRefusal::ambiguous || entry.refusal == EntryRefusal::other_piece)
        return which_piece_words(position, text, entry.candidates, true);
    // TRANSLATORS: typed text that is no move at all, as the move line shows it.
    if (entry.refusal == EntryRefusal::not_a_move) return tr("not a move");
    return entry_refused_words(position, text, entry);
}

std::string move_line_label(std::string_view text) {
    // TRANSLATORS: the move line on the screen, with the text typed so far ({entry}); the
    // same word as "move:" said when it opens.
    return fill(tr("move: {entry}"), {{"entry", text}});
}

std::string game_arrival_words(chess::Colour player, const chess::Position& position,
                               std::string_view result, std::optional<chess::Square> cursor,
                               std::string_view focus) {
    const std::string side = player == chess::White ? tr("you play white") : tr("you play black");
    const std::string turn = result.empty() ? turn_words(position) : std::string(result);
    std::string where(focus);
    if (where.empty() && cursor) {
        // TRANSLATORS: where the keys' cursor is: {square} is its square ("e2").
        where = fill(tr("cursor {square}"), {{"square", chess::square_name(*cursor)}});
    }
    if (where.empty()) {
        // TRANSLATORS: where the player is on coming back to the game's window: {player} is
        // the side they play ("you play white"), {turn} whose turn it is ("white to move") or
        // the result of an ended game ("white wins by checkmate").
        return fill(tr("brackwell, game: {player}, {turn}"), {{"player", side}, {"turn", turn}});
    }
    // TRANSLATORS: as "brackwell, game: {player}, {turn}", then {focus}: the keys' cursor
    // ("cursor e2") or the focused button ("takeback").
    return fill(tr("brackwell, game: {player}, {turn}, {focus}"),
                {{"player", side}, {"turn", turn}, {"focus", where}});
}

std::string menu_arrival_words(std::string_view focus) {
    if (focus.empty()) return menu_at_start();
    // TRANSLATORS: where the player is on coming back to the game's window on its menu:
    // {focus} is the focused button ("play game as white").
    return fill(tr("brackwell, menu: {focus}"), {{"focus", focus}});
}

}  // namespace brackwell::speech
