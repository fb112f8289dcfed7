/*
 * Moves and scales an object so that a layout made for a reference aspect fits the camera's real
 * one. Awake captures the authored position and scale, then RecalcLayout picks the camera and the
 * reference aspect and passes the real aspect to two steps. The first positions along x, the
 * second along y and only when the view is narrower than the reference. Both start from the
 * captured position, and exceptions raised in the guarded methods come back as the Fail code.
 */
#include "presentation/legacy/GUIAnchor2.h"

#include <fmt/format.h>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Transform.h"
#include "engine/render/Display.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule {

namespace {

// The properties of a nested object ({} when the key holds something else).
engine::TemplateProperties Sub(const engine::TemplateProperties& p, const char* key) {
    static const engine::TemplateJson empty = engine::TemplateJson::object();
    const auto& json = p.json();
    auto it = json.find(key);
    const engine::TemplateJson& node = (it != json.end() && it->is_object()) ? *it : empty;
    return engine::TemplateProperties(node, p.templateName(), p.componentType(), {});
}

}  // namespace

std::string GUIAnchor2::Range::ToString() const {
    return fmt::format("min({0}), max({1})", min, max);
}

void GUIAnchor2::Awake() {
    // Offsets are computed from these captured values, so they must be stored before the first
    // RecalcLayout.
    position = transform()->position();
    localScale = transform()->localScale();
    RecalcLayout();
}

engine::Camera& GUIAnchor2::Camera() const {
    if (!viewCamera) throw TivraException("GUIAnchor2 : there is no camera");
    return *viewCamera;
}

bool GUIAnchor2::IsPortrate() {
    using engine::Display;
    using engine::ScreenOrientation;
    switch (Display::orientation()) {
        case ScreenOrientation::Portrait:
        case ScreenOrientation::PortraitUpsideDown:
            return true;
        case ScreenOrientation::LandscapeLeft:
        case ScreenOrientation::LandscapeRight:
            return false;
        case ScreenOrientation::AutoRotation:
            // With auto-rotation, portrait holds only when neither landscape direction is allowed.
            if (Display::autorotateToLandscapeLeft()) return false;
            return !Display::autorotateToLandscapeRight();
    }
    return true;
}

std::int32_t GUIAnchor2::RecalcLayout() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        if (!viewCamera) {
            if ((anchor.left && anchor.right) || (anchor.top && anchor.bottom))
                engine::Console::LogWarning("Invalid Camera !!!");
            // The main camera stands in whenever none is set; the warning covers only objects
            // anchored to two opposite sides.
            viewCamera = engine::Camera::main();
        }
        engine::Camera& camera = Camera();
        float a = camera.aspect();
        if (engine::Application::isEditor()) {
            _aspect = a > 1.0f ? LandscapeAspect : PortraitAspect;
        } else {
            _aspect = IsPortrate() ? PortraitAspect : LandscapeAspect;
        }
        const float R = _aspect;
        if ((R > 1.0f && a < 1.0f) || (R < 1.0f && a > 1.0f)) {
            if (a == 0.0f) throw TivraException("GUIAnchor2 : the camera has no aspect");
            // Reference and camera disagree on orientation, so the ratio is turned over: a
            // reference of 0.5 with a camera at 2 compares as 0.5 and needs no change.
            a = 1.0f / a;
        }
        if (a == R) return TivraConstants::Success;
        // Both bounds are exclusive; an aspect outside them leaves the object untouched and still
        // counts as success.
        if (range.min < a && a < range.max) {
            RecalcLayoutNormal(a);
            RecalcLayoutOrthgraphic(a);
        }
        return TivraConstants::Success;
    };
}

