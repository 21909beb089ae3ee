// The translations against the game: every language's slots, the room its texts take at the
// game's font, the language chosen from the environment, the console kept English, and the
// menu drawn in German. The catalogues are the build tree's; the locales are made here.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <set>
#include <system_error>
#include <thread>

#include "components/shared.h"
#include "gfx/gfx.h"
#include "i18n/po_file.h"
#include "i18n/tr.h"
#include "main/input/move_line.h"
#include "main/platform/shell.h"
#include "main/platform/startup.h"
#include "main/screens/layout.h"
#include "main/voice/announce.h"
#include "main/voice/channel_speaker.h"
#include "speech/words.h"
#include "support/shell_fixture.h"
#include "support/speech_server.h"

namespace brackwell::test {
namespace {

const std::filesystem::path PO_DIR = BRACKWELL_PO_DIR;
const std::filesystem::path CATALOGUES = BRACKWELL_CATALOGUES;

// The {slot} names of a text: a brace, lower-case letters or '_', a brace. (Read by hand:
// GCC 12's <regex> trips its own uninitialised-use warning in an optimised sanitizer build.)
std::multiset<std::string> slots(const std::string& text) {
    const auto name_char = [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; };
    std::multiset<std::string> names;
    for (std::size_t open = text.find('{'); open != std::string::npos;
         open = text.find('{', open + 1)) {
        std::size_t end = open + 1;
        while (end < text.size() && name_char(text[end])) ++end;
        if (end > open + 1 && end < text.size() && text[end] == '}') {
            names.insert(text.substr(open, end - open + 1));
        }
    }
    return names;
}

// A speech language code as the catalogue's file names it: "pt-BR" is po/pt_BR.po.
std::string underscored(std::string code) {
    std::replace(code.begin(), code.end(), '-', '_');
    return code;
}

// The longest line of a text, in bytes of UTF-8 counted as characters.
std::size_t widest_line(const std::string& text) {
    std::size_t widest = 0, width = 0;
    for (const char c : text) {
        if (c == '\n') {
            widest = std::max(widest, width);
            width = 0;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++width;
        }
    }
    return std::max(widest, width);
}

std::string language_name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

// The entries of a language's catalogue; for "en", the template's, each its own translation.
std::vector<PoEntry> catalogue(const std::string& language) {
    if (language != "en") return read_po(PO_DIR / (language + ".po"));
    std::vector<PoEntry> entries = read_po(PO_DIR / "brackwell.pot");
    for (PoEntry& e : entries) e.strings = {e.id};
    return entries;
}

class Translation : public ::testing::TestWithParam<std::string> {
  protected:
    std::vector<PoEntry> entries = catalogue(GetParam());
    // The translation of `id`.
    std::string shown(const std::string& id) const { return translation(entries, id); }
};

// A translator moves the slots but keeps each one, and adds none: fill() would leave a stray
// {name} on the screen, and a lost one would drop the folder or the reason.
// A plural form keeps the plural's slots, but may say its number in words instead of {n}
// ("a pawn", and in Russian "{n} пешка" for 21 as well as 1).
TEST_P(Translation, KeepsEverySlotOfItsText) {
    const auto without_number = [](std::multiset<std::string> names) {
        names.erase("{n}");
        return names;
    };
    for (const PoEntry& e : entries) {
        for (const std::string& s : e.strings) {
            if (e.plural_id.empty()) {
                EXPECT_EQ(slots(s), slots(e.id)) << e.id << "\n  ->\n" << s;
                continue;
            }
            EXPECT_EQ(without_number(slots(s)), without_number(slots(e.plural_id)))
                << e.plural_id << "\n  ->\n"
                << s;
            EXPECT_LE(slots(s).count("{n}"), 1u) << s;
        }
    }
}

// Lines written for a terminal (the help) stay under 80 columns in translation too.
TEST_P(Translation, KeepsTerminalLinesUnder80Columns) {
    for (const PoEntry& e : entries) {
        if (e.id.find('\n') == std::string::npos || widest_line(e.id) >= 80) continue;
        for (const std::string& s : e.strings) EXPECT_LT(widest_line(s), 80u) << s;
    }
}

// The game's font at its size, without a window.
class Font {
  public:
    Font() {
        if (TTF_Init() != 0) throw std::runtime_error(TTF_GetError());
        font_ = gfx::load_font(std::string(BRACKWELL_FONT), FONT_SIZE);
    }
    ~Font() {
        font_.reset();
        TTF_Quit();
    }
    SDL_Point size(const std::string& text) const {
        SDL_Point p{0, 0};
        TTF_SizeUTF8(font_.get(), text.c_str(), &p.x, &p.y);
        return p;
    }

