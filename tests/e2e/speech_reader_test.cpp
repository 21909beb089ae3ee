// The game beside the desktop's screen reader, through the real frame loop and a real
// speech-dispatcher of the test's own: the window's keyboard focus lost (SDL's window event)
// cancels what is being read and everything waiting; while it is away only the opponent's move
// and the result are said, once each, at the progress priority that lets the screen reader speak
// first; coming back, and R before anything was said, say where the player is; keys chorded
// with the screen reader's modifier (Insert, Caps Lock) do nothing in the game.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "e2e/game_fixture.h"
#include "main/voice/announce.h"
#include "main/voice/channel_speaker.h"
#include "speech/words.h"
#include "support/speech_server.h"

namespace brackwell::test {
namespace {

using namespace std::chrono_literals;

class SpeechReaderTest : public GameTest {
  protected:
    void TearDown() override {
        seams.speech = nullptr;
        stop_speech();
        GameTest::TearDown();
    }
    // The game speaks through `speaker`'s line, with nothing said yet.
    void speak_through(ChannelSpeaker& speaker) {
        seams.speech = &speaker;
        line = &speaker;
        start_speech(true);  // the seam's speaker stays; nothing is said before the first news
    }
    // Every word said so far handed to the server, waited for up to 10 s.
    bool settle() const {
        for (int i = 0; i < 2000 && !line->channel.settled(); ++i) std::this_thread::sleep_for(5ms);
        return line->channel.settled();
    }
    // A key pressed (and released, unless `held`) in one pass.
    void key(SDL_Keycode k, bool held = false) {
        push_key(k);
        if (!held) push_key_up(k);
        run_pass();
        ASSERT_TRUE(settle());
    }
    static void push_key_up(SDL_Keycode k) {
        SDL_Event e{};
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        e.key.keysym.sym = k;
        push(e);
    }
    // The window's keyboard focus lost or gained, as SDL reports it, and one pass.
    void focus(bool gained) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        push(e);
        run_pass();
        ASSERT_TRUE(settle());
    }
    ChannelSpeaker* line = nullptr;
};

// With a reading under way (the voice takes 2 s a message) and the cursor's words waiting, the
// window loses the focus: both are cancelled at once. The opponent's mating move and the result
// come while it is away: they are sent once, as one message, at progress priority; "thinking"
// and nothing else is sent. The focus back: where the player is, at message priority, after the
// away news again should the server not have begun it (it holds or drops progress messages), so
// that it is spoken once whichever it did.
TEST_F(SpeechReaderTest, AwayTheReadingsStopAndOnlyTheMoveAndResultAreSaidThenWhereThePlayerIs) {
    SpeechServer server(2);
    if (!server.failure().empty()) GTEST_SKIP() << server.failure();
    start_game(chess::White);
    run_pass();
    ChannelSpeaker speaker;
    speak_through(speaker);
    key(SDLK_r);   // before anything was said: where the player is
    key(SDLK_UP);  // the cursor on e2
    BOARD = test::play({"f3", "e5", "g4"});
    key(SDLK_p);     // the position, read for 2 s
    key(SDLK_LEFT);  // d2, waiting behind it
    app.gen_next_move_flag = true;
    app.gen_next_move_timer = app.frame + 3;
    focus(false);
    await_opponent();
    const chess::Position before = test::play({"f3", "e5", "g4"});
    const chess::Move mate = BOARD.move_history().back();
    run_pass();  // the result is found
    ASSERT_TRUE(app.game_over) << "the opponent did not mate";
    run_pass();
    ASSERT_TRUE(settle());
    const std::string news = speech::move_words(before, mate) + ". black wins by checkmate";
    const auto spoken_news = [&] {
        const std::vector<std::string> spoken = server.spoken();
        return std::count(spoken.begin(), spoken.end(), news);
    };
    for (int i = 0; i < 150 && spoken_news() == 0; ++i) std::this_thread::sleep_for(20ms);
    focus(true);

    const std::string position = speech::position_words(before);
    const std::string arrival =
        "brackwell, game: you play white, black wins by checkmate, cursor d2";
    const std::vector<Heard> expected = {
        {"MESSAGE", "brackwell, game: you play white, white to move"},  // R
        {"TEXT", "e2, white pawn"},
        {"MESSAGE", position},
        {"TEXT", "d2, white pawn"},
        {"PROGRESS", news}};
    std::vector<Heard> heard = server.await(expected.size() + 1);
    for (int i = 0; i < 100 && heard.back() != Heard{"MESSAGE", arrival}; ++i) {
        std::this_thread::sleep_for(20ms);
        heard = server.heard();
    }
    if (heard.size() == expected.size() + 2) {
        EXPECT_EQ(heard[expected.size()], (Heard{"MESSAGE", news})) << "said again, not begun";
        heard.erase(heard.begin() + std::ptrdiff_t(expected.size()));
    }
    EXPECT_EQ(heard.back(), (Heard{"MESSAGE", arrival}));
    heard.pop_back();
    EXPECT_EQ(heard, expected);
    EXPECT_TRUE(server.received("CANCEL SELF"));
    for (int i = 0; i < 300 && spoken_news() == 0; ++i) std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(2500ms);  // a second time would have begun by now
    const std::vector<std::string> spoken = server.spoken();
    EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "d2, white pawn"), 0)
        << testing::PrintToString(spoken);
    EXPECT_EQ(spoken_news(), 1) << testing::PrintToString(spoken);
}

