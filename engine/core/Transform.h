#pragma once
// A scene object's place: local position, rotation and scale under its parent, and the
// hierarchy seen from the object (parent, ordered children, sibling index, paths).
// Every GameObject has exactly one; a derived transform (the UI's rect transform) can
// replace it through AddComponent, keeping the local values.
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Transform : public Component {
  public:
    Transform() = default;

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 position);
    Vector3 position() const;
    void SetPosition(Vector3 position);

    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion rotation);
    Quaternion rotation() const;
    void SetRotation(Quaternion rotation);
    // Euler angles in degrees, each read back in [0, 360).
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }

    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 scale);
    // The product of the scales up the tree (exact without rotated non-uniform scales).
    Vector3 lossyScale() const;

    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 forward() const { return rotation() * Vector3::forward(); }

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    Vector3 TransformPoint(Vector3 localPoint) const;
    // A zero scale on the way maps that axis to 0.
    Vector3 InverseTransformPoint(Vector3 worldPoint) const;
    Vector3 TransformDirection(Vector3 localDirection) const { return rotation() * localDirection; }
    Vector3 InverseTransformDirection(Vector3 worldDirection) const {
        return Quaternion::Inverse(rotation()) * worldDirection;
    }
    Vector3 TransformVector(Vector3 localVector) const;
    Vector3 InverseTransformVector(Vector3 worldVector) const;

    // Set by any change of the local values or the parent; cleared by its readers.
    bool hasChanged = false;

    Transform* parent() const;
    // Moves the object under `parent` (nullptr: a root of its current scene), last among
    // its siblings. worldPositionStays keeps its world position, rotation and scale.
    // Cycles and destroyed parents are refused with an error.
    bool SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root() const;
    bool IsChildOf(const Transform* ancestor) const;

    int childCount() const;
    Transform* GetChild(int index) const;  // nullptr out of range
    // A child by relative path ("Body/Icon"), inactive children included; nullptr if none.
    Transform* Find(std::string_view path) const;

    // Position among the parent's children (or the scene's roots).
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);  // clamped into range
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // Reads "position", "rotation" (Euler degrees) and "scale", each [x, y] or [x, y, z].
    void ReadProperties(const TemplateProperties& properties) override;
    // Copies the local values onto the target's transform.
    Component* CloneInto(GameObject& target) const override;
    // The local values copied by CloneInto are the state; nothing to re-read.
    void CopyReferences(const Component& source, const CloneContext& context) override;

  protected:
    friend class GameObject;
    // Takes the local values of the transform this one replaces or copies; a derived
    // transform extends it with its own fields.
    virtual void CopyLocalFrom(const Transform& other);

    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_{1, 1, 1};
};

}  // namespace engine
