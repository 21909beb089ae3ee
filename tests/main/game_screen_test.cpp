// The game screen composed through the real loop, checked pixel by pixel in both orientations.
#include "main/screens/game_screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "components/game/ends.h"
#include "components/media.h"
#include "main/screens/menu.h"
#include "support/chess.h"
#include "support/pictures.h"
#include "support/shell_fixture.h"

namespace brackwell::test {
namespace {

using chess::Square;

// The flat fill that ShowsEveryElement expects at one sampled point of takeback and two of "back
// to menu". At 100 a channel it passes neither is_dark nor is_white, so finding dark pixels on a
// button really finds its label.
constexpr gfx::Rgba GREY_PIXEL{100, 100, 100, 255};

// The first fully opaque pixel of an image, looking from its middle row down; (-1, -1) if none.
Point opaque_pixel(const SDL_Surface& image, int max_x = 1 << 20) {
    // Rows above the middle are not searched, so an image that is opaque only in its upper half
    // also gives (-1, -1).
    for (int y = image.h / 2; y < image.h; ++y) {
        for (int x = 0; x < std::min(image.w, max_x); ++x) {
            // Only alpha 255 will do: a half-transparent edge pixel mixes with the square or
            // background under it, and the window would then show another colour than the image
            // holds.
            if (gfx::get_pixel(image, x, y).a == 255) return {x, y};
        }
    }
    return {-1, -1};
}

gfx::Rgba window_pixel(int x, int y) { return gfx::get_pixel(*shell().canvas, x, y); }

// Whether some pixel of the window's rectangle passes `test`.
template <typename Test>
bool any_pixel(SDL_Rect r, Test test) {
    // The right and bottom edges are excluded, so {800 - w, 0, w, h} ends at column 799. An empty
    // rectangle gives false.
    for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
            if (test(gfx::get_pixel(*shell().canvas, x, y))) return true;
        }
    }
    return false;
}

bool is_dark(gfx::Rgba c) { return c.r < 60 && c.g < 60 && c.b < 60; }
bool is_white(gfx::Rgba c) { return c.r > 200 && c.g > 200 && c.b > 200; }

// Runs each test in both orientations; the parameter is the value given to app.FLIP_BOARD, true
// for a turned board.
class GameScreenTest : public ShellTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        game_as_white({});
        play_san(MIDDLEGAME);
        // Set after the game is started and the moves are played, so that the parameter has the
        // last word on the orientation.
        app.FLIP_BOARD = GetParam();
    }
    // The window pixel at (dx, dy) inside a square.
    static gfx::Rgba at(Square s, int dx = 25, int dy = 25) {
        // square_rect gives a place relative to the board, hence the added BOARD_ORIGIN. The
        // orientation is read at the time of the call, so the same square name follows a turned
        // board.
        const SDL_Rect r = square_rect(s, app.FLIP_BOARD);
        return pixel(BOARD_ORIGIN.x + r.x + dx, BOARD_ORIGIN.y + r.y + dy);
    }
    // Checks that the image's opaque pixel shows at `origin` plus its place in the image.
    static void expect_image_at(const SDL_Surface& image, Point origin, const char* what) {
        const Point p = opaque_pixel(image, 40);
        // A fatal assertion leaves only this helper, not the calling test. It keeps the (-1, -1)
        // of a failed search from being used as a place in the image.
        ASSERT_GE(p.x, 0) << what << " has no opaque pixel";
        EXPECT_EQ(pixel(origin.x + p.x, origin.y + p.y), gfx::get_pixel(image, p.x, p.y)) << what;
    }
};

