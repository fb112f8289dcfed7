#pragma once
// The plain services of the local back-end: server time, the country lookup, level
// data, the in-house log, attribution links, update lists, the eCPM cap and the
// message centre. Each adds its tables, its seed members and its routes.
#include "server/Backend.h"

namespace TivraBackend {

void RegisterPlainServices(Backend& backend);

// "a=1&b=x=y" split at "&" and each piece at its first "=", nothing decoded: the
// enciphered queries carry their values as they are.
Wire::Pairs SplitPlain(std::string_view text);

}  // namespace TivraBackend
