#include "speech/words.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace brackwell::speech {

namespace {

std::string_view colour_name(chess::Colour colour) {
    return colour == chess::White ? "white" : "black";
}

// "f3", "f3 or h3", "a3, b3, c3 or d3".
std::string listed(const std::vector<std::string>& items, std::string_view last_joint) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? last_joint : ", ";
        text += items[i];
    }
    return text;
}

// How many king steps apart two squares are.
int distance(chess::Square a, chess::Square b) {
    return std::max(std::abs(chess::file_of(a) - chess::file_of(b)),
                    std::abs(chess::rank_of(a) - chess::rank_of(b)));
}

// The target squares of `moves`, each once (a promotion is four moves to one square), the
// nearest to the piece first, as a player counts them off ("e6 or e5").
std::vector<std::string> target_names(std::span<const chess::Move> moves) {
    std::vector<chess::Square> targets;
    for (const chess::Move& m : moves) targets.push_back(m.to_square);
    if (targets.empty()) return {};
    const chess::Square from = moves.front().from_square;
    std::sort(targets.begin(), targets.end(), [from](chess::Square a, chess::Square b) {
        return std::pair(distance(from, a), a) < std::pair(distance(from, b), b);
    });
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    std::vector<std::string> names;
    for (const chess::Square s : targets) names.push_back(chess::square_name(s));
    return names;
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
    std::vector<std::string> squares;
    for (const chess::Square s : found) squares.push_back(chess::square_name(s));
    std::string name(chess::piece_type_name(type));
    if (squares.size() > 1) name += 's';
    return name + ' ' + listed(squares, " and ");
}

// The short words of a move without check: "white knight g1 to f3".
std::string plain_move_words(const chess::Position& before, const chess::Move& move) {
    const auto piece = before.piece_at(move.from_square);
    if (!piece) return chess::to_uci(move);
    const std::string side(colour_name(piece->colour));
    if (before.is_castling(move)) {
        return side + (chess::file_of(move.to_square) > chess::file_of(move.from_square)
                           ? " castles kingside"
                           : " castles queenside");
    }
    std::string text = piece_words(*piece) + ' ' + chess::square_name(move.from_square);
    const std::string to = chess::square_name(move.to_square);
    if (before.is_en_passant(move)) {
        text += " takes pawn " + to + " en passant";
    } else if (const auto taken = before.piece_at(move.to_square)) {
        text += " takes " + std::string(chess::piece_type_name(taken->type)) + ' ' + to;
    } else {
        text += " to " + to;
    }
    if (move.promotion) {
        text += ", promotes to " + std::string(chess::piece_type_name(*move.promotion));
    }
    return text;
}

}  // namespace

std::string piece_words(chess::Piece piece) {
    return std::string(colour_name(piece.colour)) + ' ' +
           std::string(chess::piece_type_name(piece.type));
}

std::string cursor_words(const chess::Position& position, chess::Square square,
                         std::optional<chess::Square> selected,
                         std::span<const chess::Move> moves) {
    std::string text = chess::square_name(square) + ", ";
    const auto piece = position.piece_at(square);
    text += piece ? piece_words(*piece) : "empty";
    if (!selected) return text;
    if (*selected == square) return text + ", selected";
    for (const chess::Move& m : moves) {
        if (m.from_square == *selected && m.to_square == square) return text + ", a move";
    }
    return text;
}

std::string selection_words(const chess::Position& position, chess::Square square,
                            std::span<const chess::Move> moves) {
    const auto piece = position.piece_at(square);
    std::string text = (piece ? piece_words(*piece) : "empty") + ' ' + chess::square_name(square);
    const std::vector<std::string> targets = target_names(moves);
    if (targets.empty()) return text + ", no moves";
    return text + ", to " + listed(targets, " or ");
}

std::string move_words(const chess::Position& before, const chess::Move& move) {
    std::string text = plain_move_words(before, move);
    chess::Position after = before;
    after.push(move);
    if (after.is_checkmate()) return text + ", checkmate";
    if (after.is_check()) return text + ", check";
    return text;
}

std::string takeback_words(const chess::Position& before) {
    chess::Position position = before;
    std::vector<chess::Move> undone;
    for (int i = 0; i < 2 && !position.move_history().empty(); ++i)
        undone.push_back(position.pop());
    std::string text = "taken back: ";
    for (auto m = undone.rbegin(); m != undone.rend(); ++m) {
        if (m != undone.rbegin()) text += ", ";
        text += plain_move_words(position, *m);
        position.push(*m);
    }
    return text;
}

std::string takeback_refused_words(chess::Colour player, const chess::Position& position) {
    if (position.side_to_move() != player) {
        return "takeback not allowed, " + std::string(colour_name(position.side_to_move())) +
               " to move";
    }
    return "takeback not allowed, no move pair to take back";
}

std::string position_words(const chess::Position& position) {
    constexpr chess::PieceType ORDER[] = {chess::King,   chess::Queen,  chess::Rook,
                                          chess::Bishop, chess::Knight, chess::Pawn};
    std::string text;
    for (const chess::Colour colour : {chess::White, chess::Black}) {
        std::vector<std::string> groups;
        for (const chess::PieceType type : ORDER) {
            if (std::string group = pieces_words(position, colour, type); !group.empty()) {
                groups.push_back(std::move(group));
            }
        }
        text += std::string(colour_name(colour)) + ": " + listed(groups, ", ") + ". ";
    }
    text += std::string(colour_name(position.side_to_move())) + " to move";
    if (position.is_check()) text += ", in check";
    return text;
}

std::string orientation_words(bool black_at_bottom) {
    return black_at_bottom ? "black at the bottom" : "white at the bottom";
}

std::string game_start_words(chess::Colour player) {
    return "new game, you play " + std::string(colour_name(player));
}

std::string saved_words(std::string_view path) { return "game saved as " + std::string(path); }

}  // namespace brackwell::speech
