#include "engine/core/Object.h"

#include <vector>

namespace engine {

namespace detail {
const std::uint32_t* slotGenerations = nullptr;
std::uint32_t slotCount = 0;
}  // namespace detail

namespace {

struct SlotTable {
    std::vector<std::uint32_t> generations{0};  // slot 0 is never used
    std::vector<std::uint32_t> freeSlots;
    int lastInstanceId = 0;
};

Object::HostTeardown hostTeardown = nullptr;

SlotTable& Table() {
    static SlotTable* table = new SlotTable();  // outlives static objects destroyed at exit
    return *table;
}

}  // namespace

Object::Object() {
    auto& t = Table();
    instanceId_ = ++t.lastInstanceId;
    if (!t.freeSlots.empty()) {
        slot_ = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        slot_ = static_cast<std::uint32_t>(t.generations.size());
        t.generations.push_back(0);
        detail::slotGenerations = t.generations.data();
        detail::slotCount = static_cast<std::uint32_t>(t.generations.size());
    }
    generation_ = ++t.generations[slot_];  // odd: alive
}

Object::~Object() {
    // Last resort for objects outside the scene tree: a derived part is gone already.
    TearDownHosted();
    auto& t = Table();
    ++t.generations[slot_];  // even: gone
    t.freeSlots.push_back(slot_);
}

void Object::SetHostTeardown(HostTeardown teardown) {
    hostTeardown = teardown;
}

void Object::TearDownHosted() {
    if (hostedRoutines_ > 0 && hostTeardown != nullptr) hostTeardown(*this);
}

}  // namespace engine
