/*
 * Turns the text of a .po file into entries and looks up translations in them. read_po keeps one
 * entry under construction and a pointer to the field its last keyword named, to which the quoted
 * lines that follow are appended. An entry is complete once a line that begins another follows its
 * strings, or the input ends.
 */
#include "i18n/po_file.h"

#include <fstream>
#include <stdexcept>

namespace brackwell::test {

namespace {

// The text of a quoted PO string ("a\"b\n"), its escapes undone.
std::string unquote(const std::string& quoted) {
    std::string out;
    const std::size_t first = quoted.find('"');
    const std::size_t last = quoted.rfind('"');
    for (std::size_t i = first + 1; i < last; ++i) {
        // A backslash right before the closing quote has nothing to escape and is copied as it is.
        if (quoted[i] != '\\' || i + 1 >= last) {
            out += quoted[i];
            continue;
        }
        const char c = quoted[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

// The field of `entry` that a keyword ("msgid", "msgstr[1]") names, made where it is new.
std::string* field_of(PoEntry& entry, const std::string& keyword) {
    if (keyword == "msgctxt") return &entry.context;
    if (keyword == "msgid") return &entry.id;
    if (keyword == "msgid_plural") return &entry.plural_id;
    // The index in msgstr[1] is not read: strings keep the order of the file. The pointer holds
    // only until the next string is added.
    entry.strings.emplace_back();
    return &entry.strings.back();
}

}  // namespace

std::vector<PoEntry> read_po(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::vector<PoEntry> entries;
    PoEntry entry;
    std::string* field = nullptr;
    const auto finish = [&] {
        // The header has an empty msgid, so it is dropped here.
        if (!entry.id.empty()) entries.push_back(entry);
        entry = PoEntry{};
        field = nullptr;
    };
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("#~")) continue;  // obsolete
        const bool starts_another = line.empty() || line.starts_with("#") ||
                                    line.starts_with("msgctxt") || line.starts_with("msgid ");
        // Until a msgstr is read, comments, flags and msgctxt gather in the entry they precede.
        if (starts_another && !entry.strings.empty()) finish();
        if (line.starts_with("#,")) {
            entry.fuzzy = line.find("fuzzy") != std::string::npos;
        } else if (line.starts_with("\"") && field) {
            *field += unquote(line);
        } else if (line.starts_with("msg")) {
            field = field_of(entry, line.substr(0, line.find(' ')));
            *field = unquote(line);
        }
    }
    // No line follows the last entry to end it.
    finish();
    return entries;
}

std::vector<std::string> linguas(const std::filesystem::path& po_dir) {
    std::ifstream in(po_dir / "LINGUAS");
    std::vector<std::string> languages;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && !line.starts_with("#")) languages.push_back(line);
    }
    return languages;
}

std::string translation(const std::vector<PoEntry>& entries, const std::string& id) {
    for (const PoEntry& e : entries) {
        if (e.context.empty() && e.id == id && !e.strings.empty()) return e.strings[0];
    }
    return "";
}

}  // namespace brackwell::test
