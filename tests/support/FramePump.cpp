#include "tests/support/FramePump.h"

#include "engine/core/Application.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThread.h"
#include "engine/core/TestResets.h"
#include "engine/core/Transform.h"

namespace testing_support {

FramePump::FramePump() {
    engine::MainThread::Capture();
    engine::Application::SetPlaying(true);
}

// A case may build several worlds one after the other (two tables, a page per row): each
// goes with its pump, as the test main's reset after the case would take it.
FramePump::~FramePump() {
    engine::TestResets::RunAll();
}

void FramePump::Frame(double delta) {
    clock_->Advance(delta);
    engine::FrameLoop::RunFrame(delta);
}

void FramePump::Frames(int count, double delta) {
    for (int i = 0; i < count; ++i) Frame(delta);
}

void FramePump::Seconds(double seconds, double delta) {
    double elapsed = 0;
    while (elapsed + 1e-9 < seconds) {
        Frame(delta);
        elapsed += delta;
    }
}

bool FramePump::Until(const std::function<bool()>& predicate, int maxFrames, double delta) {
    for (int i = 0; i < maxFrames; ++i) {
        if (predicate()) return true;
        Frame(delta);
    }
    return predicate();
}

namespace {

engine::GameObject* FindByName(engine::Transform* t, std::string_view name) {
    for (int i = 0; i < t->childCount(); ++i) {
        engine::GameObject* child = t->GetChild(i)->gameObject();
        if (!child->activeSelf()) continue;
        if (child->GetName() == name) return child;
        if (engine::GameObject* found = FindByName(child->transform(), name)) return found;
    }
    return nullptr;
}

}  // namespace

engine::GameObject* FramePump::FindControl(std::string_view nameOrPath) const {
    engine::GameObject* scope = ControlScope();
    if (scope == nullptr) {
        if (scope_) return nullptr;  // a scope that has nothing open holds no controls
        return engine::GameObject::Find(nameOrPath);
    }
    if (nameOrPath.find('/') != std::string_view::npos) {
        engine::Transform* t = scope->transform()->Find(nameOrPath);
        return t != nullptr && t->gameObject()->activeInHierarchy() ? t->gameObject() : nullptr;
    }
    return FindByName(scope->transform(), nameOrPath);
}

}  // namespace testing_support
