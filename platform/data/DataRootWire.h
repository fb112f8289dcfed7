#pragma once
// Reading and writing the data root's wire messages (generated from DataRoot.proto). The
// game's data model builds its own records from these.
#include <istream>
#include <ostream>

#include "platform/data/DataRoot.pb.h"

namespace TivraPlatform {

class DataRootWire {
  public:
    // The whole stream as one Root; TivraException on malformed data. Unknown fields are skipped.
    static Data::Wire::Root ReadRoot(std::istream& in);
    // TivraException when the stream refuses the bytes.
    static void WriteRoot(const Data::Wire::Root& root, std::ostream& out);
};

}  // namespace TivraPlatform
