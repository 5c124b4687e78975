/*
 * Composes world poses from local ones by recursing up through the parents, and turns world values
 * back into local ones before storing them. No world value is cached, so each read costs a step
 * per ancestor. The world setters go through the local setters, which call Touch so that the
 * change count moves on throughout the subtree.
 */
#include "platform/core/Transform.h"

#include "platform/core/GameObject.h"

namespace Engine {

Transform* Transform::Parent() const {
    GameObject* p = owner->Parent();
    return p ? &p->transform : nullptr;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    // Scale, then rotation, then translation; InverseTransformPoint undoes them in the opposite
    // order.
    Vector3 inParent = localRotation * Vector3::Scale(localScale, local) + localPosition;
    const Transform* p = Parent();
    return p ? p->TransformPoint(inParent) : inParent;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    const Transform* p = Parent();
    Vector3 inParent = p ? p->InverseTransformPoint(world) : world;
    Vector3 v = localRotation.Inverse() * (inParent - localPosition);
    // An axis scaled to about zero cannot be undone, so it gives 0 rather than infinity or NaN.
    auto div = [](float a, float b) { return std::fabs(b) > Mathf::EPSILON ? a / b : 0.0f; };
    return {div(v.x, localScale.x), div(v.y, localScale.y), div(v.z, localScale.z)};
}

Vector3 Transform::Position() const {
    const Transform* p = Parent();
    return p ? p->TransformPoint(localPosition) : localPosition;
}

void Transform::Touch() {
    ++changes;
    for (size_t i = 0, n = owner->ChildCount(); i < n; ++i) owner->Child(i)->transform.Touch();
}

void Transform::SetLocalPosition(Vector3 p) {
    const bool moved = p != localPosition;
    localPosition = p;
    if (moved) Touch();
}

void Transform::SetLocalRotation(Quaternion q) {
    localRotation = q.Normalized();
    // Counts as a change even when the rotation is the same, unlike position and scale.
    Touch();
}

void Transform::SetLocalScale(Vector3 s) {
    const bool changed = s != localScale;
    localScale = s;
    if (changed) Touch();
}

void Transform::SetPosition(Vector3 world) {
    const Transform* p = Parent();
    SetLocalPosition(p ? p->InverseTransformPoint(world) : world);
}

Quaternion Transform::Rotation() const {
    const Transform* p = Parent();
    return p ? (p->Rotation() * localRotation).Normalized() : localRotation;
}

void Transform::SetRotation(Quaternion world) {
    const Transform* p = Parent();
    SetLocalRotation(p ? p->Rotation().Inverse() * world : world);
}

Vector3 Transform::LossyScale() const {
    const Transform* p = Parent();
    return p ? Vector3::Scale(p->LossyScale(), localScale) : localScale;
}

} // namespace Engine
