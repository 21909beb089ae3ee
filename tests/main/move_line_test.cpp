// The move line through the real frame loop: M opens it, text typed goes to it (B, P and the
// speech keys are letters there), Backspace deletes and closes an empty line, Escape closes it
// and leaves the game running, Enter plays the move as the presses would or shows and says why
// not; text input is on only while the line is open.
#include "main/input/move_line.h"

#include <cctype>

#include "main/screens/redraw.h"
#include "speech/priority.h"
#include "speech/words.h"
#include "support/pictures.h"
#include "support/shell_fixture.h"

namespace brackwell::test {
namespace {

using speech::Priority;

class MoveLineTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        seams.speech = &speaker;
    }
    void TearDown() override {
        seams.speech = nullptr;
        ShellTest::TearDown();
    }

    void start_as(chess::Colour colour) {
        press(colour == chess::White ? WHITE_BUTTON_AT : BLACK_BUTTON_AT);
        run_pass();
        ASSERT_EQ(app.SCREEN_MODE, GAME_MODE);
        mouse.point = OFF_BOARD;
        run_pass();
        speaker.said.clear();
    }
    // A key press and one pass to handle it.
    static void key(SDL_Keycode k, Uint16 modifiers = KMOD_NONE) {
        push_key(k, modifiers);
        run_pass();
    }
    // `text` typed as a keyboard types it: each character's key, then its text while text input
    // is on (SDL sends none while it is off); then one pass.
    static void type(std::string_view text) {
        for (const char c : text) {
            const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
            push_key(SDL_Keycode(std::tolower(static_cast<unsigned char>(c))),
                     upper ? KMOD_LSHIFT : KMOD_NONE);
            if (!SDL_IsTextInputActive()) continue;
            SDL_Event e{};
            e.type = SDL_TEXTINPUT;
            e.text.text[0] = c;
            push(e);
        }
        run_pass();
    }
    // What was said since the last look, and nothing more.
    std::vector<std::pair<Priority, std::string>> heard() {
        auto said = std::move(speaker.said);
        speaker.said.clear();
        return said;
    }
    static std::vector<std::string> played() {
        std::vector<std::string> moves;
        for (const chess::Move& m : BOARD.move_history()) moves.push_back(chess::to_uci(m));
        return moves;
    }

    RecordingSpeaker speaker;
};

using Said = std::vector<std::pair<Priority, std::string>>;

TEST_F(MoveLineTest, MOpensItWithTextInputOnAndEscapeClosesItLeavingTheGameRunning) {
    start_as(chess::White);
    EXPECT_FALSE(SDL_IsTextInputActive());
    key(SDLK_m);
    EXPECT_TRUE(app.move_line.open);
    EXPECT_TRUE(SDL_IsTextInputActive());
    EXPECT_EQ(heard(), (Said{{Priority::answer, "move:"}}));
    type("e4");
    key(SDLK_ESCAPE);
    EXPECT_FALSE(app.move_line.open);
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_TRUE(app.running);
    EXPECT_EQ(app.SCREEN_MODE, GAME_MODE);
    EXPECT_TRUE(played().empty());
    EXPECT_EQ(heard(), (Said{{Priority::reading, "e"},
                             {Priority::reading, "4"},
                             {Priority::answer, "move line closed"}}));
    key(SDLK_ESCAPE);
    EXPECT_FALSE(app.running) << "outside the line Escape quits as before";
}

TEST_F(MoveLineTest, EnterPlaysTheMoveAsThePressesWouldAndClosesTheLine) {
    start_as(chess::White);
    key(SDLK_m);
    type("Nf3");
    key(SDLK_RETURN);
    EXPECT_EQ(played(), std::vector<std::string>{"g1f3"});
    EXPECT_FALSE(app.move_line.open);
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_TRUE(app.gen_next_move_flag) << "the opponent's pause begins, as after a press";
    EXPECT_EQ(sounds.played, std::vector<MoveSound>{MoveSound::self});
    EXPECT_EQ(heard(), (Said{{Priority::answer, "move:"},
                             {Priority::reading, "capital N"},
                             {Priority::reading, "f"},
                             {Priority::reading, "3"},
                             {Priority::message, "white knight g1 to f3"},
                             {Priority::text, "thinking for black"}}));
}

