#pragma once
// The floors of cmake/layers.txt as the include lines see them: a source file includes
// "<folder>/..." of its own floor or an earlier one, a later floor's facade header, or a
// header an "allow" line lets that file take. The library check in cmake/Tivra.cmake reads
// the same table.
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace LayerCheck {

struct Table {
    std::map<std::string, int> floors;                         // folder -> floor
    std::vector<std::string> facadeHeaders;                    // path patterns
    std::vector<std::pair<std::string, std::string>> allowed;  // source pattern, header pattern
    std::vector<std::string> errors;                           // lines that are not table lines
};

struct Violation {
    std::string file;  // relative to the root, '/'-separated
    int line = 0;
    std::string header;
    bool operator==(const Violation&) const = default;
};

Table ReadTable(const std::filesystem::path& file);
// "dir/" matches everything under dir, "dir/*" the files directly in dir, anything else one path.
bool Matches(const std::string& pattern, const std::string& path);
// Every wrong-way include line of the sources under root's floor folders, in path order.
std::vector<Violation> Check(const std::filesystem::path& root, const Table& table);

}  // namespace LayerCheck
