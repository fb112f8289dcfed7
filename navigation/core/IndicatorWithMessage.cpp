/*
 * Keeps one shared busy indicator and draws its curtain, message and spinner. The static calls
 * find the shared component through Instance() and forward to the member calls that touch the
 * scene objects; Show and Hide build it from the template when there is none, while Text and
 * SetText work only with one that is already there. ReadProperties has to fill the four references
 * before ShowInternal can succeed. The status calls run under the guard, so a missing template or
 * reference is logged and answered with Fail instead of reaching the caller. Spinner turns itself
 * frame by frame, independent of the rest.
 */
#include "navigation/core/IndicatorWithMessage.h"

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "foundation/diagnostics/TivraException.h"
#include "navigation/core/NavigationGuard.h"
#include "navigation/core/NavigationModule.h"

namespace Navlor {

namespace {
// Holds the one shared reference. Both statics are set up on the first call, so the reset hook is
// registered once, before the reference can be filled.
engine::Ref<IndicatorWithMessage>& Instance() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Navlor::IndicatorWithMessage", &IndicatorWithMessage::ResetForTests);
    static engine::Ref<IndicatorWithMessage> ref;
    return ref;
}
}  // namespace

IndicatorWithMessage* IndicatorWithMessage::instance() {
    return Instance().Get();
}

IndicatorWithMessage* IndicatorWithMessage::CreateFromTemplate() {
    // The template can only be built once its component types are registered, so the module is
    // installed first; repeated calls return at once.
    NavigationModule::Install();
    engine::GameObject* go = engine::Instantiate(kTemplateName);
    if (go == nullptr)
        throw TivraModule::InvalidOperationException("IndicatorWithMessage template is missing");
    auto* component = go->GetComponent<IndicatorWithMessage>();
    if (component == nullptr) {
        // The object already stands in the scene here, so it is destroyed before the throw;
        // otherwise each failed attempt would leave one behind.
        engine::Destroy(go);
        throw TivraModule::InvalidOperationException(
            "IndicatorWithMessage template has no IndicatorWithMessage");
    }
    // Locks outlive the scene that first asked for them.
    engine::DontDestroyOnLoad(go);
    return component;
}

std::int32_t IndicatorWithMessage::Initialize() {
    return NAVLOR_GUARD_STATUS() {
        // A destroyed indicator tests as empty too, so this also replaces one that was lost.
        if (!Instance()) Instance() = CreateFromTemplate();
        return TivraConstants::Success;
    };
}

std::int32_t IndicatorWithMessage::Show(bool enableCurtain, const std::string& message,
                                        bool enableIndicator) {
    return NAVLOR_GUARD_STATUS() {
        // Initialize catches its own failure and only returns Fail, which is not looked at here.
        // The null check below is what turns a failed creation into this call's own failure.
        if (!Instance()) Initialize();
        IndicatorWithMessage* target = Instance().Get();
        if (target == nullptr)
            throw TivraModule::NullReferenceException("IndicatorWithMessage.instance is null");
        return target->ShowInternal(enableCurtain, message, enableIndicator);
    };
}

std::int32_t IndicatorWithMessage::Hide() {
    return NAVLOR_GUARD_STATUS() {
        if (!Instance()) Initialize();
        IndicatorWithMessage* target = Instance().Get();
        if (target == nullptr)
            throw TivraModule::NullReferenceException("IndicatorWithMessage.instance is null");
        return target->HideInternal();
    };
}

std::string IndicatorWithMessage::Text() {
    return NAVLOR_GUARD_ZERO() {
        // Asking for the text never creates an indicator.
        IndicatorWithMessage* target = Instance().Get();
        return target != nullptr ? target->InternalText() : std::string();
    };
}

