#include "i18n/tr.h"

#include <libintl.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

namespace brackwell::i18n {

namespace {

// The value of the header field `field` ("Language") of a catalogue's header, or "".
std::string header_field(std::string_view header, std::string_view field) {
    std::size_t at = 0;
    while (at < header.size()) {
        const std::size_t end = std::min(header.find('\n', at), header.size());
        const std::string_view line = header.substr(at, end - at);
        if (line.size() > field.size() && line.starts_with(field) && line[field.size()] == ':') {
            std::string_view value = line.substr(field.size() + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
            return std::string(value);
        }
        at = end + 1;
    }
    return "";
}

}  // namespace

void start(const std::filesystem::path& catalogues) {
    // Only the messages follow the environment: under a UTF-8 character type SDL gives the
    // window's WM_NAME a type that the window system's tools do not read, and numbers and
    // character classes stay as the program was written for. The texts come in UTF-8 anyway.
    std::setlocale(LC_MESSAGES, "");
    bindtextdomain(DOMAIN, catalogues.c_str());
    bind_textdomain_codeset(DOMAIN, "UTF-8");
    // The C library's messages are looked up where only the game's catalogues lie: strerror and
    // std::error_code::message() stay English, as the console's readers (scripts) expect.
    bindtextdomain("libc", catalogues.c_str());
}

std::string language() {
    // The empty text's translation is the header of the catalogue that gettext chose.
    std::string code = header_field(dgettext(DOMAIN, ""), "Language");
    code = code.substr(0, code.find_first_of(".@"));
    if (code.empty()) return "en";
    for (char& c : code) {
        if (c == '_') c = '-';
    }
    return code;
}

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

std::string system_reason(int error) {
    switch (error) {
        case EACCES:
            // TRANSLATORS: the reasons a save meets (context "reason"), as the C library words
            // them in English; each follows "game not saved: " in the box of a failed save and
            // in the voice.
            return trc("reason", "Permission denied");
        case EPERM:
            return trc("reason", "Operation not permitted");
        case EROFS:
            return trc("reason", "Read-only file system");
        case ENOSPC:
            return trc("reason", "No space left on device");
        case EDQUOT:
            return trc("reason", "Disk quota exceeded");
        case ENOTDIR:
            return trc("reason", "Not a directory");
        case EISDIR:
            return trc("reason", "Is a directory");
        case ENOENT:
            return trc("reason", "No such file or directory");
        case ELOOP:
            return trc("reason", "Too many levels of symbolic links");
        case ENAMETOOLONG:
            return trc("reason", "File name too long");
        case EIO:
            return trc("reason", "Input/output error");
        default:
            return std::strerror(error);
    }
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