TEST_P(GameScreenTest, ShowsEveryElement) {
    click(chess::D1);  // the white queen
    // Guards the marker checks below: without the queen's selection and its moves they would fail
    // for a less obvious reason.
    ASSERT_EQ(app.piece_moves.size(), 6u);
    mouse.point = centre(chess::H3);
    app.gen_next_move_flag = true;  // as if a reply were pending
    // The reply falls due 1000 frames ahead, so the pass below shows the thinking box without
    // playing a move that would change the position.
    app.gen_next_move_timer = app.frame + 1000;
    run_pass();

    EXPECT_EQ(pixel(10, 300), BACKGROUND_PIXEL);
    EXPECT_EQ(pixel(82, 300), BLACK_PIXEL) << "the frame";
    EXPECT_EQ(pixel(300, 517), BLACK_PIXEL) << "the frame";
    // With black at x = 82 and background at 79, the frame's left edge must start at 80, 81 or 82.
    EXPECT_EQ(pixel(79, 300), BACKGROUND_PIXEL);
    EXPECT_EQ(at(chess::A6), LIGHT_SQUARE);
    EXPECT_EQ(at(chess::A3), DARK_SQUARE);
    // The image sits one pixel inside its square at the left and top, hence the + 1 on both
    // coordinates.
    expect_image_at(piece_image_48(chess::King, chess::White),
                    {BOARD_ORIGIN.x + square_rect(chess::E1, GetParam()).x + 1,
                     BOARD_ORIGIN.y + square_rect(chess::E1, GetParam()).y + 1},
                    "the white king on e1");
    // Tinted squares are compared approximately, as blending can round a channel; plain squares
    // are compared exactly. The markers are checked on a light square, e2, and on a dark one, c1.
    EXPECT_COLOUR_NEAR(at(chess::H3), tinted(LIGHT_SQUARE, HOVER_LIGHT));
    EXPECT_COLOUR_NEAR(at(chess::E2), tinted(LIGHT_SQUARE, MOVE_MARKER));
    EXPECT_COLOUR_NEAR(at(chess::C1), tinted(DARK_SQUARE, MOVE_MARKER));
    EXPECT_EQ(at(chess::C1, 1, 1), DARK_SQUARE) << "a marker leaves the square's corner";
    EXPECT_EQ(at(chess::D3), LIGHT_SQUARE) << "no marker where the queen cannot go";

    // The strips: White's losses above the board unless it is turned.
    const chess::Colour upper = GetParam() ? chess::Black : chess::White;
    expect_image_at(piece_image_48(chess::Pawn, upper), {100, 30}, "the upper strip");
    // ~upper is the other colour: with White below, white pawns are looked for at y = 30 and black
    // ones at y = 520; turned, the two swap.
    expect_image_at(piece_image_48(chess::Pawn, ~upper), {100, 520}, "the lower strip");
    EXPECT_EQ(pixel(100 + 150 + 5, 40), BACKGROUND_PIXEL) << "a strip of three ends at 250";

    const SDL_Surface& label = *shell().version_label;
    EXPECT_TRUE(any_pixel({800 - label.w, 0, label.w, label.h}, is_dark)) << "the version";
    EXPECT_EQ(pixel(800 - label.w - 2, 5), BACKGROUND_PIXEL);
    // This only shows that something white is written there. Which name it is gets checked in
    // TheNameFollowsTheOrientation.
    EXPECT_TRUE(any_pixel({0, 0, 40, 30}, is_white)) << "the square's name";

    EXPECT_EQ(pixel(585, 495), GREY_PIXEL) << "takeback";
    EXPECT_EQ(pixel(510, 555), GREY_PIXEL) << "back to menu";
    EXPECT_EQ(pixel(799, 575), GREY_PIXEL) << "back to menu ends flush with the window";
    EXPECT_TRUE(any_pixel(TAKEBACK_BUTTON_RECT, is_dark)) << "takeback's label";

    const SDL_Surface& thinking = *shell().thinking_text;
    // The box is centred on (650, 200) around its text. For a text 100 wide, left is 600: 595 must
    // be black padding and 588 already background.
    const int left = 650 - thinking.w / 2;
    EXPECT_EQ(pixel(left - 5, 200), BLACK_PIXEL) << "the thinking box";
    EXPECT_TRUE(any_pixel({left, 200 - thinking.h / 2, thinking.w, thinking.h}, is_white));
    EXPECT_EQ(pixel(left - 12, 200), BACKGROUND_PIXEL);
}

TEST_P(GameScreenTest, OffTheBoardThereIsNoLightNoNameAndNoBox) {
    mouse.point = OFF_BOARD;
    run_pass();
    EXPECT_FALSE(any_pixel({0, 0, 60, 30}, [](gfx::Rgba c) { return c != BACKGROUND_PIXEL; }));
    EXPECT_EQ(at(chess::A6), LIGHT_SQUARE);
    // The same point that is black in ShowsEveryElement; here no reply was made pending.
    EXPECT_EQ(pixel(650 - shell().thinking_text->w / 2 - 5, 200), BACKGROUND_PIXEL);
}

