#pragma once
// Receives the device facts the platform collects at start-up ("app_id", "app_ver",
// "device_model", "store_type") and keeps nothing of them.
#include <string>
#include <utility>
#include <vector>

namespace TivraModule {

class TraceListener {
  public:
    using Table = std::vector<std::pair<std::string, std::string>>;
    static void Init(const Table& table);
};

}  // namespace TivraModule
