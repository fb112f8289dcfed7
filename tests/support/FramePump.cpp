#include "tests/support/FramePump.h"

#include "engine/core/Application.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/MainThread.h"

namespace testing_support {

FramePump::FramePump() {
    engine::MainThread::Capture();
    engine::FrameLoop::ResetForTests();
    engine::Application::ResetForTests();
    engine::Application::SetPlaying(true);
}

FramePump::~FramePump() {
    engine::FrameLoop::ResetForTests();
    engine::Application::ResetForTests();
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

}  // namespace testing_support