// The name of the square as it would stand alone at the window's top-left corner.
gfx::Surface name_picture(const std::string& name) {
    // The text goes on a layer of its own and is then blended over the background, because shows()
    // compares exactly and the soft edges of the letters must match too.
    gfx::Surface picture = gfx::make_layer(60, 40);
    gfx::fill(*picture, BACKGROUND_PIXEL);
    gfx::Surface layer = gfx::make_layer(60, 40);
    render_text(*layer, *shell().font, name, {0, 0});
    gfx::blend(*layer, *picture, 0, 0);
    return picture;
}

// Whether the window's top-left 60 x 40 pixels show `picture`.
bool shows(const SDL_Surface& picture) {
    // The bounds are the size that name_picture makes; a smaller picture would be read outside its
    // pixels.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            if (window_pixel(x, y) != gfx::get_pixel(picture, x, y)) return false;
        }
    }
    return true;
}

TEST_P(GameScreenTest, TheNameFollowsTheOrientation) {
    mouse.point = {101, 101};  // the board's top-left square
    run_pass();
    const gfx::Surface a8 = name_picture("a8");
    const gfx::Surface h1 = name_picture("h1");
    // Each run wants one name present and the other absent, so a name that ignores the orientation
    // fails in one of the two runs.
    EXPECT_EQ(shows(*a8), !GetParam());
    EXPECT_EQ(shows(*h1), GetParam());
}

INSTANTIATE_TEST_SUITE_P(BothOrientations, GameScreenTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Flipped" : "WhiteBelow"; });

// The first pixel outside the buttons where the window differs from `reference` (a game button
// is drawn before it is ticked: its light may follow the pointer a pass late).
std::string first_difference(const SDL_Surface& reference) {
    const SDL_Rect skipped[] = {TAKEBACK_BUTTON_RECT, MENU_BUTTON_RECT};
    for (int y = 0; y < WINDOW_HEIGHT; ++y) {
        for (int x = 0; x < WINDOW_WIDTH; ++x) {
            const SDL_Point p{x, y};
            if (std::any_of(std::begin(skipped), std::end(skipped),
                            [&](const SDL_Rect& r) { return SDL_PointInRect(&p, &r); })) {
                continue;
            }
            gfx::Rgba want = gfx::get_pixel(reference, x, y), got = window_pixel(x, y);
            // Alpha is left out: a pixel counts as different only by its colour.
            if (want.r != got.r || want.g != got.g || want.b != got.b) {
                std::ostringstream out;
                out << "(" << x << ", " << y << "): window " << got << ", plain " << want;
                return out.str();
            }
        }
    }
    // The empty string means no difference, so comparing with "" makes a failing test print the
    // place and both colours.
    return "";
}

using ScreenHistoryTest = ShellTest;

// Frame after frame of a changing game, the window shows what composing every layer whole
// shows, whatever was drawn in the frames before.
TEST_F(ScreenHistoryTest, EveryFrameShowsWhatThePlainCompositionShows) {
    ReferencePicture reference(shell());
    game_as_white({});
    play_san(MIDDLEGAME);
    // The pass runs first and the reference is composed afterwards from the same state and
    // pointer. The order of the checks matters, as each frame is drawn over what the earlier ones
    // left behind; a check moved or run alone tests another transition.
    const auto check = [&](const char* when) {
        run_pass();
        EXPECT_EQ(first_difference(reference.draw(GAME_MODE, mouse.point)), "") << when;
    };
    mouse.point = centre(chess::H3);
    check("middlegame, pointer on h3");
    click(chess::D1);
    mouse.point = centre(chess::A8);
    check("queen selected, pointer on a8");
    mouse.point = OFF_BOARD;
    check("pointer off the board");
    click(chess::A4);  // Qa4+, the queen moves away from d1
    mouse.point = centre(chess::D1);
    check("after a move");
    app.FLIP_BOARD = true;
    mouse.point = centre(chess::E4);
    check("turned");
    // The selection belongs to the old position; it goes before BOARD is replaced, so that none of
    // its squares or moves is marked on the new one.
    clear_selection();
    // White has only its king, so 15 white men are missing: eight pawns, two knights, two bishops,
    // two rooks and the queen.
    BOARD = chess::Position::from_fen("rnbqkbnr/pppppppp/8/8/8/8/8/4K3 w kq - 0 1");
    mouse.point = centre(chess::E1);
    check("a long strip under the label");
    app.FLIP_BOARD = false;
    check("the long strip below");
    BOARD.reset();
    // The white pawn ends on a7 with White to move. The rook on a8 blocks the straight step, so
    // its only moves are the four promotions by taking on b8. A translucent marker laid four times
    // there would look different from one laid once.
    play_san({"a4", "b5", "axb5", "h6", "b6", "h5", "bxa7", "h4"});
    click(chess::A7);
    mouse.point = centre(chess::B8);
    check("four promotions marked on one square");
}

using ResultBoxTest = ShellTest;

TEST_F(ResultBoxTest, ShowsFromTheFrameAfterTheEndingMoveWithoutTheThinkingBox) {
    game_as_white({});
    play_san({"f3", "e5", "g4"});
    click(chess::D8);
    mouse.point = OFF_BOARD;
    click(chess::H4);  // mate, by the player moving Black's queen
    // The mating move still leaves a reply flagged, so the missing thinking box below cannot be
    // put down to a flag that was never raised.
    ASSERT_TRUE(app.gen_next_move_flag);
    const std::string text = "game over: " + get_game_result(BOARD).text;
    const gfx::Surface rendered = gfx::render_text(*shell().font, text, WHITE_TEXT);
    // The result box is centred on (400, 50); left - 5 falls in its padding, clear of the letters.
    const int left = 400 - rendered->w / 2;
    EXPECT_NE(pixel(left - 5, 50), BLACK_PIXEL) << "not yet in the frame of the move";

    mouse.point = OFF_BOARD;
    run_pass();
    EXPECT_EQ(pixel(left - 5, 50), BLACK_PIXEL);
    EXPECT_TRUE(any_pixel({left, 50 - rendered->h / 2, rendered->w, rendered->h}, is_white));
    EXPECT_NE(pixel(650 - shell().thinking_text->w / 2 - 5, 200), BLACK_PIXEL)
        << "nobody thinks in an ended game";
}

// The text of a failed save: the reason, then the folder tried, shortened in its middle where its
// line would not fit the box.
struct FailureLineCase {
    const char* name;
    std::string folder;
    const char* reason;
    // When false, the folder must appear unchanged; when true, it must be cut around a "…".
    bool shortened;
};

// The characters of a UTF-8 text, each as its bytes; empty when the text is not UTF-8.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The thresholds are tested from the highest down, since a lead of 0xE2 also passes >=
        // 0xC0. "ë" (C3 AB) gives 2 and "…" (E2 80 A6) gives 3; a continuation byte, 0x80 to 0xBF,
        // cannot start a character and gives 0.
        const std::size_t n = lead < 0x80    ? 1
                              : lead >= 0xF0 ? 4
                              : lead >= 0xE0 ? 3
                              : lead >= 0xC0 ? 2
                                             : 0;
        // Also catches a text that ends in the middle of a character.
        if (n == 0 || i + n > text.size()) return {};
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return {};
        }
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

