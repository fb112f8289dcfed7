/*
 * Reads a table that puts folders on numbered floors and reports source lines that include a
 * header from a later floor. ReadTable turns the text into floors, facade patterns, allowed pairs
 * and unreadable lines. Check then walks each floor folder, takes the quoted name from each
 * include line and uses Matches to see whether a facade or an allowed pair excuses it. Violations
 * are returned as data, and nothing is printed.
 */
#include "tests/layers/LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <tuple>

namespace LayerCheck {
namespace {

std::vector<std::string> Fields(const std::string& line) {
    // Without a '#', find returns npos and substr keeps the whole line. A blank or comment-only
    // line gives no fields, which ReadTable skips.
    std::istringstream in(line.substr(0, line.find('#')));
    std::vector<std::string> fields;
    for (std::string field; in >> field;) fields.push_back(field);
    return fields;
}

std::string FirstFolder(const std::string& path) {
    auto slash = path.find('/');
    // A name without a slash gives an empty folder. No floor has an empty name, so Check lets such
    // an include pass.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The quoted name of an include line, or empty. Only "#include" at the line's start counts,
// so a commented-out include is not one.
std::string IncludedName(const std::string& line) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return {};
    // Blanks may stand on either side of the '#', so "  # include "a/b.h"" gives a/b.h. An include
    // in angle brackets fails the quote test below and gives an empty name.
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return {};
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || line[i] != '"') return {};
    auto end = line.find('"', i + 1);
    return end == std::string::npos ? std::string() : line.substr(i + 1, end - i - 1);
}

bool IsSource(const std::filesystem::path& path) {
    static const std::vector<std::string> kExtensions{".h", ".hpp", ".cpp", ".cc", ".inl"};
    return std::find(kExtensions.begin(), kExtensions.end(), path.extension().string()) != kExtensions.end();
}

}  // namespace

Table ReadTable(const std::filesystem::path& file) {
    Table table;
    std::ifstream in(file);
    if (!in) {
        table.errors.push_back("cannot read " + file.string());
        return table;
    }
    int floor = 0;
    for (std::string line; std::getline(in, line);) {
        auto fields = Fields(line);
        if (fields.empty()) continue;
        const std::string kind = fields[0];
        if (kind == "floor" && fields.size() > 1) {
            // Folders on one line share a floor and may include each other: "floor a b" then
            // "floor c" gives a and b 0 and c 1. The order of the lines in the table is therefore
            // the layering itself.
            for (std::size_t i = 1; i < fields.size(); ++i) table.floors[fields[i]] = floor;
            ++floor;
        } else if (kind == "facade" && fields.size() > 2) {
            // Patterns start at the third word; the second is required but not stored.
            table.facadeHeaders.insert(table.facadeHeaders.end(), fields.begin() + 2, fields.end());
        } else if (kind == "allow" && fields.size() == 3) {
            // Library pairs are the configure check's; path pairs are ours.
            if (fields[1].find('/') != std::string::npos) table.allowed.emplace_back(fields[1], fields[2]);
        } else {
            // Collects the line and reads on, so one pass shows each bad line. A bare "floor" ends
            // up here as well.
            table.errors.push_back(line);
        }
    }
    return table;
}

bool Matches(const std::string& pattern, const std::string& path) {
    if (pattern.ends_with("/*")) {
        std::string folder = pattern.substr(0, pattern.size() - 1);
        return path.starts_with(folder) && path.find('/', folder.size()) == std::string::npos &&
               path.size() > folder.size();
    }
    if (pattern.ends_with("/")) return path.starts_with(pattern);
    return path == pattern;
}

std::vector<Violation> Check(const std::filesystem::path& root, const Table& table) {
    std::vector<Violation> violations;
    for (const auto& [folder, floor] : table.floors) {
        std::filesystem::path dir = root / folder;
        // A floor folder missing under root is skipped, so a small tree can be checked against the
        // full table.
        if (!std::filesystem::is_directory(dir)) continue;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            if (entry.is_regular_file() && IsSource(entry.path())) files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& path : files) {
            // Relative to root and with '/' on each platform, the form in which the table writes
            // its patterns.
            const std::string file = std::filesystem::relative(path, root).generic_string();
            std::ifstream in(path);
            int number = 0;
            for (std::string line; std::getline(in, line);) {
                ++number;
                // Normalised, so "hub/../" cannot walk out of a facade folder.
                const std::string header =
                    std::filesystem::path(IncludedName(line)).lexically_normal().generic_string();
                auto target = table.floors.find(FirstFolder(header));
                // Passes headers from unlisted folders and from the same or an earlier floor.
                // Lines that are no quoted include also leave here, since their empty name has no
                // floor.
                if (target == table.floors.end() || target->second <= floor) continue;
                bool facade = std::any_of(table.facadeHeaders.begin(), table.facadeHeaders.end(),
                                          [&](const std::string& p) { return Matches(p, header); });
                // Both halves of one pair must match, so an exception for one file does not open
                // the header to its neighbours.
                bool allowed = std::any_of(table.allowed.begin(), table.allowed.end(), [&](const auto& pair) {
                    return Matches(pair.first, file) && Matches(pair.second, header);
                });
                if (!facade && !allowed) violations.push_back({file, number, header});
            }
        }
    }
    // The files were sorted as paths, folder by folder, which can differ from text order:
    // "a-b/x.h" sorts before "a/x.h" as text because '-' precedes '/'. Sorting by file text and
    // line gives callers one fixed order to compare with.
    std::sort(violations.begin(), violations.end(), [](const Violation& a, const Violation& b) {
        return std::tie(a.file, a.line) < std::tie(b.file, b.line);
    });
    return violations;
}

}  // namespace LayerCheck
