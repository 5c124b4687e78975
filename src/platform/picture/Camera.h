#pragma once

#include "platform/art/Color.h"
#include "platform/core/Component.h"
#include "platform/picture/Geometry.h"
#include "platform/picture/Interpolation.h"

namespace Engine {

/// Maps world units (y up) to reference pixels (y down) for an orthographic
/// view: `Size` is half the visible height in world units.
struct OrthoProjection {
    Vector2 Center;
    float Size = 5;

    float PixelsPerUnit() const { return float(REFERENCE_HEIGHT) / (2 * Size); }
    Vector2 WorldToScreen(Vector2 world) const;
    Vector2 ScreenToWorld(Vector2 screen) const;
    /// The world rectangle the reference area shows.
    Rect VisibleWorld() const;
};

/// An orthographic camera. The main camera (tagged "MainCamera", else the
/// first enabled one) draws the world sprites of the loaded scenes.
class Camera : public Component {
public:
    float OrthographicSize = 5;
    Color BackgroundColor = Color::FromBytes(49, 77, 121);

    /// The main camera of the loaded scenes, or null.
    static Camera* Main();

    /// The projection at the camera's drawn (interpolated) position.
    OrthoProjection Projection(float alpha = 1) const;
    Vector2 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector2 screen) const;

    MotionHistory& Motion() { return motion; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnSceneChanged(Scene& previous) override;

private:
    MotionHistory motion;
};

} // namespace Engine
