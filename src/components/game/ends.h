// Whether the game of a Position has ended, and its result in the player's words.
#pragma once

#include <string>

#include "chess/position.h"

namespace brackwell {

struct GameResult {
    bool over = false;
    // Lower case, in English, such as "black wins by checkmate"; empty while running.
    std::string text;
    friend bool operator==(const GameResult&, const GameResult&) = default;
};

GameResult get_game_result(const chess::Position& board);

}  // namespace brackwell
