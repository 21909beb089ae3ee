// The game's words in the player's language, through GNU gettext (the text domain
// "brackwell"). Every text the player sees or hears is written in English in the code and goes
// through one of these; under the C locale and any English one each gives its text unchanged.
//
// A translated text may hold slots, written {name}, which fill() replaces: a translator moves
// them where the language wants them, so no sentence is ever glued together from pieces.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace brackwell::i18n {

// The translation of `text`.
const char* tr(const char* text);

// The translation of `text` in `context`, for an English word that needs several forms in
// other languages ("knight" taken, "knight" on a square).
const char* trc(const char* context, const char* text);

// The translation of `one` or `many` for the number `n`, in the language's plural form.
const char* trn(const char* one, const char* many, unsigned long n);

// `pattern` with each {name} replaced by its value; a slot without a value stays as written.
using Slot = std::pair<std::string_view, std::string_view>;
std::string fill(std::string_view pattern, std::initializer_list<Slot> slots);

}  // namespace brackwell::i18n