// Inside the line B does not turn the board and P, H, V, L, T, A and R read nothing: they are
// the move's letters; Space is a space, not a press.
TEST_F(MoveLineTest, BPAndTheSpeechKeysAreLettersThere) {
    start_as(chess::White);
    key(SDLK_m);
    heard();
    {
        CapturedOutput out;
        type("bphvltar ");
        EXPECT_EQ(out.str(), "") << "B prints nothing: it turned nothing";
    }
    EXPECT_EQ(app.move_line.text, "bphvltar ");
    EXPECT_FALSE(app.FLIP_BOARD);
    const Said said = heard();
    ASSERT_EQ(said.size(), 9u);
    for (const auto& [priority, words] : said) EXPECT_EQ(priority, Priority::reading) << words;
    EXPECT_EQ(said.back().second, "space");
    for (int i = 0; i < 9; ++i) key(SDLK_BACKSPACE);
    type("Pe4");
    key(SDLK_RETURN);
    EXPECT_EQ(played(), std::vector<std::string>{"e2e4"});
    EXPECT_FALSE(app.FLIP_BOARD);
}

TEST_F(MoveLineTest, BackspaceDeletesTheLastCharacterAndClosesAnEmptyLine) {
    start_as(chess::White);
    key(SDLK_m);
    type("Nf4");
    heard();
    key(SDLK_BACKSPACE);
    EXPECT_EQ(app.move_line.text, "Nf");
    EXPECT_EQ(heard(), (Said{{Priority::reading, "4"}})) << "the character deleted";
    type("3");
    key(SDLK_RETURN);
    EXPECT_EQ(played(), std::vector<std::string>{"g1f3"});
    key(SDLK_m);
    heard();
    key(SDLK_BACKSPACE);
    EXPECT_FALSE(app.move_line.open);
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_EQ(heard(), (Said{{Priority::answer, "move line closed"}}));
}

TEST_F(MoveLineTest, ARefusalIsShownAndSaidAndTheLineStaysWithItsText) {
    start_as(chess::White);
    key(SDLK_m);
    type("Nf5");
    heard();
    key(SDLK_RETURN);
    EXPECT_TRUE(played().empty());
    EXPECT_TRUE(app.move_line.open);
    EXPECT_TRUE(SDL_IsTextInputActive());
    EXPECT_EQ(app.move_line.text, "Nf5");
    EXPECT_EQ(picture_inputs(GAME_MODE).line, "no knight can reach f5");
    EXPECT_EQ(heard(), (Said{{Priority::answer, "no knight can reach f5"}}));
    EXPECT_FALSE(app.gen_next_move_flag);
    key(SDLK_BACKSPACE);
    EXPECT_EQ(picture_inputs(GAME_MODE).line, "move: Nf") << "mended, the line shows again";
    type("3");
    key(SDLK_RETURN);
    EXPECT_EQ(played(), std::vector<std::string>{"g1f3"});
}

// The screen shows the short form of a refusal: the candidates by square.
TEST_F(MoveLineTest, AnAmbiguousEntryShowsItsCandidatesBySquareAndSaysThemByPiece) {
    start_as(chess::White);
    BOARD = chess::Position::from_fen("4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1");
    key(SDLK_m);
    type("Nd2");
    heard();
    key(SDLK_RETURN);
    EXPECT_EQ(picture_inputs(GAME_MODE).line, "Nd2: b1 or f3?");
    EXPECT_EQ(heard(), (Said{{Priority::answer, "Nd2: the knight on b1 or the knight on f3?"}}));
}

TEST_F(MoveLineTest, TheLineShowsWhereTheSquaresNameShowsAndTheNameComesBack) {
    ReferencePicture reference(shell());
    start_as(chess::White);
    mouse.point = centre(chess::E4);
    const auto shows_the_state = [&](const char* when) {
        run_pass();
        EXPECT_TRUE(same_pixels(*shell().canvas, reference.draw(GAME_MODE, mouse.point))) << when;
    };
    shows_the_state("the square's name");
    EXPECT_EQ(picture_inputs(GAME_MODE).line, "");
    key(SDLK_m);
    EXPECT_EQ(picture_inputs(GAME_MODE).line, "move: ");
    shows_the_state("the line opened");
    type("exd8=Q+");
    EXPECT_EQ(picture_inputs(GAME_MODE).line, "move: exd8=Q+");
    shows_the_state("the line with its text");
    key(SDLK_RETURN);
    shows_the_state("a refusal");
    key(SDLK_ESCAPE);
    EXPECT_EQ(picture_inputs(GAME_MODE).line, "");
    shows_the_state("the square's name again");
}

