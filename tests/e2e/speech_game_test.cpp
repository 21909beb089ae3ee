// Whole games by ear: from the menu to the end by the keys alone, with every word the game says
// checked in order. One game goes through a real speech-dispatcher of the test's own (the
// messages as its protocol log received them); one through the recording speaker.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "e2e/game_fixture.h"
#include "main/voice/announce.h"
#include "main/voice/channel_speaker.h"
#include "speech/words.h"
#include "support/program.h"
#include "support/speech_server.h"
#include "support/ssip_server.h"

namespace brackwell::test {
namespace {

using speech::Priority;

class SpeechGameTest : public GameTest {
  protected:
    void TearDown() override {
        seams.speech = nullptr;
        GameTest::TearDown();
    }
    // A key pressed and released in one pass; then what it said is handed over.
    void key(SDL_Keycode k) {
        push_key(k);
        run_pass();
        if (settle) settle();
    }
    // The cursor taken to `target` by the shortest way of arrow keys (as the screen shows the
    // board), then Space.
    void press_square(chess::Square target) {
        ASSERT_TRUE(app.cursor);
        const SDL_Rect to = square_rect(target, app.FLIP_BOARD);
        for (int i = 0; i < 16 && app.cursor != target; ++i) {
            const SDL_Rect at = square_rect(*app.cursor, app.FLIP_BOARD);
            if (at.x != to.x) {
                key(at.x < to.x ? SDLK_RIGHT : SDLK_LEFT);
            } else {
                key(at.y < to.y ? SDLK_DOWN : SDLK_UP);
            }
        }
        ASSERT_EQ(app.cursor, target);
        key(SDLK_SPACE);
    }
    void play_by_keys(const std::string& san) {
        const chess::Move move = chess::parse_san(BOARD, san);
        press_square(move.from_square);
        press_square(move.to_square);
        ASSERT_EQ(BOARD.move_history().back(), move) << san;
    }
    // `text` typed as a keyboard types it: each character's key, then its text while text input
    // is on; each character handed over before the next, as a player's keys come.
    void type(std::string_view text) {
        for (const char c : text) {
            const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
            push_key(SDL_Keycode(std::tolower(static_cast<unsigned char>(c))),
                     upper ? KMOD_LSHIFT : KMOD_NONE);
            if (SDL_IsTextInputActive()) {
                SDL_Event e{};
                e.type = SDL_TEXTINPUT;
                e.text.text[0] = c;
                push(e);
            }
            run_pass();
            if (settle) settle();
        }
    }
    // M, the move typed, Enter.
    void play_by_typing(const std::string& text) {
        key(SDLK_m);
        type(text);
        key(SDLK_RETURN);
    }
    // The game speaks through `speaker`'s line to the server; settle() then waits until all it
    // said is handed over.
    void speak_through(ChannelSpeaker& speaker) {
        seams.speech = &speaker;
        settle = [&speaker] {
            for (int i = 0; i < 2000 && !speaker.channel.settled(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        };
    }
    std::function<void()> settle;
};

// The fool's mate from the keys, with a takeback on the way. The player, who plays White, also
// makes Black's moves while the opponent thinks, as a press on a piece of the side to move may,
// and hears the sides swap each time.
TEST_F(SpeechGameTest, AGameToMateByKeysIsHeardInOrderThroughTheSpeechServer) {
    SpeechServer server;
    if (!server.failure().empty()) GTEST_SKIP() << server.failure();
    TemporaryWorkingDirectory dir;
    {
        ChannelSpeaker speaker;
        speak_through(speaker);
        mouse.point = {5, 595};
        run_pass();
        key(SDLK_RETURN);  // nothing focused yet: how to choose
        key(SDLK_DOWN);    // "play game as white"
        key(SDLK_RETURN);  // the game
        key(SDLK_UP);      // the cursor on e2
        key(SDLK_SPACE);   // selects the pawn
        key(SDLK_UP);
        key(SDLK_UP);
        key(SDLK_SPACE);  // e4
        await_opponent();
        settle();
        ASSERT_EQ(BOARD.move_history().size(), 2u);
        const chess::Move reply = BOARD.move_history().back();
        const chess::Position before_reply = test::play({"e4"});
        key(SDLK_TAB);    // "takeback"
        key(SDLK_SPACE);  // takes both back
        key(SDLK_SPACE);  // refused: nothing left to take back
        key(SDLK_TAB);    // "back to menu"
        key(SDLK_TAB);    // the board again, its cursor on e4
        key(SDLK_b);      // the board turned, and back
        key(SDLK_b);
        play_by_keys("f3");
        play_by_keys("e5");
        play_by_keys("g4");
        play_by_keys("Qh4");
        run_pass();  // the result
        settle();
        key(SDLK_r);       // the result again
        key(SDLK_TAB);     // "takeback"
        key(SDLK_SPACE);   // the game is over
        key(SDLK_TAB);     // "back to menu"
        key(SDLK_RETURN);  // saved
        run_pass();
        settle();
        seams.speech = nullptr;

        const std::string reply_words = speech::move_words(before_reply, reply);
        const std::vector<Heard> expected = {
            {"MESSAGE", "Down to choose a colour, then Enter"},
            {"TEXT", "play game as white"},
            {"MESSAGE", "new game, you play white"},
            {"TEXT", "e2, white pawn"},
            {"TEXT", "white pawn e2, to e3 or e4"},
            {"TEXT", "e3, empty, a move"},
            {"TEXT", "e4, empty, a move"},
            {"MESSAGE", "white pawn e2 to e4"},
            {"TEXT", "thinking for black"},
            {"MESSAGE", reply_words},
            {"TEXT", "takeback"},
            {"MESSAGE", "taken back: white pawn e2 to e4, " + reply_words},
            {"MESSAGE", "takeback not allowed, no move pair to take back"},
            {"TEXT", "back to menu"},
            {"TEXT", "e4, empty"},
            {"MESSAGE", "black at the bottom"},
            {"MESSAGE", "white at the bottom"},
            // f3: from e4 to f2, select, up to f3
            {"TEXT", "f4, empty"},
            {"TEXT", "f3, empty"},
            {"TEXT", "f2, white pawn"},
            {"TEXT", "white pawn f2, to f3 or f4"},
            {"TEXT", "f3, empty, a move"},
            {"MESSAGE", "white pawn f2 to f3"},
            {"TEXT", "thinking for black"},
            // e5 for Black: from f3 to e7, down to e5
            {"TEXT", "e3, empty"},
            {"TEXT", "e4, empty"},
            {"TEXT", "e5, empty"},
            {"TEXT", "e6, empty"},
            {"TEXT", "e7, black pawn"},
            {"TEXT", "black pawn e7, to e6 or e5"},
            {"TEXT", "e6, empty, a move"},
            {"TEXT", "e5, empty, a move"},
            // Black's move in the opponent's pause: the sides swap.
            {"MESSAGE", "you moved black pawn e7 to e5; you now play black"},
            {"TEXT", "thinking for white"},
            // g4: from e5 to g2, up to g4
            {"TEXT", "f5, empty"},
            {"TEXT", "g5, empty"},
            {"TEXT", "g4, empty"},
            {"TEXT", "g3, empty"},
            {"TEXT", "g2, white pawn"},
            {"TEXT", "white pawn g2, to g3 or g4"},
            {"TEXT", "g3, empty, a move"},
            {"TEXT", "g4, empty, a move"},
            {"MESSAGE", "you moved white pawn g2 to g4; you now play white"},
            {"TEXT", "thinking for black"},
            // Qh4: from g4 to d8, then to h4
            {"TEXT", "f4, empty"},
            {"TEXT", "e4, empty"},
            {"TEXT", "d4, empty"},
            {"TEXT", "d5, empty"},
            {"TEXT", "d6, empty"},
            {"TEXT", "d7, black pawn"},
            {"TEXT", "d8, black queen"},
            {"TEXT", "black queen d8, to e7, f6, g5 or h4"},
            {"TEXT", "e8, black king"},
            {"TEXT", "f8, black bishop"},
            {"TEXT", "g8, black knight"},
            {"TEXT", "h8, black rook"},
            {"TEXT", "h7, black pawn"},
            {"TEXT", "h6, empty"},
            {"TEXT", "h5, empty"},
            {"TEXT", "h4, empty, a move"},
            {"MESSAGE", "you moved black queen d8 to h4, checkmate; you now play black"},
            {"MESSAGE", "black wins by checkmate"},
            {"MESSAGE", "black wins by checkmate"},
            {"TEXT", "takeback"},
            {"MESSAGE", "no takeback: the game is over"},
            {"TEXT", "back to menu"},
            {"MESSAGE", "saved in games, 17 May 2024 at 21:05"},
            {"MESSAGE", "menu"},
        };
        EXPECT_EQ(server.await(expected.size()), expected);
    }
}

// The fool's mate typed into the move line, with a refusal mended and a line closed on the way:
// every character said back, the moves and the swaps of sides heard as for presses.
TEST_F(SpeechGameTest, AGameTypedToMateIsHeardInOrderThroughTheSpeechServer) {
    SpeechServer server;
    if (!server.failure().empty()) GTEST_SKIP() << server.failure();
    TemporaryWorkingDirectory dir;
    ChannelSpeaker speaker;
    speak_through(speaker);
    mouse.point = {5, 595};
    run_pass();
    key(SDLK_m);  // no game yet
    key(SDLK_DOWN);
    key(SDLK_RETURN);  // the game, as White
    key(SDLK_m);
    type("Bf4");
    key(SDLK_RETURN);  // refused: the line stays
    key(SDLK_BACKSPACE);
    key(SDLK_BACKSPACE);
    key(SDLK_BACKSPACE);
    key(SDLK_BACKSPACE);  // on the empty line: closed
    play_by_typing("f3");
    play_by_typing("e5");  // Black's move in the opponent's pause
    play_by_typing("g4");
    play_by_typing("Qh4#");
    run_pass();  // the result
    settle();
    key(SDLK_m);
    seams.speech = nullptr;

    const std::vector<Heard> expected = {
        {"MESSAGE", "no game to move in: Down to choose a colour"},
        {"TEXT", "play game as white"},
        {"MESSAGE", "new game, you play white"},
        {"MESSAGE", "move:"},
        {"MESSAGE", "capital B"},
        {"MESSAGE", "f"},
        {"MESSAGE", "4"},
        {"MESSAGE", "no bishop can reach f4"},
        {"MESSAGE", "4"},  // each character Backspace deletes
        {"MESSAGE", "f"},
        {"MESSAGE", "capital B"},
        {"MESSAGE", "move line closed"},
        {"MESSAGE", "move:"},
        {"MESSAGE", "f"},
        {"MESSAGE", "3"},
        {"MESSAGE", "white pawn f2 to f3"},
        {"TEXT", "thinking for black"},
        {"MESSAGE", "move:"},
        {"MESSAGE", "e"},
        {"MESSAGE", "5"},
        {"MESSAGE", "you moved black pawn e7 to e5; you now play black"},
        {"TEXT", "thinking for white"},
        {"MESSAGE", "move:"},
        {"MESSAGE", "g"},
        {"MESSAGE", "4"},
        {"MESSAGE", "you moved white pawn g2 to g4; you now play white"},
        {"TEXT", "thinking for black"},
        {"MESSAGE", "move:"},
        {"MESSAGE", "capital Q"},
        {"MESSAGE", "h"},
        {"MESSAGE", "4"},
        {"MESSAGE", "hash"},
        {"MESSAGE", "you moved black queen d8 to h4, checkmate; you now play black"},
        {"MESSAGE", "black wins by checkmate"},
        {"MESSAGE", "the game is over: no more moves"},
    };
    EXPECT_EQ(server.await(expected.size()), expected);
}

// The short questions, a piece that is not the side to move's, a target that takes, and Ctrl
// after three readings of the position, through a real speech-dispatcher: the readings are
// silenced (the server's log shows CANCEL), and the next message heard is the next move.
TEST_F(SpeechGameTest, ShortQuestionsCapturesAndSilenceAreHeardThroughTheSpeechServer) {
    SpeechServer server;
    if (!server.failure().empty()) GTEST_SKIP() << server.failure();
    TemporaryWorkingDirectory dir;
    ChannelSpeaker speaker;
    speak_through(speaker);
    mouse.point = {5, 595};
    run_pass();
    key(SDLK_DOWN);
    key(SDLK_RETURN);  // the game, as White
    play_san({"e4", "d5"});
    key(SDLK_UP);  // e2
    for (int i = 0; i < 5; ++i) key(SDLK_UP);
    key(SDLK_SPACE);  // e7: Black's
    for (int i = 0; i < 3; ++i) key(SDLK_DOWN);
    key(SDLK_SPACE);  // e4: the pawn, which can take on d5
    key(SDLK_h);
    key(SDLK_v);
    key(SDLK_UP);
    key(SDLK_LEFT);  // d5, a target that takes
    key(SDLK_a);
    key(SDLK_l);
    key(SDLK_t);
    key(SDLK_SPACE);  // exd5
    await_opponent();
    settle();
    const std::size_t before_readings = server.heard().size();
    key(SDLK_p);
    key(SDLK_p);
    key(SDLK_p);
    key(SDLK_LCTRL);
    const chess::Position before_move = BOARD;
    const chess::Move next = *BOARD.legal_moves().begin();
    play_by_keys(chess::to_san(BOARD, next));
    settle();
    seams.speech = nullptr;

    const std::vector<Heard> expected = {
        {"TEXT", "play game as white"},
        {"MESSAGE", "new game, you play white"},
        {"TEXT", "e2, empty"},
        {"TEXT", "e3, empty"},
        {"TEXT", "e4, white pawn"},
        {"TEXT", "e5, empty"},
        {"TEXT", "e6, empty"},
        {"TEXT", "e7, black pawn"},
        {"TEXT", "black pawn e7, not yours to move"},
        {"TEXT", "e6, empty"},
        {"TEXT", "e5, empty"},
        {"TEXT", "e4, white pawn"},
        {"TEXT", "white pawn e4, to d5 takes pawn or e5"},
        {"MESSAGE", "rank 4: e4 white pawn, the rest empty"},
        {"MESSAGE",
         "e file: e1 white king, e4 white pawn, e7 black pawn, e8 black king, the rest "
         "empty"},
        {"TEXT", "e5, empty, a move"},
        {"TEXT", "d5, black pawn, takes"},
        {"MESSAGE", "d5: attacked by white pawn e4; by black queen d8"},
        {"MESSAGE", "last moves: white pawn e2 to e4, black pawn d7 to d5"},
        {"MESSAGE", "white to move. white has lost nothing; black has lost nothing"},
        {"MESSAGE", "white pawn e4 takes pawn d5"},
        {"TEXT", "thinking for black"},
    };
    const std::vector<Heard> heard = server.heard();
    ASSERT_GE(heard.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<Heard>(heard.begin(), heard.begin() + expected.size()), expected);
    EXPECT_TRUE(server.received("CANCEL SELF"));
    // After the readings and Ctrl: the cursor's way to the move, then the move and the pause,
    // and no reading between.
    std::vector<Heard> after(heard.begin() + before_readings, heard.end());
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after.end()[-2], (Heard{"MESSAGE", speech::move_words(before_move, next)}));
    EXPECT_EQ(after.back(), (Heard{"TEXT", "thinking for black"}));
    const std::string reading = speech::position_words(before_move);
    const auto first_text =
        std::find_if(after.begin(), after.end(), [](const Heard& h) { return h.first == "TEXT"; });
    EXPECT_EQ(std::count(first_text, after.end(), Heard{"MESSAGE", reading}), 0);
}

// A working directory whose name is not UTF-8, where the game cannot be saved: the failed
// save's words reach a real speech-dispatcher, the stray byte as U+FFFD, and so do the next.
TEST_F(SpeechGameTest, AFailedSaveFromAPathThatIsNotUtf8IsHeardAndSoIsTheNext) {
    SpeechServer server;
    if (!server.failure().empty()) GTEST_SKIP() << server.failure();
    TemporaryWorkingDirectory outer;
    const std::filesystem::path odd = outer.path() / "caf\xE9";
    std::filesystem::create_directory(odd);
    std::filesystem::current_path(odd);
    std::ofstream("games") << "a plain file\n";
    {
        ChannelSpeaker speaker;
        speak_through(speaker);
        mouse.point = {5, 595};
        run_pass();
        key(SDLK_DOWN);
        key(SDLK_RETURN);  // the game, as White
        play_san({"f3", "e5", "g4", "Qh4"});
        run_pass();  // the result
        key(SDLK_TAB);
        key(SDLK_TAB);     // "back to menu"
        key(SDLK_RETURN);  // not saved
        key(SDLK_b);       // the board turned
        settle();
        seams.speech = nullptr;
        ASSERT_NE(app.save_failure, "");
        EXPECT_EQ(speaker.channel.take_failure(), std::nullopt);
    }
    const std::string games = (outer.path() / "caf\uFFFD" / "games").string();
    const std::vector<Heard> heard = server.await(7);
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(std::vector<Heard>(heard.end() - 2, heard.end()),
              (std::vector<Heard>{{"MESSAGE", "game not saved in " + games +
                                                  ": Not a directory. back to menu tries "
                                                  "again; Escape quits and writes the game "
                                                  "to standard error"},
                                  {"MESSAGE", "black at the bottom"}}));
}

// As Black, through the recording speaker: the opening reply announced after "thinking", the
// refused takeback says why, a selection cleared, P reads the position and R repeats the
// last news.
TEST_F(SpeechGameTest, AsBlackTheOpponentsMoveThePositionAndTheRefusalsAreSaid) {
    RecordingSpeaker speaker;
    seams.speech = &speaker;
    mouse.point = {5, 595};
    run_pass();
    key(SDLK_UP);  // "play game as black"
    key(SDLK_SPACE);
    await_opponent();
    const chess::Move opening = BOARD.move_history().front();
    key(SDLK_TAB);    // "takeback"
    key(SDLK_SPACE);  // refused
    key(SDLK_TAB);
    key(SDLK_TAB);    // the board: e7
    key(SDLK_SPACE);  // the pawn
    key(SDLK_LEFT);   // d7 as Black sees it is to the right; left is f7
    key(SDLK_SPACE);  // not a move: the selection is cleared
    key(SDLK_p);
    key(SDLK_r);  // the last news again, not the position

    chess::Position after_opening;
    after_opening.push(opening);
    const std::vector<std::pair<Priority, std::string>> expected = {
        {Priority::text, "play game as black"},
        {Priority::message, "new game, you play black"},
        {Priority::text, "thinking for white"},
        {Priority::message, speech::move_words(chess::Position(), opening)},
        {Priority::text, "takeback"},
        {Priority::answer, "takeback not allowed, no move pair to take back"},
        {Priority::text, "back to menu"},
        {Priority::text, "e7, black pawn"},
        {Priority::text, "black pawn e7, to e6 or e5"},
        {Priority::text, "f7, black pawn"},
        {Priority::text, "nothing selected"},
        {Priority::reading, speech::position_words(after_opening)},
        {Priority::answer, "takeback not allowed, no move pair to take back"},
    };
    EXPECT_EQ(speaker.said, expected);
}

// The question keys answer as readings, about the cursor once there is one; Ctrl silences
// the speech and says nothing itself; on the menu the questions say nothing.
TEST_F(SpeechGameTest, QuestionKeysAnswerAsReadingsAndCtrlSilences) {
    RecordingSpeaker speaker;
    seams.speech = &speaker;
    mouse.point = {5, 595};
    run_pass();
    key(SDLK_h);  // on the menu: nothing
    key(SDLK_DOWN);
    key(SDLK_RETURN);
    key(SDLK_h);  // no cursor yet
    key(SDLK_RCTRL);
    key(SDLK_UP);  // e2
    key(SDLK_a);
    key(SDLK_LCTRL);
    EXPECT_EQ(speaker.silences, (std::vector<std::size_t>{3, 5}));
    const std::vector<std::pair<Priority, std::string>> expected = {
        {Priority::text, "play game as white"},
        {Priority::message, "new game, you play white"},
        {Priority::reading, "no square chosen; an arrow key shows the cursor"},
        {Priority::text, "e2, white pawn"},
        {Priority::reading,
         "e2: attacked by white knight g1, white bishop f1, white queen d1 and "
         "white king e1"},
    };
    EXPECT_EQ(speaker.said, expected);
}

// Without a server to start or without a server: one line on standard error, once, and the
// game plays on by the keys as before.
TEST_F(SpeechGameTest, WithoutAServerToStartOrAServerOneLineSaysWhyAndTheGamePlays) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> old_runtime =
        runtime ? std::optional<std::string>(runtime) : std::nullopt;
    for (const bool address_given : {false, true}) {
        if (address_given) {
            ::setenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/brackwell/socket", 1);
        } else {
            ::unsetenv("SPEECHD_ADDRESS");
            ::setenv("XDG_RUNTIME_DIR", "/nonexistent/brackwell", 1);
        }
        const speech::ChannelOptions options{.program = "brackwell-absent-server"};
        reset_app_state();
        CapturedOutput out(std::cerr);
        {
            ChannelSpeaker speaker(options);
            seams.speech = &speaker;
            mouse.point = {5, 595};
            run_pass();
            key(SDLK_DOWN);
            key(SDLK_RETURN);
            key(SDLK_UP);
            play_by_keys("e4");
            for (int i = 0; i < 2000 && speaker.channel.settled() == false; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            passes(3);
            seams.speech = nullptr;
        }
        EXPECT_EQ(BOARD.move_history().size(), 1u);
        const std::string err = out.str();
        EXPECT_EQ(err.rfind("brackwell: no speech: ", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    ::unsetenv("SPEECHD_ADDRESS");
    if (old_runtime) {
        ::setenv("XDG_RUNTIME_DIR", old_runtime->c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
}

// Speech off (no speaker in the seam): a whole game plays exactly as before and nothing breaks.
TEST_F(SpeechGameTest, WithSpeechOffNothingIsSaidAndTheKeysStillPlay) {
    ASSERT_EQ(seams.speech, nullptr);
    mouse.point = {5, 595};
    run_pass();
    key(SDLK_DOWN);
    key(SDLK_RETURN);
    key(SDLK_UP);
    key(SDLK_r);
    key(SDLK_p);
    play_by_keys("e4");
    EXPECT_EQ(BOARD.move_history().size(), 1u);
}

}  // namespace
}  // namespace brackwell::test
