// The game's words in the player's language, through GNU gettext (the text domain
// "brackwell"). Every text the player sees or hears is written in English in the code and goes
// through one of these; under the C locale and any English one each gives its text unchanged.
//
// A translated text may hold slots, written {name}, which fill() replaces: a translator moves
// them where the language wants them, so no sentence is ever glued together from pieces.
//
// The template po/brackwell.pot is extracted from the calls of tr, trc, trn and N_ (see
// docs/translating.md); a text given to them as a variable is looked up but never extracted.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace brackwell::i18n {

// The text domain: the catalogues are <catalogues>/<language>/LC_MESSAGES/brackwell.mo.
inline constexpr const char* DOMAIN = "brackwell";

// Sets the messages' locale (LC_MESSAGES, the one category gettext reads) from the environment
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) and binds the text domain to `catalogues`, its texts
// given in UTF-8; every other category stays "C". A locale that is not installed leaves the C
// locale, and English, without a word. The C library's own messages (strerror) stay English, so
// that every line on the console reads as before.
void start(const std::filesystem::path& catalogues);

// The language of the catalogue in use as a speech-dispatcher language code: "de", "pt-BR";
// "en" when no catalogue is found (the texts of the code).
std::string language();

// The translation of `text`.
const char* tr(const char* text);

// The translation of `text` in `context`, for an English word that needs several forms in
// other languages ("knight" taken, "knight" on a square).
const char* trc(const char* context, const char* text);

// The translation of `one` or `many` for the number `n`, in the language's plural form.
const char* trn(const char* one, const char* many, unsigned long n);

// Why a file could not be written, for the player: the C library's reason for `error` (an
// errno value) in the player's language. The reasons a save meets (no permission, a read-only
// or full disk, "games" not a folder, ...) are the game's own translations of the C library's
// English words, so that under the C locale each is strerror's text; any other reason is that
// English text. (The C library's own catalogues are kept away, so that the console stays
// English, and need not be installed at all.)
std::string system_reason(int error);

// `text` itself: marks a text that is stored in English and translated where it is shown (with
// tr), so that it is extracted into the template. Looks nothing up.
constexpr const char* N_(const char* text) { return text; }

// `pattern` with each {name} replaced by its value; a slot without a value stays as written.
using Slot = std::pair<std::string_view, std::string_view>;
std::string fill(std::string_view pattern, std::initializer_list<Slot> slots);

}  // namespace brackwell::i18n
