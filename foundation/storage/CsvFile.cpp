/*
 * Turns comma-separated text into rows of strings and back, one line at a time. Reading pulls a
 * raw line from the stream buffer, restores escaped line feeds, then splits it into values that
 * overwrite the caller's row. Writing runs the other way: it quotes and joins the values, escapes
 * line feeds and sends the finished line out in one piece. A file that did not open leaves the
 * stream pointer null, and the first read or write reports it.
 */
#include "foundation/storage/CsvFile.h"

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule::Core {
namespace {

// The search resumes after the inserted text, so a replacement that contains the pattern, as when
// one quote becomes two, cannot loop forever.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

// Callers must pass indexes in rising order from 0, so that an append lands exactly at the index.
void StoreValue(CsvRow& row, std::size_t index, std::string value) {
    if (row.size() > index) {
        row[index] = std::move(value);
    } else {
        row.push_back(std::move(value));
    }
}

}  // namespace

CsvFileReader::CsvFileReader(std::istream& stream) : stream_(&stream) {}

CsvFileReader::CsvFileReader(const std::filesystem::path& path)
    : file_(std::make_unique<std::ifstream>(path, std::ios::binary)), path_(path.string()) {
    if (file_->is_open()) stream_ = file_.get();
}

std::optional<std::string> CsvFileReader::ReadLine() {
    if (stream_ == nullptr) throw InvalidOperationException("Could not open file '" + path_ + "'.");
    // Working on the buffer directly leaves the stream's own end and fail flags untouched.
    std::streambuf* buffer = stream_->rdbuf();
    if (buffer == nullptr) throw InvalidOperationException("Cannot read from a closed stream.");
    using Traits = std::char_traits<char>;
    if (!bomChecked_) {
        // Set before the nested ReadLine below, so that call skips this block and the nesting
        // stops at one level.
        bomChecked_ = true;
        static constexpr unsigned char kBom[] = {0xEF, 0xBB, 0xBF};
        std::size_t matched = 0;
        while (matched < 3 && buffer->sgetc() != Traits::eof() &&
               static_cast<unsigned char>(Traits::to_char_type(buffer->sgetc())) == kBom[matched]) {
            buffer->sbumpc();
            ++matched;
        }
        if (matched != 0 && matched != 3) {
            // Not a mark after all: those bytes start the first line.
            std::string partial(reinterpret_cast<const char*>(kBom), matched);
            // For bytes EF BB 41, two match, the nested call reads "A", and the line becomes EF BB
            // 41 again. Input ending right after the partial mark still yields those bytes.
            std::optional<std::string> rest = ReadLine();
            return partial + rest.value_or("");
        }
    }
    Traits::int_type c = buffer->sbumpc();
    // Only end of input before any character gives no line; a last line without a line end is
    // still returned.
    if (c == Traits::eof()) return std::nullopt;
    std::string line;
    while (c != Traits::eof()) {
        const char ch = Traits::to_char_type(c);
        if (ch == '\n') break;
        if (ch == '\r') {
            if (buffer->sgetc() == Traits::to_int_type('\n')) buffer->sbumpc();
            break;
        }
        line += ch;
        c = buffer->sbumpc();
    }
    return line;
}

bool CsvFileReader::ReadRow(CsvRow& row) {
    return TIVRA_GUARD_ZERO(Utility) {
        row.LineText = ReadLine();
        // On this return the row's values are still those of the previous line; only LineText has
        // changed.
        if (!row.LineText || row.LineText->empty()) return false;
        std::string& line = *row.LineText;
        ReplaceAll(line, "\\n", "\n");

        std::size_t pos = 0;
        std::size_t count = 0;
        while (pos < line.size()) {
            std::string value;
            if (line[pos] == '"') {
                const std::size_t start = pos + 1;
                std::size_t scan = start;
                // Stays at the line's end when no closing quote is found, so the value then takes
                // the rest of the line.
                std::size_t end = line.size();
                while (true) {
                    const std::size_t quote = line.find('"', scan);
                    if (quote == std::string::npos) {
                        pos = line.size();
                        break;
                    }
                    // A doubled quote is content, so the scan jumps past both.
                    if (quote + 1 < line.size() && line[quote + 1] == '"') {
                        scan = quote + 2;
                        continue;
                    }
                    end = quote;
                    pos = quote + 1;
                    break;
                }
                // For "a""b",c the start is 1, the pair at 2 and 3 is skipped, and the closing
                // quote is at 5; the four characters a""b then shrink to a"b.
                value = line.substr(start, end - start);
                ReplaceAll(value, "\"\"", "\"");
                // Whatever follows the closing quote up to the next comma is dropped.
                const std::size_t comma = line.find(',', pos);
                pos = comma == std::string::npos ? line.size() : comma;
            } else {
                const std::size_t comma = line.find(',', pos);
                const std::size_t end = comma == std::string::npos ? line.size() : comma;
                value = line.substr(pos, end - pos);
                pos = end;
            }
            StoreValue(row, count, std::move(value));
            ++count;
            if (pos < line.size() && line[pos] == ',') ++pos;
        }
        // Cuts values left from a longer earlier row: after five values, a line with three leaves
        // three.
        row.resize(count);
        return true;
    };
}

CsvFileWriter::CsvFileWriter(std::ostream& stream) : stream_(&stream) {}

CsvFileWriter::CsvFileWriter(const std::filesystem::path& path)
    : file_(std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc)), path_(path.string()) {
    if (file_->is_open()) stream_ = file_.get();
}

std::int32_t CsvFileWriter::WriteRow(CsvRow& row) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        if (stream_ == nullptr) throw InvalidOperationException("Could not open file '" + path_ + "'.");
        std::string buffer;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) buffer += ',';
            const std::string& value = row[i];
            // Line feeds need no quoting, because they are escaped once the row is joined.
            if (value.find_first_of("\",") != std::string::npos) {
                std::string quoted = value;
                // Inner quotes are doubled before the outer pair is added, so the outer pair stays
                // single.
                ReplaceAll(quoted, "\"", "\"\"");
                buffer += '"';
                buffer += quoted;
                buffer += '"';
            } else {
                buffer += value;
            }
        }
        ReplaceAll(buffer, "\n", "\\n");
        if (!stream_->good()) throw InvalidOperationException("Cannot write to a closed stream.");
        stream_->write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        stream_->put('\n');
        if (!stream_->good()) throw InvalidOperationException("Writing the line failed.");
        // Reached only after a successful write, so a failed one keeps the earlier LineText.
        row.LineText = std::move(buffer);
        return TivraConstants::Success;
    };
}

// Does nothing when the file could not be opened.
void CsvFileWriter::Flush() {
    if (stream_ != nullptr) stream_->flush();
}

}  // namespace TivraModule::Core