TEST_F(MoveLineTest, TheLineTakesNoMoreThanItsPlaceHolds) {
    start_as(chess::White);
    key(SDLK_m);
    heard();
    type("abcdefghabcdefgh");
    EXPECT_EQ(app.move_line.text, std::string("abcdefghabcdefgh").substr(0, MOVE_LINE_MAX));
    EXPECT_EQ(heard().size(), MOVE_LINE_MAX) << "what the line does not take is not echoed";
}

// In the opponent's pause the side to move is the opponent's: the typed move is that side's,
// as a press would be, and the swap is said.
TEST_F(MoveLineTest, InTheOpponentsPauseTheTypedMoveSwapsTheSidesAsAPressWould) {
    start_as(chess::White);
    key(SDLK_m);
    type("e4");
    key(SDLK_RETURN);
    ASSERT_TRUE(app.gen_next_move_flag);
    key(SDLK_m);
    type("e5");
    heard();
    key(SDLK_RETURN);
    EXPECT_EQ(played(), (std::vector<std::string>{"e2e4", "e7e5"}));
    EXPECT_EQ(heard(),
              (Said{{Priority::message, "you moved black pawn e7 to e5; you now play black"},
                    {Priority::text, "thinking for white"}}));
}

// A game typed in every form, both sides' moves (each in the other's pause, so the sides swap
// every time): each is played and heard as a move made by presses is.
TEST_F(MoveLineTest, EveryFormIsPlayedAndHeard) {
    start_as(chess::White);
    const std::vector<std::pair<const char*, const char*>> typed = {
        {"e4", "e2e4"},      {"d5", "d7d5"},  {"exd5", "e4d5"}, {"c6", "c7c6"},
        {"dxc6", "d5c6"},    {"e5", "e7e5"},  {"cxb7", "c6b7"}, {"Nc6", "b8c6"},
        {"bxa8=N", "b7a8n"}, {"nf6", "g8f6"}, {"g1f3", "g1f3"}, {"Be7", "f8e7"},
        {"Bc4", "f1c4"},     {"O-O", "e8g8"}, {"0-0", "e1g1"},  {"Qxd2+", "d8d2"},
        {"Nbxd2", "b1d2"},
    };
    std::vector<std::string> moves, words;
    for (const auto& [text, uci] : typed) {
        const chess::Position before = BOARD;
        const chess::Move move = test::uci(before, uci);
        key(SDLK_m);
        type(text);
        key(SDLK_RETURN);
        moves.push_back(uci);
        words.push_back(before.move_history().empty()
                            ? speech::move_words(before, move)
                            : speech::swap_words(before.side_to_move(), before, move));
        ASSERT_EQ(played(), moves) << text;
    }
    std::vector<std::string> messages;
    for (const auto& [priority, said] : heard()) {
        if (priority == Priority::message) messages.push_back(said);
    }
    EXPECT_EQ(messages, words);
}

TEST_F(MoveLineTest, DoesNotOpenOnTheMenuOrInAnEndedGameAndSaysWhy) {
    key(SDLK_m);
    EXPECT_FALSE(app.move_line.open);
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_EQ(heard(), (Said{{Priority::answer, "no game to move in: Down to choose a colour"}}));
    start_as(chess::White);
    play_san({"f3", "e5", "g4", "Qh4#"});
    run_pass();
    heard();
    key(SDLK_m);
    EXPECT_FALSE(app.move_line.open);
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_EQ(heard(), (Said{{Priority::answer, "the game is over: no more moves"}}));
}

TEST_F(MoveLineTest, TheLineClosesWithItsGame) {
    start_as(chess::White);
    key(SDLK_m);
    type("e4");
    click_button(MENU_AT);
    run_pass();
    ASSERT_EQ(app.SCREEN_MODE, MENU_MODE);
    EXPECT_FALSE(app.move_line.open);
    EXPECT_FALSE(SDL_IsTextInputActive());
    start_as(chess::White);
    key(SDLK_m);
    BOARD = chess::Position::from_fen("7k/8/8/8/8/8/5PPP/r5K1 w - - 0 1");  // mated
    passes(2);
    EXPECT_FALSE(app.move_line.open) << "an ended game has no side to move for";
    EXPECT_FALSE(SDL_IsTextInputActive());
}

}  // namespace
}  // namespace brackwell::test