  private:
    gfx::Font font_;
};

// Each label fits its button, each result and the box of a failed save stay clear of the
// picture's sides, and "thinking..." stays between the board's frame and the right side.
TEST_P(Translation, FitsItsPlaceAtTheGamesFont) {
    const Font font;
    const std::pair<const char*, SDL_Rect> labels[] = {{"takeback", TAKEBACK_BUTTON_RECT},
                                                       {"play game as white", WHITE_BUTTON_RECT},
                                                       {"play game as black", BLACK_BUTTON_RECT},
                                                       {"back to menu", MENU_BUTTON_RECT}};
    for (const auto& [id, rect] : labels) {
        const SDL_Point size = font.size(shown(id));
        EXPECT_LE(size.x, rect.w - 2 * BOX_PADDING) << shown(id);
        EXPECT_LE(size.y, rect.h) << shown(id);
    }
    for (const char* result :
         {"white wins by checkmate", "black wins by checkmate", "draw by stalemate",
          "draw by insufficient material", "draw by 75-move rule", "draw by fivefold repetition",
          "draw (other reason)"}) {
        const std::string text =
            i18n::fill(shown("game over: {result}"), {{"result", shown(result)}});
        EXPECT_LE(font.size(text).x, SAVE_FAILURE_MAX_WIDTH) << text;
    }
    // The reasons a save meets, as the C library words them (the console's English).
    for (const int reason : {EACCES, EROFS, ENOSPC, ENOTDIR, EDQUOT, EIO}) {
        const std::string text =
            i18n::fill(shown("game not saved: {reason}"), {{"reason", strerrordesc_np(reason)}});
        EXPECT_LE(font.size(text).x, SAVE_FAILURE_MAX_WIDTH) << text;
    }
    const int half = font.size(shown("thinking...")).x / 2 + BOX_PADDING;
    EXPECT_GE(THINKING_BOX_AT.x - half, BOARD_FRAME.x + BOARD_FRAME.w) << shown("thinking...");
    EXPECT_LE(THINKING_BOX_AT.x + half, WINDOW_WIDTH) << shown("thinking...");
}

// The move line stays in the top-left corner, clear of the version label in the top-right one:
// a line as wide as it holds, and every refusal as the line shows it, with wide squares.
TEST_P(Translation, TheMoveLineFitsItsPlaceAtTheGamesFont) {
    const Font font;
    const int room = WINDOW_WIDTH - font.size("brackwell " + std::string(VERSION)).x - BOX_PADDING;
    const auto listed = [&](const char* id) {
        for (const PoEntry& e : entries) {
            if (e.context == "list" && e.id == id) return e.strings.front();
        }
        ADD_FAILURE() << "no " << id;
        return std::string();
    };
    const std::string candidates = i18n::fill(
        listed("{items} or {item}"),
        {{"items", i18n::fill(listed("{items}, {item}"), {{"items", "a1"}, {"item", "a3"}})},
         {"item", "c1"}});
    std::vector<std::string> labels = {
        i18n::fill(shown("move: {entry}"), {{"entry", std::string(MOVE_LINE_MAX, 'W')}}),
        i18n::fill(shown("{entry}: {candidates}?"), {{"entry", "Qb2"}, {"candidates", candidates}}),
        shown("not a move"),
        shown("the king is in check"),
        shown("no castling out of check"),
        shown("the king would pass through check"),
        shown("cannot castle kingside"),
        shown("cannot castle queenside")};
    for (const char* id :
         {"no pawn can reach {square}", "no knight can reach {square}",
          "no bishop can reach {square}", "no rook can reach {square}",
          "no queen can reach {square}", "the king cannot reach {square}",
          "no white piece on {square}", "no black piece on {square}", "nothing to take on {square}",
          "the king would be in check on {square}"}) {
        labels.push_back(i18n::fill(shown(id), {{"square", "h8"}}));
    }
    for (const char* colour : {"white", "black"}) {
        for (const char* type : {"pawn", "knight", "bishop", "rook", "queen", "king"}) {
            const std::string piece = shown(std::string(colour) + " " + type);
            labels.push_back(i18n::fill(shown("{piece} {from} cannot reach {to}"),
                                        {{"piece", piece}, {"from", "h8"}, {"to", "d4"}}));
            labels.push_back(i18n::fill(shown("{piece} {square} is pinned"),
                                        {{"piece", piece}, {"square", "h8"}}));
        }
    }
    for (const std::string& label : labels) EXPECT_LE(font.size(label).x, room) << label;
}

INSTANTIATE_TEST_SUITE_P(Languages, Translation, ::testing::ValuesIn([] {
                             std::vector<std::string> all = linguas(PO_DIR);
                             all.push_back("en");
                             return all;
                         }()),
                         language_name);

// The locales the tests run under, made once with localedef into a folder of the tests' own
// (LOCPATH), so that neither root nor the machine's generated locales are needed.
class Locales {
  public:
    Locales() {
        for (const char* name : {"de_DE", "pt_BR", "fr_FR"}) {
            const std::string command = "localedef --quiet -i " + std::string(name) + " -f UTF-8 " +
                                        (folder_.path() / name).string() + ".UTF-8 2>/dev/null";
            // localedef's warnings give a status of their own; the test of a locale that was not
            // made fails where it asks for it.
            [[maybe_unused]] const int status = std::system(command.c_str());
        }
        ::setenv("LOCPATH", folder_.path().c_str(), 1);
    }
    static void use() { static const Locales locales; }

