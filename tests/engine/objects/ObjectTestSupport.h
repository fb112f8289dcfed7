#pragma once
// A behaviour that writes its hooks to a shared log ("id.Hook"), with optional actions
// run inside its hooks, for the object tests.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace objects_test {

using Log = std::vector<std::string>;

class Recorder : public engine::Behaviour {
  public:
    Recorder(Log* log, std::string id) : log_(log), id_(std::move(id)) {}

    std::function<void()> onAwake;
    std::function<void()> onUpdate;
    std::function<void()> onLateUpdate;
    std::function<void()> onDestroy;
    bool recordFrames = true;  // Update, LateUpdate
    bool recordFixed = false;  // FixedUpdate: how many steps a frame takes depends on its delta

  protected:
    void Awake() override {
        Write("Awake");
        if (onAwake) onAwake();
    }
    void OnEnable() override { Write("OnEnable"); }
    void Start() override { Write("Start"); }
    void FixedUpdate() override {
        if (recordFixed) Write("FixedUpdate");
    }
    void Update() override {
        if (recordFrames) Write("Update");
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override {
        if (recordFrames) Write("LateUpdate");
        if (onLateUpdate) onLateUpdate();
    }
    void OnDisable() override { Write("OnDisable"); }
    void OnDestroy() override {
        Write("OnDestroy");
        if (onDestroy) onDestroy();
    }

  private:
    void Write(const char* hook) { log_->push_back(id_ + "." + hook); }

    Log* log_;
    std::string id_;
};

}  // namespace objects_test