std::int32_t GUIAnchor2::RecalcLayoutNormal(float a) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        engine::Camera& camera = Camera();
        const float R = _aspect;
        if (R == 0.0f) throw TivraException("GUIAnchor2 : no reference aspect");
        const float cx = camera.transform()->position().x;
        const float S = camera.orthographicSize();
        const float r = rate;
        float x = position.x;
        if (anchor.left && anchor.right) {
            // Stretches the distance from the camera's centre: x 3, centre 1, a / R of 1.5 and
            // rate 1 give 2 * 1.5 + 1 = 4.
            x = (position.x - cx) * a / R * r + cx;
        } else if (anchor.left) {
            // Half the view's width is S * aspect, so the left edge lies S * (R - a) away from its
            // reference place: with S 5, R 0.5, a 0.75 and rate 1 the object moves 1.25 to the
            // left.
            x = position.x + r * S * (R - a);
        } else if (anchor.right) {
            x = position.x - r * S * (R - a);
        }
        if (anchor.left || anchor.right) transform()->SetPosition({x, position.y, position.z});
        if (scale == eScaleType::ALL) {
            transform()->SetLocalScale(transform()->localScale() * (r * a / R));
        } else if (scale == eScaleType::HORIZON) {
            transform()->SetLocalScale({localScale.x * r * a / R, localScale.y, localScale.z});
        }
        return TivraConstants::Success;
    };
}

std::int32_t GUIAnchor2::RecalcLayoutOrthgraphic(float a) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        engine::Camera& camera = Camera();
        const float R = _aspect;
        if (!(R > a)) return TivraConstants::Success;
        if (a == 0.0f) throw TivraException("GUIAnchor2 : the camera has no aspect");
        const float cy = camera.transform()->position().y;
        const float S = camera.orthographicSize();
        const float r = rate;
        float y = position.y;
        if (anchor.top && anchor.bottom) {
            y = (position.y - cy) * R / a * r + cy;
        } else if (anchor.top) {
            // Keeping the reference width in a narrower view takes a half-height of S * R / a, and
            // the object follows the extra part: S 5, R 0.75, a 0.5 and rate 1 move it up by 2.5.
            y = position.y + (R / a - 1.0f) * S * r;
        } else if (anchor.bottom) {
            y = position.y - (R / a - 1.0f) * S * r;
        }
        if (anchor.top || anchor.bottom) transform()->SetPosition({position.x, y, position.z});
        if (scale == eScaleType::ORTH_ALL) {
            transform()->SetLocalScale(transform()->localScale() * (R * r / a));
        } else if (scale == eScaleType::ORTH_HORIZON) {
            transform()->SetLocalScale({localScale.x, localScale.y * R * r / a, localScale.z});
        }
        return TivraConstants::Success;
    };
}

void GUIAnchor2::ReadProperties(const engine::TemplateProperties& p) {
    if (auto* camera = p.GetReference<engine::Camera>("viewCamera")) viewCamera = camera;
    if (p.Has("range")) {
        auto sub = Sub(p, "range");
        // A missing key keeps the value already set.
        range.min = sub.Get<float>("min", range.min);
        range.max = sub.Get<float>("max", range.max);
    }
    if (p.Has("anchor")) {
        auto sub = Sub(p, "anchor");
        anchor.left = sub.Get<bool>("left", anchor.left);
        anchor.right = sub.Get<bool>("right", anchor.right);
        anchor.top = sub.Get<bool>("top", anchor.top);
        anchor.bottom = sub.Get<bool>("bottom", anchor.bottom);
    }
    if (p.Has("scale")) {
        static const char* names[] = {"NONE", "ALL", "HORIZON", "ORTH_ALL", "ORTH_HORIZON"};
        const engine::TemplateJson& node = p.json().at("scale");
        // -1 stays for an unknown name or another JSON type, so the range test below reports it
        // and scale keeps its value.
        int value = -1;
        if (node.is_string()) {
            for (int i = 0; i < 5; ++i) {
                // The index becomes the enum value, so the list must stay in the order of
                // eScaleType; "HORIZON" gives 2.
                if (node.get<std::string>() == names[i]) value = i;
            }
        } else if (node.is_number_integer()) {
            value = node.get<int>();
        }
        if (value >= 0 && value <= 4)
            scale = static_cast<eScaleType>(value);
        else
            p.ReportError("scale", "is not a scale type");
    }
    rate = p.Get<float>("rate", rate);
}

}  // namespace TivraModule