  private:
    TemporaryDirectory folder_;
};

// The environment of a test, and i18n::start() under it; the C locale once the test is over.
class Environment {
  public:
    Environment(const char* language, const char* all) {
        Locales::use();
        set("LANGUAGE", language);
        set("LC_ALL", all);
        i18n::start(CATALOGUES);
    }
    ~Environment() {
        ::unsetenv("LANGUAGE");
        ::setenv("LC_ALL", "C", 1);
        i18n::start(CATALOGUES);
    }

  private:
    static void set(const char* name, const char* value) {
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
};

struct LanguageCase {
    const char* name;
    const char* language;  // LANGUAGE, or none
    const char* all;       // LC_ALL
    const char* expected;  // i18n::language()
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

class LanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageTest, ComesFromTheEnvironmentAsForAnyGettextProgram) {
    const LanguageCase& c = GetParam();
    const Environment environment(c.language, c.all);
    EXPECT_EQ(i18n::language(), c.expected);
    const std::string po = std::string(c.expected) == "en" ? "" : c.expected;
    const std::string expected =
        po.empty() ? "takeback"
                   : translation(read_po(PO_DIR / (underscored(po) + ".po")), "takeback");
    EXPECT_EQ(i18n::tr("takeback"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, LanguageTest,
    ::testing::Values(
        LanguageCase{"C", nullptr, "C", "en"},
        LanguageCase{"FromTheLocale", nullptr, "de_DE.UTF-8", "de"},
        LanguageCase{"CountryKept", nullptr, "pt_BR.UTF-8", "pt-BR"},
        LanguageCase{"LanguageListFirst", "fr:de", "de_DE.UTF-8", "fr"},
        // Under the C locale gettext leaves LANGUAGE alone, as POSIX wants the C locale's texts.
        LanguageCase{"LanguageUnderTheCLocale", "de", "C", "en"},
        LanguageCase{"NoCatalogueForTheLanguageGivesEnglish", "sv", "de_DE.UTF-8", "en"},
        LanguageCase{"LocaleNotGenerated", "de", "de_AT.UTF-8", "en"}),
    [](const auto& info) { return std::string(info.param.name); });

// After setlocale, the C library would word its reasons in the player's language; the console
// lines (and what() of a failed save) keep the English ones that scripts read.
TEST(ConsoleTest, TheCLibrarysReasonsStayEnglish) {
    const Environment environment("de", "de_DE.UTF-8");
    ASSERT_EQ(i18n::language(), "de") << "the German locale was not made";
    for (const int reason : {EACCES, ENOSPC, EROFS}) {
        EXPECT_STREQ(std::strerror(reason), strerrordesc_np(reason));
        EXPECT_EQ(std::error_code(reason, std::generic_category()).message(),
                  strerrordesc_np(reason));
    }
}

// The character type stays C under a UTF-8 locale: SDL would give the window's WM_NAME a type
// that xdotool and window managers do not read.
TEST(ConsoleTest, OnlyTheMessagesFollowTheLocale) {
    const Environment environment("de", "de_DE.UTF-8");
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "de_DE.UTF-8");
    for (const int category : {LC_CTYPE, LC_NUMERIC, LC_TIME, LC_COLLATE}) {
        EXPECT_STREQ(std::setlocale(category, nullptr), "C") << category;
    }
}

// The shell started under a German locale.
class GermanShellTest : public ShellTest {
  protected:
    void SetUp() override {
        environment_.emplace("de", "de_DE.UTF-8");
        ShellTest::SetUp();
    }
    void TearDown() override {
        ShellTest::TearDown();
        environment_.reset();
    }

