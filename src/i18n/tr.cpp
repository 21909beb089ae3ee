#include "i18n/tr.h"

#include <libintl.h>

#include <string>

namespace brackwell::i18n {

namespace {

constexpr const char* DOMAIN = "brackwell";

}  // namespace

const char* tr(const char* text) { return dgettext(DOMAIN, text); }

const char* trc(const char* context, const char* text) {
    // A context is stored in the catalogue before its text, the two parted by EOT; where no
    // translation is found, gettext gives back the key, and the English text is wanted.
    std::string key = std::string(context) + '\004' + text;
    const char* found = dgettext(DOMAIN, key.c_str());
    return found == key.c_str() ? text : found;
}

const char* trn(const char* one, const char* many, unsigned long n) {
    return dngettext(DOMAIN, one, many, n);
}

std::string fill(std::string_view pattern, std::initializer_list<Slot> slots) {
    std::string out;
    out.reserve(pattern.size());
    std::size_t at = 0;
    while (at < pattern.size()) {
        const std::size_t open = pattern.find('{', at);
        if (open == std::string_view::npos) break;
        const std::size_t close = pattern.find('}', open);
        if (close == std::string_view::npos) break;
        out.append(pattern.substr(at, open - at));
        const std::string_view name = pattern.substr(open + 1, close - open - 1);
        const Slot* slot = nullptr;
        for (const Slot& s : slots) {
            if (s.first == name) slot = &s;
        }
        out.append(slot ? slot->second : pattern.substr(open, close - open + 1));
        at = close + 1;
    }
    out.append(pattern.substr(at));
    return out;
}

}  // namespace brackwell::i18n