std::int32_t IndicatorWithMessage::SetText(const std::string& text) {
    return NAVLOR_GUARD_STATUS() {
        IndicatorWithMessage* target = Instance().Get();
        if (target == nullptr)
            throw TivraModule::NullReferenceException("IndicatorWithMessage.instance is null");
        return target->SetInternalText(text);
    };
}

std::int32_t IndicatorWithMessage::ShowInternal(bool enableCurtain, const std::string& showMessage,
                                                bool enableIndicator) {
    return NAVLOR_GUARD_STATUS() {
        gameObject()->SetActive(true);
        if (engine::Camera* camera = engine::Camera::main()) {
            // Placed once per show, at the camera's position plus its forward vector: a camera at
            // (0, 0, -10) looking along (0, 0, 1) puts the box at (0, 0, -9). Without a main
            // camera the box keeps its last place.
            if (engine::Transform* box = boxCollider_.Get()) {
                engine::Transform* eye = camera->transform();
                box->SetPosition(eye->position() + eye->forward());
            }
        }
        engine::Image* image = curtain_.Get();
        engine::Text* label = message_.Get();
        engine::GameObject* spinner = indicator_.Get();
        if (image == nullptr || label == nullptr || spinner == nullptr)
            throw TivraModule::NullReferenceException("IndicatorWithMessage references are not set");
        // With the curtain the spinner is turned on whatever enableIndicator says. Without it the
        // message is dropped and the flag decides: Show(false, "Wait", true) gives a clear
        // curtain, an empty label and a turning spinner, and Text() then answers "".
        if (enableCurtain) {
            image->SetColor({0, 0, 0, kCurtainAlpha});
            label->SetText(showMessage);
            spinner->SetActive(true);
        } else {
            image->SetColor(engine::Color::clear());
            label->SetText("");
            spinner->SetActive(enableIndicator);
        }
        return TivraConstants::Success;
    };
}

std::int32_t IndicatorWithMessage::HideInternal() {
    return NAVLOR_GUARD_STATUS() {
        gameObject()->SetActive(false);
        return TivraConstants::Success;
    };
}

std::string IndicatorWithMessage::InternalText() const {
    return NAVLOR_GUARD_ZERO() {
        engine::Text* label = message_.Get();
        return label != nullptr ? label->text() : std::string();
    };
}

std::int32_t IndicatorWithMessage::SetInternalText(const std::string& text) {
    return NAVLOR_GUARD_STATUS() {
        engine::Text* label = message_.Get();
        if (label == nullptr)
            throw TivraModule::NullReferenceException("IndicatorWithMessage.message is null");
        label->SetText(text);
        return TivraConstants::Success;
    };
}

void IndicatorWithMessage::ReadProperties(const engine::TemplateProperties& properties) {
    curtain_ = properties.GetReference<engine::Image>("curtain");
    message_ = properties.GetReference<engine::Text>("message");
    indicator_ = properties.GetReference<engine::GameObject>("indicator");
    boxCollider_ = properties.GetReference<engine::Transform>("boxCollider");
}

void IndicatorWithMessage::ResetForTests() {
    // With the reference let go, the next Show or Hide makes a new indicator from the template.
    Instance().Reset();
}

void Spinner::ReadProperties(const engine::TemplateProperties& properties) {
    // The current value serves as the fallback, so a template without this property keeps 360
    // degrees per second.
    degreesPerSecond_ = properties.Get<float>("degreesPerSecond", degreesPerSecond_);
}

void Spinner::Update() {
    // At 360 degrees per second and frames of 0.25 s the angle runs -90, -180, -270, then reaches
    // -360 and starts again at 0, which keeps it bounded. Both limits are tested because a
    // negative rate counts upwards.
    angle_ -= degreesPerSecond_ * static_cast<float>(engine::Time::unscaledDeltaTime());
    if (angle_ <= -360.0f || angle_ >= 360.0f) angle_ = 0;
    transform()->SetLocalRotation(engine::Quaternion::Euler({0, 0, angle_}));
}

}  // namespace Navlor