// The opponent's move is being said (the voice takes 2 s) when the window loses the focus: it
// is cut with the rest, and said again after the cancel at progress priority, so that a player
// who left at that moment still hears it once whole.
TEST_F(SpeechReaderTest, TheOpponentsMoveCutByTheWindowGoingIsSaidAgainAway) {
    SpeechServer server(2);
    if (!server.failure().empty()) GTEST_SKIP() << server.failure();
    start_game(chess::White);
    BOARD = test::play({"e4"});
    app.gen_next_move_flag = true;
    app.gen_next_move_timer = app.frame + 2;
    ChannelSpeaker speaker;
    speak_through(speaker);
    await_opponent();
    ASSERT_TRUE(settle());
    const std::string reply = speech::move_words(test::play({"e4"}), BOARD.move_history().back());
    std::vector<std::string> spoken = server.spoken();
    for (int i = 0; i < 500 && spoken.empty(); ++i) {
        std::this_thread::sleep_for(10ms);
        spoken = server.spoken();
    }
    focus(false);
    const std::vector<Heard> expected = {{"MESSAGE", reply}, {"PROGRESS", reply}};
    EXPECT_EQ(server.await(expected.size()), expected);
    EXPECT_TRUE(server.received("CANCEL SELF"));
}

// Keys pressed while Insert or Caps Lock is held are the screen reader's: none moves the cursor
// or the focus, turns the board, reads or presses; once the modifier is let go, the same key
// acts. A window that lost the focus with the modifier held has it let go there.
TEST_F(SpeechReaderTest, KeysChordedWithTheScreenReadersModifierDoNothing) {
    SpeechServer server;
    if (!server.failure().empty()) GTEST_SKIP() << server.failure();
    ChannelSpeaker speaker;
    speak_through(speaker);
    start_game(chess::White);
    run_pass();
    key(SDLK_UP);                                      // the cursor on e2
    const std::size_t heard = server.await(2).size();  // "new game", and the cursor
    ASSERT_EQ(heard, 2u);
    for (const SDL_Keycode modifier : {SDLK_INSERT, SDLK_CAPSLOCK}) {
        SCOPED_TRACE(SDL_GetKeyName(modifier));
        key(modifier, true);
        for (const SDL_Keycode k : {SDLK_h, SDLK_t, SDLK_UP, SDLK_TAB, SDLK_SPACE, SDLK_b, SDLK_r,
                                    SDLK_F11, SDLK_ESCAPE}) {
            key(k);
        }
        EXPECT_TRUE(app.running);
        EXPECT_EQ(app.cursor, chess::E2);
        EXPECT_EQ(app.key_focus, KeyFocus::board);
        EXPECT_FALSE(app.FLIP_BOARD);
        EXPECT_FALSE(app.sel_square);
        push_key_up(modifier);
        run_pass();
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(server.heard().size(), heard) << testing::PrintToString(server.heard());

    // The text a chorded key makes is the screen reader's too: none reaches the move line.
    key(SDLK_m);
    ASSERT_TRUE(app.move_line.open);
    key(SDLK_CAPSLOCK, true);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "H");
    push(text);
    run_pass();
    EXPECT_EQ(app.move_line.text, "");
    push_key_up(SDLK_CAPSLOCK);
    push(text);
    run_pass();
    EXPECT_EQ(app.move_line.text, "H");
    key(SDLK_ESCAPE);  // the line closed
    ASSERT_FALSE(app.move_line.open);

    key(SDLK_INSERT, true);
    focus(false);
    focus(true);
    key(SDLK_UP);  // e3: Insert was let go in the other window
    EXPECT_EQ(app.cursor, chess::E3);
}

}  // namespace
}  // namespace brackwell::test