std::string repeated(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

// GoogleTest finds this through the type's namespace and prints the case by its name instead of
// its raw bytes.
void PrintTo(const FailureLineCase& c, std::ostream* os) { *os << c.name; }

class FailureLineTest : public ShellTest, public ::testing::WithParamInterface<FailureLineCase> {};

TEST_P(FailureLineTest, NamesTheFolderAndFitsItsBox) {
    const FailureLineCase& c = GetParam();
    const std::string line = save_failure_line(c.folder, c.reason);
    const std::string head = "game not saved: " + std::string(c.reason) + "\nin ";
    ASSERT_TRUE(line.starts_with(head)) << line;
    const std::string shown = line.substr(head.size());
    int w = 0, h = 0;
    // The folder shares its line with "in ", so both are measured together.
    TTF_SizeUTF8(shell().font.get(), ("in " + shown).c_str(), &w, &h);
    // Four paddings are kept free: on each side one inside the box and one between the box and the
    // window's edge.
    EXPECT_LE(w, WINDOW_WIDTH - 4 * BOX_PADDING) << line;
    if (!c.shortened) {
        EXPECT_EQ(shown, c.folder);
        return;
    }
    // Compared by characters, not bytes, so that a cut through a two-byte letter shows up as an
    // empty list.
    const std::vector<std::string> folder = characters(c.folder);
    const std::vector<std::string> kept = characters(shown);
    ASSERT_FALSE(kept.empty()) << "cut inside a character: " << shown;
    const auto ellipsis = std::find(kept.begin(), kept.end(), "\u2026");
    ASSERT_NE(ellipsis, kept.end()) << shown;
    const auto start = static_cast<std::size_t>(ellipsis - kept.begin());
    // The characters after the ellipsis. With 22 kept and the ellipsis at index 10, start is 10
    // and end is 11, the uneven split that is still allowed in favour of the end.
    const std::size_t end = kept.size() - start - 1;
    EXPECT_TRUE(std::equal(kept.begin(), ellipsis, folder.begin())) << "the start kept: " << shown;
    EXPECT_TRUE(std::equal(ellipsis + 1, kept.end(), folder.end() - static_cast<long>(end)))
        << "the end kept: " << shown;
    EXPECT_TRUE(end == start || end == start + 1) << shown;
    // At most 40 pixels of the line may stay unused, so a cut that drops far too much fails as
    // well.
    EXPECT_GE(w, WINDOW_WIDTH - 4 * BOX_PADDING - 40) << "no more cut than needed: " << shown;
}

// The long folders exceed the line many times over: 40 parts of 20 characters, and 60 parts of 8
// characters that take 15 bytes each, where counting bytes and counting characters give different
// cuts.
INSTANTIATE_TEST_SUITE_P(
    Folders, FailureLineTest,
    ::testing::Values(
        FailureLineCase{"Short", "/home/ann/games", "Permission denied", false},
        FailureLineCase{"Root", "/games", "Read-only file system", false},
        FailureLineCase{"Long", "/home/ann/" + repeated("chess-club-archives/", 40) + "games",
                        "Permission denied", true},
        FailureLineCase{"LongWithWideCharacters",
                        "/home/zo\u00eb/" +
                            repeated("\u0448\u0430\u0445\u043c\u0430\u0442\u044b/", 60) + "games",
                        "No space left on device", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The lines of a text.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    // The <= lets an empty text give one empty line, and a final newline give an empty last line.
    // For "a\nb", at goes 0, 2, 4 and stops.
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

class BoxWrapTest : public ShellTest {
  protected:
    int width(const std::string& text) const {
        int w = 0, h = 0;
        TTF_SizeUTF8(shell().font.get(), text.c_str(), &w, &h);
        return w;
    }
};

// A long reason is broken at its spaces, as many words on each line as fit; a line already
// broken stays broken; a word wider than the box alone is cut between its characters.
TEST_F(BoxWrapTest, ALongReasonIsBrokenIntoLinesThatFitTheBox) {
    const std::string reason =
        "Datei oder Verzeichnis nicht vorhanden, und auch sonst ist hier kein Platz mehr frei";
    const std::string text = "Partie nicht gespeichert: " + reason + "\nin /home/ann/games";
    const std::vector<std::string> lines = lines_of(wrapped_to_box(text));
    // At least two lines for the reason, so that there is a break to check, and one for the
    // folder.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "in /home/ann/games");
    std::string joined;
    // Stops before the last line, which holds the folder and was already broken off in the input.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_LE(width(lines[i]), SAVE_FAILURE_MAX_WIDTH) << lines[i];
        if (i + 2 < lines.size()) {
            // For a line of a single word, find gives npos and substr takes the whole line. That
            // word must not have fitted on the line before; the last line of the reason has no
            // follower to test.
            const std::string next_word = lines[i + 1].substr(0, lines[i + 1].find(' '));
            EXPECT_GT(width(lines[i] + ' ' + next_word), SAVE_FAILURE_MAX_WIDTH)
                << "broken too early: " << lines[i];
        }
        joined += (i ? " " : "") + lines[i];
    }
    // Joined again with single spaces, the lines must give back the text, so no word is lost or
    // doubled at a break.
    EXPECT_EQ(joined, "Partie nicht gespeichert: " + reason);

    // 120 two-byte letters without a space, so the only places to break are between characters.
    const std::string word = repeated("\u0448\u0430\u0445", 40);
    const std::vector<std::string> cut = lines_of(wrapped_to_box(word));
    ASSERT_GE(cut.size(), 2u);
    std::string whole;
    for (const std::string& line : cut) {
        EXPECT_LE(width(line), SAVE_FAILURE_MAX_WIDTH);
        // An empty line would fail here too, as characters() gives nothing for it.
        EXPECT_FALSE(characters(line).empty()) << "cut inside a character: " << line;
        whole += line;
    }
    EXPECT_EQ(whole, word);

    // A text that already fits comes back unchanged, its own line break included.
    EXPECT_EQ(wrapped_to_box("game not saved: Not a directory\nin /games"),
              "game not saved: Not a directory\nin /games");
}

}  // namespace
}  // namespace brackwell::test
