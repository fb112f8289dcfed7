#pragma once
// The protocol-buffer model of a data type, as the data container uses it. The game's data
// model specialises DataModel<T> for each type it ships:
//   static std::shared_ptr<T> Deserialize(std::istream& in);   // the whole stream; throws on malformed data
//   static void Serialize(const T& value, std::ostream& out);  // zero fields written explicitly
// A new model is used for every load (no state is kept between loads).
#include <type_traits>

namespace TivraPlatform {

template <typename T>
struct DataModel {
    static_assert(!std::is_same_v<T, T>, "DataModel<T> must be specialised for the data type");
};

}  // namespace TivraPlatform
