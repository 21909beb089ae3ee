// The entries of a translation's .po file, read the plain way, so that the tests compare the
// game with what the translators wrote, not with what gettext gave back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace brackwell::test {

struct PoEntry {
    std::string context;  // msgctxt, empty when there is none
    std::string id;
    std::string plural_id;             // msgid_plural, empty when there is none
    std::vector<std::string> strings;  // msgstr, or msgstr[0], msgstr[1], ...
    bool fuzzy = false;
};

// The entries of the .po file at `path` (the header, msgid "", left out). Throws when the file
// cannot be read.
std::vector<PoEntry> read_po(const std::filesystem::path& path);

// The languages of po/LINGUAS in `po_dir`, in their order.
std::vector<std::string> linguas(const std::filesystem::path& po_dir);

// The msgstr of the entry with msgid `id` (no context), or "" when there is none.
std::string translation(const std::vector<PoEntry>& entries, const std::string& id);

}  // namespace brackwell::test
