/*
 * Moves the data root between a byte stream and its protocol-buffer message, turning protobuf's
 * true-or-false results into TivraException so that a caller never receives a half-parsed Root.
 */
#include "platform/data/DataRootWire.h"

#include <iterator>
#include <string>

#include "foundation/diagnostics/TivraException.h"

namespace TivraPlatform {

Data::Wire::Root DataRootWire::ReadRoot(std::istream& in) {
    // Raw buffer iterators keep bytes that look like whitespace, which formatted extraction would
    // skip.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw TivraModule::TivraException("Data.Root: the stream could not be read");
    Data::Wire::Root root;
    if (!root.ParseFromString(bytes)) throw TivraModule::TivraException("Data.Root: invalid wire data");
    return root;
}

void DataRootWire::WriteRoot(const Data::Wire::Root& root, std::ostream& out) {
    if (!root.SerializeToOstream(&out))
        throw TivraModule::TivraException("Data.Root: the stream refused the bytes");
}

}  // namespace TivraPlatform
