// A long run of whole games through the real frame loop: the player's presses are chosen from
// the legal moves by a seeded random source, the opponent answers some of the time, and every
// ended game is archived through "back to menu" and read back.
#include <map>

#include "game_fixture.h"
#include "main/archive/archive.h"

namespace brackwell::test {
namespace {

constexpr int GAMES = 200;
// The player waits for the opponent's move after one move in WAIT_ODDS (the pause of 60 to 300
// frames is what a game costs); otherwise it moves the opponent's pieces at once.
constexpr int WAIT_ODDS = 120;
// No game lasts this long: the seventy-five-move rule ends a game long before.
constexpr int MAX_PLIES = 3000;

// The moves that presses can make: a press on a promotion square makes a queen.
std::vector<chess::Move> pressable_moves(const chess::Position& pos) {
    std::vector<chess::Move> moves;
    for (const chess::Move& m : pos.legal_moves()) {
        if (!m.promotion || *m.promotion == chess::Queen) moves.push_back(m);
    }
    return moves;
}

// The player's choice: a mate when there is one, a capture three times in four when there is
// one, else any move. Captures and mates end the games sooner than moves chosen evenly.
chess::Move choose_move(const chess::Position& pos, Random& random) {
    const std::vector<chess::Move> moves = pressable_moves(pos);
    std::vector<chess::Move> captures;
    for (const chess::Move& m : moves) {
        chess::Position after = pos;
        after.push(m);
        if (after.is_checkmate()) return m;
        if (pos.is_capture(m)) captures.push_back(m);
    }
    const auto& pool = !captures.empty() && uniform_int(random, 0, 3) != 0 ? captures : moves;
    return pool[static_cast<std::size_t>(uniform_int(random, 0, int(pool.size()) - 1))];
}

// A local time one second later for every save, so that each game gets its own file name.
std::tm save_time(int n) {
    const std::time_t t = 1715900000 + n;
    std::tm out{};
    gmtime_r(&t, &out);
    return out;
}

struct Tally {
    int plies = 0;
    int opponent_moves = 0;
    std::map<std::string, int> results;
};

class SoakTest : public GameTest {
  protected:
    // Plays the game on the screen by presses until the loop has seen it end.
    void play_to_the_end(Random& player, Tally& tally) {
        while (!app.game_over) {
            ASSERT_LT(BOARD.move_history().size(), std::size_t(MAX_PLIES));
            if (BOARD.is_game_over()) {
                run_pass();  // the loop sees the end from the next frame
                continue;
            }
            // The opponent's move must not fall between the two presses of a move.
            const bool due_soon = app.gen_next_move_flag && app.gen_next_move_timer - app.frame < 2;
            if (app.gen_next_move_flag && (due_soon || uniform_int(player, 1, WAIT_ODDS) == 1)) {
                await_opponent();
                ++tally.opponent_moves;
            } else {
                const chess::Move m = choose_move(BOARD, player);
                click(m.from_square);
                click(m.to_square);
                ASSERT_EQ(BOARD.move_history().back(), m) << chess::to_san(BOARD, m);
            }
            if (HasFatalFailure()) return;
        }
    }

    // Checks the ended game on the screen, leaves it for the menu and reads its file back.
    void archive_and_replay(int game, Tally& tally) {
        const GameResult result = get_game_result(BOARD);
        ASSERT_TRUE(result.over);
        EXPECT_EQ(shell().result_text, "game over: " + result.text);
        EXPECT_TRUE(box_shown(*shell().result_surface, RESULT_BOX_AT.x, RESULT_BOX_AT.y));
        ASSERT_EQ(sounds.played.size(), BOARD.move_history().size()) << "one sound a move";
        ++tally.results[result.text];
        tally.plies += int(BOARD.move_history().size());

        const chess::Position final_position = BOARD;
        back_to_menu();
        const auto file =
            std::filesystem::path(ARCHIVE_DIRECTORY) / (archive_stamp(save_time(game)) + ".pgn");
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        ASSERT_EQ(entries(ARCHIVE_DIRECTORY).size(), std::size_t(game + 1));
        const ReplayedGame replayed = replay_pgn(read_file(file));
        EXPECT_EQ(replayed.position.move_history(), final_position.move_history()) << file;
        EXPECT_EQ(replayed.position.fen(), final_position.fen()) << file;
        EXPECT_EQ(replayed.result, chess::result_token(final_position)) << file;
    }
};

TEST_F(SoakTest, ManyWholeGamesEndAndReplayFromTheirFiles) {
    TemporaryWorkingDirectory dir;
    int saves = 0;
    seams.local_time = [&saves] { return save_time(saves++); };
    Random player{20240517};
    Tally tally;
    const auto first_frame = app.frame;
    {
        CapturedOutput out(std::cout), err(std::cerr);
        for (int game = 0; game < GAMES && !HasFailure(); ++game) {
            start_game(uniform_int(player, 0, 1) ? chess::White : chess::Black);
            sounds.played.clear();
            play_to_the_end(player, tally);
            if (HasFatalFailure()) break;
            archive_and_replay(game, tally);
            ASSERT_EQ(BOARD.fen(), chess::Position().fen()) << "the board is reset";
        }
        EXPECT_EQ(out.str(), "") << "nothing on the console";
        EXPECT_EQ(err.str(), "") << "no error";
    }
    std::cout << GAMES << " games, " << tally.plies << " plies, " << tally.opponent_moves
              << " opponent moves, " << app.frame - first_frame << " game frames\n";
    for (const auto& [text, n] : tally.results) std::cout << "  " << n << " " << text << '\n';
}

}  // namespace
}  // namespace brackwell::test
