#pragma once
// Stand-in of the cross-app user profile service's purchase report until its item lands:
// it records the report and answers at once. The store calls it without waiting.
#include <string>
#include <vector>

#include "engine/tasks/Task.h"

namespace Backend {

class QuibelHelper {
  public:
    static engine::Task<void> UpdatePurchase(std::string purchaseItem, std::string purchasePrice) {
        Reports().push_back(purchaseItem + " " + purchasePrice);
        co_return;
    }
    // "<item> <price>" per report, in order (tests).
    static std::vector<std::string>& Reports() {
        static std::vector<std::string> reports;
        return reports;
    }
};

}  // namespace Backend
