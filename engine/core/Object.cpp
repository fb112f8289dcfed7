#include "engine/core/Object.h"

#include <vector>

namespace engine {
namespace {

struct SlotTable {
    std::vector<std::uint32_t> generations{0};  // slot 0 is never used
    std::vector<bool> live{false};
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
        t.live.push_back(false);
    }
    generation_ = ++t.generations[slot_];
    t.live[slot_] = true;
}

Object::~Object() {
    // Last resort for objects outside the scene tree: a derived part is gone already.
    TearDownHosted();
    auto& t = Table();
    t.live[slot_] = false;
    ++t.generations[slot_];
    t.freeSlots.push_back(slot_);
}

void Object::SetHostTeardown(HostTeardown teardown) {
    hostTeardown = teardown;
}

void Object::TearDownHosted() {
    if (hostedRoutines_ > 0 && hostTeardown != nullptr) hostTeardown(*this);
}

bool Object::IsAlive(std::uint32_t slot, std::uint32_t generation) {
    auto& t = Table();
    return slot > 0 && slot < t.generations.size() && t.live[slot] && t.generations[slot] == generation;
}

}  // namespace engine