  private:
    std::optional<Environment> environment_;
};

// The menu shows the catalogue's labels: drawing its two buttons again with the German texts
// of po/de.po changes no pixel of the game's picture.
TEST_F(GermanShellTest, TheMenuShowsTheCataloguesLabels) {
    mouse.point = {0, 0};
    run_pass();
    const std::vector<PoEntry> german = read_po(PO_DIR / "de.po");
    const gfx::Surface expected = copy_of(*shell().canvas);
    for (const auto& [id, rect] : {std::pair{"play game as white", WHITE_BUTTON_RECT},
                                   std::pair{"play game as black", BLACK_BUTTON_RECT}}) {
        const std::string label = translation(german, id);
        ASSERT_NE(label, "") << id;
        ASSERT_NE(label, id);
        Button(label, *expected, *shell().font, rect.x, rect.y, rect.w, rect.h, BLACK_TEXT,
               BUTTON_GREY)
            .render();
    }
    EXPECT_TRUE(same_pixels(*expected, *shell().canvas));
}

// The game's own voice under a German locale, through a real speech-dispatcher: it asks the
// server for German (SET LANGUAGE), and the menu, a label, the new game and the cursor are said
// in the catalogue's German.
TEST_F(GermanShellTest, TheVoiceAsksForGermanAndSpeaksTheCataloguesWords) {
    SpeechServer server;
    if (!server.failure().empty()) GTEST_SKIP() << server.failure();
    const std::vector<PoEntry> german = read_po(PO_DIR / "de.po");
    mouse.point = {5, 595};
    start_speech(true);
    auto* line = dynamic_cast<ChannelSpeaker*>(seams.speech);
    ASSERT_NE(line, nullptr);
    // Each pass's words handed over before the next, as a player's keys come: a text waiting
    // on a loaded machine would rightly give way to the next words.
    const auto pass = [&] {
        run_pass();
        for (int i = 0; i < 2000 && !line->channel.settled(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    pass();
    push_key(SDLK_DOWN);
    pass();
    push_key(SDLK_RETURN);
    pass();
    pass();  // the game
    push_key(SDLK_UP);
    pass();  // the cursor on e2
    EXPECT_EQ(line->channel.take_failure(), std::nullopt);
    stop_speech();

    const std::string menu = translation(german, "brackwell, menu: Down to choose a colour");
    const std::string label = translation(german, "play game as white");
    ASSERT_NE(menu, "");
    ASSERT_NE(label, "");
    const std::string start = speech::game_start_words(chess::White);
    const std::string cursor = speech::cursor_words(BOARD, chess::E2, std::nullopt, {});
    EXPECT_NE(start, "new game, you play white");
    EXPECT_NE(cursor, "e2, white pawn");
    const std::vector<Heard> expected = {
        {"MESSAGE", menu}, {"TEXT", label}, {"MESSAGE", start}, {"TEXT", cursor}};
    EXPECT_EQ(server.await(expected.size()), expected);
    EXPECT_TRUE(server.received("SET SELF LANGUAGE de"));
}

}  // namespace
}  // namespace brackwell::test
