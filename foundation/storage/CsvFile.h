#pragma once
// Line-oriented comma-separated values: one text line is one row; a value holding a comma
// or a double quote is quoted with inner quotes doubled; a line feed inside a value travels
// as the two characters backslash and n, so a row never spans two lines. An empty line ends
// reading like the end of input.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace TivraModule::Core {

// The values of one line. One row is meant to be reused for every line of a file: reading
// overwrites it in place.
class CsvRow : public std::vector<std::string> {
  public:
    CsvRow() = default;
    using std::vector<std::string>::vector;
    // The line last read (backslash-n already turned into line feeds) or written (escaped,
    // without its line end); none on a new row and after reading past the end.
    std::optional<std::string> LineText;
};

// Reads UTF-8 text (a leading byte-order mark is skipped); lines end at "\n", "\r" or
// "\r\n". The stream is the caller's and must outlive the reader.
class CsvFileReader {
  public:
    explicit CsvFileReader(std::istream& stream);
    // A file that cannot be opened makes every ReadRow fail (logged), never the constructor.
    explicit CsvFileReader(const std::filesystem::path& path);

    // True when a non-empty line was read into the row; false at the end of input, on an
    // empty line, or on failure (logged as a warning).
    bool ReadRow(CsvRow& row);

  private:
    std::optional<std::string> ReadLine();

    std::unique_ptr<std::ifstream> file_;
    std::istream* stream_ = nullptr;
    std::string path_;
    bool bomChecked_ = false;
};

// Writes UTF-8 without a byte-order mark, each row followed by "\n". The stream is the
// caller's and must outlive the writer; a path's file is created or emptied.
class CsvFileWriter {
  public:
    explicit CsvFileWriter(std::ostream& stream);
    explicit CsvFileWriter(const std::filesystem::path& path);

    // Success when the line was written, Fail (logged as a warning) otherwise.
    std::int32_t WriteRow(CsvRow& row);
    // Pushes buffered lines to the file or stream.
    void Flush();

  private:
    std::unique_ptr<std::ofstream> file_;
    std::ostream* stream_ = nullptr;
    std::string path_;
};

}  // namespace TivraModule::Core
