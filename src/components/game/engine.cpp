#include "components/game/engine.h"

#include <algorithm>
#include <stdexcept>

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

// The summed weight of the pieces on the squares of `set`.
int weight_of_pieces(const Position& board, Bitboard set) {
    int weight = 0;
    for (Bitboard b = set; b;) weight += weight_of(board.piece_at(chess::pop_lsb(b))->type);
    return weight;
}

// One entry for each piece of `colour`, in the order of its squares, as `entry` makes it.
template <class T, class Entry>
std::vector<T> list_pieces(const Position& board, Colour colour, Entry entry) {
    std::vector<T> out;
    for (Bitboard b = board.pieces(colour); b;) out.push_back(entry(chess::pop_lsb(b)));
    return out;
}

// can_opponent_end_game on `imaginary_board` itself: each reply is played on it and taken
// back, so it is as it was when this returns.
ReplyEnding first_ending_reply(Position& imaginary_board) {
    for (const Move& reply : get_legal_moves(imaginary_board)) {
        imaginary_board.push(reply);
        ReplyEnding ending;
        if (imaginary_board.is_checkmate())
            ending = {.check = true, .checkmate = true};
        else if (imaginary_board.is_check())
            ending = {.check = true};
        else if (imaginary_board.is_stalemate())
            ending = {.stalemate = true};
        imaginary_board.pop();
        if (ending != ReplyEnding{}) return ending;
    }
    return {};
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

// Attackers in the order listed, stopping at the first one worth less than the piece; then
// the attackers' weights against the defenders'.
bool is_piece_adequately_defended(const Position& board, Square square, Colour colour) {
    std::optional<chess::Piece> piece = board.piece_at(square);
    if (!piece) return false;
    int attacker_score = 0;
    for (Bitboard b = board.attackers(~colour, square); b;) {
        PieceType attacker = board.piece_at(chess::pop_lsb(b))->type;
        attacker_score += weight_of(attacker);
        if (value_of(attacker) < value_of(piece->type)) return false;
    }
    int defender_score = weight_of_pieces(board, board.attackers(colour, square));
    return attacker_score <= defender_score;
}

// The summed value of the pieces of `colour` that are not adequately defended, walking the
// squares that get_pieces lists in the mode "square"; kings add nothing.
int value_of_pieces_hanging(const Position& board, Colour colour) {
    int value_hanging = 0;
    for (Bitboard b = board.pieces(colour); b;) {
        Square square = chess::pop_lsb(b);
        if (!is_piece_adequately_defended(board, square, colour))
            value_hanging += value_of(board.piece_at(square)->type);
    }
    return value_hanging;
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

// The first reply that mates, checks or stalemates, tried on one copy of the position.
ReplyEnding can_opponent_end_game(const Position& imaginary_board) {
    Position replies_tried_on = imaginary_board;
    return first_ending_reply(replies_tried_on);
}

namespace {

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
// A captured piece counts this many times its value against the value of the piece taking it.
constexpr int CAPTURED_VALUE_FACTOR = 4;
// The opponent's hanging pieces count their value divided by this; the mover's count in full.
constexpr int OPPONENT_HANGING_DIVISOR = 2;
// The move starts or ends on d4, e4, d5 or e5.
constexpr int CENTRE_SCORE = 2;

// What the scores of all the moves of one position share, worked out once for them: the
// placements that a move could repeat, and what a stalemate is worth to the mover.
struct SharedTerms {
    std::unordered_set<std::string> placements;
    int stalemate_score;

    SharedTerms(const Position& board, Colour colour)
        : placements(get_position_set(board)),
          stalemate_score(do_i_want_stalemate(board, colour) ? STALEMATE_SCORE : -STALEMATE_SCORE) {
    }
};

// The capture term of `move`, a capture in `board`: what taking wins, judged against the
// safety `d` of the capturing piece on its new square.
int capture_term(const Position& board, const Move& move, bool d) {
    PieceType captured =
        board.is_en_passant(move) ? chess::Pawn : board.piece_at(move.to_square)->type;
    int captured_value = CAPTURED_VALUE_FACTOR * value_of(captured);
    int capturing_value = value_of(board.piece_at(move.from_square)->type);
    if (captured_value > capturing_value || d) return captured_value - capturing_value;
    return capturing_value - captured_value;
}

// The score of `move` of `board` for `colour`, with `imaginary_board` the position after it.
// The replies are tried on `imaginary_board`, which is as it was when this returns.
int score_move(const Position& board, const Move& move, Colour colour, Position& imaginary_board,
               const SharedTerms& shared) {
    int score = 0;
    if (shared.placements.contains(imaginary_board.board_fen())) score -= REPEAT_PENALTY;

    ReplyEnding ending = first_ending_reply(imaginary_board);
    if (ending.checkmate)
        score -= REPLY_MATES_PENALTY;
    else if (ending.check)
        score -= REPLY_CHECKS_PENALTY;
    else if (ending.stalemate)
        score += shared.stalemate_score;

    bool d = is_piece_adequately_defended(imaginary_board, move.to_square, colour);
    if (imaginary_board.is_check()) score += d ? CHECK_SCORE : -CHECK_SCORE;
    if (imaginary_board.is_checkmate()) score += MATE_SCORE;
    if (imaginary_board.is_stalemate()) score += shared.stalemate_score;
    if (move.promotion) {
        int promoted = value_of(*move.promotion);
        score += d ? promoted : -(promoted + value_of(chess::Pawn));
    }
    if (board.is_capture(move)) score += capture_term(board, move, d);
    score += d ? SAFE_LANDING_SCORE : -value_of(imaginary_board.piece_at(move.to_square)->type);
    if (board.piece_at(move.from_square)->type == chess::King)
        score += board.is_castling(move) ? CASTLING_SCORE : -KING_STEP_PENALTY;
    score -= value_of_pieces_hanging(imaginary_board, colour);
    score += value_of_opponent_pieces_hanging(imaginary_board, colour) / OPPONENT_HANGING_DIVISOR;
    if (moves_into_centre(move)) score += CENTRE_SCORE;
    return score;
}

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

// The score of one move, with nothing shared with the scores of other moves.
int get_move_goodness(const Position& board, const Move& move, Colour colour) {
    Position imaginary_board = board;
    imaginary_board.push(move);
    return score_move(board, move, colour, imaginary_board, SharedTerms(board, colour));
}

// Every legal move with its score, sorted highest first, ties in the order of the legal moves.
// The moves are played in turn on one copy of `board` and taken back.
std::vector<ScoredMove> rank_moves(const Position& board) {
    std::vector<ScoredMove> ranked;
    MoveList moves = get_legal_moves(board);
    if (moves.empty()) return ranked;
    Colour colour = board.side_to_move();
    SharedTerms shared(board, colour);
    Position imaginary_board = board;
    ranked.reserve(moves.size());
    for (const Move& m : moves) {
        imaginary_board.push(m);
        ranked.emplace_back(m, score_move(board, m, colour, imaginary_board, shared));
        imaginary_board.pop();
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const ScoredMove& a, const ScoredMove& b) { return a.second > b.second; });
    return ranked;
}

// The book on the first full move of a game from the standard start, else one of the
// best-scored moves, drawn uniformly; either way one number is drawn.
std::optional<EngineChoice> do_move(const Position& board, Random& random) {
    if (!board.has_legal_move()) return std::nullopt;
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
