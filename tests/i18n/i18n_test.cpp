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
#include <fstream>
#include <functional>
#include <set>
#include <system_error>
#include <thread>

#include "components/game/ends.h"
#include "components/shared.h"
#include "gfx/gfx.h"
#include "i18n/po_file.h"
#include "i18n/tr.h"
#include "main/input/move_line.h"
#include "main/middle.h"
#include "main/platform/layout.h"
#include "main/platform/shell.h"
#include "main/startup.h"
#include "main/voice/announce.h"
#include "main/voice/channel_speaker.h"
#include "speech/words.h"
#include "support/chess.h"
#include "support/doubles.h"
#include "support/output.h"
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

// Lines written for a terminal (the help) stay under 80 columns, in English and in translation.
TEST_P(Translation, KeepsTerminalLinesUnder80Columns) {
    for (const PoEntry& e : entries) {
        if (e.id.find('\n') == std::string::npos) continue;
        EXPECT_LT(widest_line(e.id), 80u) << e.id;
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
    // A reason in the language's own words fits a line alone, so the box breaks its first line
    // once at most (game_screen.h wraps it).
    for (const PoEntry& e : entries) {
        if (e.context != "reason") continue;
        EXPECT_LE(font.size(e.strings.at(0)).x, SAVE_FAILURE_MAX_WIDTH) << e.strings.at(0);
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

// Under the C locale the reasons a save meets are the C library's own words, and a reason the
// game has no words for is the C library's English in every language.
TEST(ConsoleTest, TheSaveReasonsAreTheCLibrarysWordsUnlessTranslated) {
    for (const int reason : {EACCES, EPERM, EROFS, ENOSPC, EDQUOT, ENOTDIR, EISDIR, ENOENT, ELOOP,
                             ENAMETOOLONG, EIO, EXDEV}) {
        EXPECT_EQ(i18n::system_reason(reason), strerrordesc_np(reason)) << reason;
    }
    const Environment environment("de", "de_DE.UTF-8");
    ASSERT_EQ(i18n::language(), "de") << "the German locale was not made";
    EXPECT_EQ(i18n::system_reason(ENOTDIR), "Kein Verzeichnis");
    EXPECT_EQ(i18n::system_reason(EXDEV), strerrordesc_np(EXDEV));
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

// Words said or shown in one language, as the game makes them from a position or a time.
struct WordsCase {
    const char* name;
    const char* language;  // LANGUAGE, under a German locale; none for the C locale
    std::function<std::string()> words;
    const char* expected;
};

void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }

class WordsTest : public ::testing::TestWithParam<WordsCase> {};

TEST_P(WordsTest, ReadAsAPlayerOfTheLanguageWritesThem) {
    const WordsCase& c = GetParam();
    const Environment environment(c.language, c.language ? "de_DE.UTF-8" : "C");
    if (c.language) {
        ASSERT_NE(i18n::language(), "en") << "the German locale was not made";
    }
    EXPECT_EQ(c.words(), c.expected);
}

// White's e5 takes d5 en passant and lands on d6: the words name the taken pawn's square.
std::string en_passant_words() {
    const chess::Position before = play({"e4", "a6", "e5", "d5"});
    return speech::move_words(before, uci(before, "e5d6"));
}

// A white pawn on e7 promotes on e8 to `piece` ("q", "b").
std::string promotion_words(const char* piece) {
    const chess::Position before = fen("8/4P1k1/8/8/8/8/8/4K3 w - - 0 1");
    return speech::move_words(before, uci(before, std::string("e7e8") + piece));
}

// A game's result as the voice says it, and the box above the board that shows it.
std::string result_words(const char* fen_text) {
    return i18n::tr(get_game_result(fen(fen_text)).text.c_str());
}
std::string result_box(const char* fen_text) {
    return i18n::fill(i18n::tr("game over: {result}"), {{"result", result_words(fen_text)}});
}

constexpr const char* STALEMATE = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
constexpr const char* BARE_KINGS = "8/8/4k3/8/8/4K3/8/8 w - - 0 1";

// A save in "games" at `hour`:05 on `day` May 2026.
std::string saved_at(int day, int hour) {
    return speech::saved_words("games", local_time(2026, 5, day, hour, 5, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Translations, WordsTest,
    ::testing::Values(
        WordsCase{"EnPassant_en", nullptr, en_passant_words,
                  "white pawn e5 takes pawn d5 en passant, to d6"},
        WordsCase{"EnPassant_de", "de", en_passant_words,
                  "weißer Bauer e5 schlägt den Bauern d5 en passant, nach d6"},
        WordsCase{"EnPassant_es", "es", en_passant_words,
                  "peón blanco e5 captura al paso el peón d5 y va a d6"},
        WordsCase{"EnPassant_fr", "fr", en_passant_words,
                  "pion blanc e5 prend le pion d5 en passant, en d6"},
        WordsCase{"EnPassant_it", "it", en_passant_words,
                  "pedone bianco e5 prende il pedone d5 en passant, in d6"},
        WordsCase{"EnPassant_nl", "nl", en_passant_words,
                  "witte pion e5 slaat pion d5 en passant, naar d6"},
        WordsCase{"EnPassant_pl", "pl", en_passant_words,
                  "biały pion e5 bije piona d5 w przelocie i staje na d6"},
        WordsCase{"EnPassant_pt_BR", "pt_BR", en_passant_words,
                  "peão branco e5 captura en passant o peão d5 e vai para d6"},
        WordsCase{"EnPassant_ru", "ru", en_passant_words,
                  "белая пешка e5 берёт пешку d5 на проходе и встаёт на d6"},
        // Italian puts the preposition with the piece: "ad" before a vowel.
        WordsCase{"PromotionToBishop_it", "it", [] { return promotion_words("b"); },
                  "pedone bianco e7 in e8, promozione ad alfiere"},
        WordsCase{"PromotionToQueen_it", "it", [] { return promotion_words("q"); },
                  "pedone bianco e7 in e8, promozione a donna"},
        WordsCase{"Stalemate_ru", "ru", [] { return result_words(STALEMATE); }, "ничья — пат"},
        WordsCase{"StalemateBox_ru", "ru", [] { return result_box(STALEMATE); },
                  "конец партии: ничья — пат"},
        WordsCase{"InsufficientMaterialBox_ru", "ru", [] { return result_box(BARE_KINGS); },
                  "конец партии: ничья — недостаточно материала"},
        // The first of a month and one o'clock, which some languages say apart.
        WordsCase{"FirstOfTheMonth_en", nullptr, [] { return saved_at(1, 1); },
                  "saved in games, 1 May 2026 at 01:05"},
        WordsCase{"FirstOfTheMonth_fr", "fr", [] { return saved_at(1, 14); },
                  "partie enregistrée dans games, le 1er mai 2026 à 14 h 05"},
        WordsCase{"SecondOfTheMonth_fr", "fr", [] { return saved_at(2, 14); },
                  "partie enregistrée dans games, le 2 mai 2026 à 14 h 05"},
        WordsCase{"FirstOfTheMonthAtOne_pt_BR", "pt_BR", [] { return saved_at(1, 1); },
                  "salva em games, em 1º de maio de 2026 à 01:05"},
        WordsCase{"AtOne_es", "es", [] { return saved_at(3, 1); },
                  "guardada en games, el 3 de mayo de 2026 a la 01:05"},
        WordsCase{"AtThirteen_es", "es", [] { return saved_at(3, 13); },
                  "guardada en games, el 3 de mayo de 2026 a las 13:05"},
        WordsCase{"SidesSwapped_fr", "fr",
                  [] {
                      const chess::Position start;
                      return speech::swap_words(chess::Black, start, uci(start, "e2e4"));
                  },
                  "vous avez joué : pion blanc e2 en e4 ; vous jouez maintenant les Noirs"}),
    [](const auto& info) { return std::string(info.param.name); });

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

// A save that fails under a German locale: the box and the voice give the reason in German,
// while the button's report and the line of a way out keep the C library's English.
TEST_F(GermanShellTest, AFailedSavesReasonIsGermanOnScreenAndInTheVoiceButEnglishOnTheConsole) {
    TemporaryWorkingDirectory dir;
    std::ofstream("games") << "a plain file\n";
    RecordingSpeaker speaker;
    seams.speech = &speaker;
    click_button(WHITE_BUTTON_AT);
    mouse.point = OFF_BOARD;
    play_san({"f3", "e5", "g4", "Qh4#"});
    run_pass();
    ASSERT_TRUE(app.game_over);
    const std::string folder = (std::filesystem::current_path() / "games").string();

    std::string report;
    {
        const CapturedOutput out;
        click_button(MENU_AT);
        run_pass();
        report = out.str();
    }
    EXPECT_EQ(app.SCREEN_MODE, GAME_MODE);
    EXPECT_EQ(app.save_failure, "Partie nicht gespeichert: Kein Verzeichnis\nin " + folder);
    const std::vector<PoEntry> german = read_po(PO_DIR / "de.po");
    const std::string voice = i18n::fill(
        translation(german,
                    "game not saved in {folder}: {reason}. back to menu tries again; Escape quits "
                    "and writes the game to standard error"),
        {{"folder", folder}, {"reason", "Kein Verzeichnis"}});
    ASSERT_NE(voice.find("Kein Verzeichnis"), std::string::npos) << voice;
    EXPECT_NE(std::find(speaker.said.begin(), speaker.said.end(),
                        std::pair{speech::Priority::message, voice}),
              speaker.said.end());
    EXPECT_NE(report.find(": Not a directory"), std::string::npos) << report;
    EXPECT_EQ(report.find("Verzeichnis"), std::string::npos) << report;

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(archive_before_exit());
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(
        console.starts_with("brackwell: could not save the game: cannot write " + folder + "/"))
        << console;
    EXPECT_NE(console.find(".pgn: Not a directory\n"), std::string::npos) << console;
    EXPECT_EQ(console.find("Verzeichnis"), std::string::npos) << console;
    seams.speech = nullptr;
}

}  // namespace
}  // namespace brackwell::test
