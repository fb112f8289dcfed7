#pragma once
// The core module's handler marker, its older handler interfaces, the handler and camera
// lookups on a scene object, and the share entry points that do nothing in this build.
#include <any>
#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"

namespace TivraModule::Core {

class IHandlerBase {
  public:
    virtual ~IHandlerBase() = default;
    virtual std::int32_t DoDataExchange() = 0;
};

class IDirector : public IHandlerBase {};
class IGameScene : public IHandlerBase {
  public:
    virtual std::int32_t OnEnterScene(const std::any& param) = 0;
    virtual std::int32_t OnLeaveScene() = 0;
};
class IUIOverlay : public IHandlerBase {
  public:
    virtual std::int32_t OnEnterUIOveray(const std::any& param) = 0;
    virtual std::int32_t OnLeaveUIOveray() = 0;
};
class IPopupWnd : public IHandlerBase {
  public:
    virtual std::int32_t OnEnterPopup(const std::any& param) = 0;
    virtual std::int32_t OnLeavePopup() = 0;
};
class IWidget : public IHandlerBase {};

namespace SceneObjectExtension {

// The first component of the object that is a handler; null when none.
IHandlerBase* GetHandler(const engine::GameObject* go);
// From the object up to its root: the first active camera on or under a level's handler.
engine::Camera* FindCameraForObject(const engine::GameObject* go);

}  // namespace SceneObjectExtension

class Share {
  public:
    static void SendFeedback() {}
    static void ShowPrivacyPolicyNotice() {}
};

}  // namespace TivraModule::Core
