#pragma once

#include <optional>

#include "platform/picture/Gradient.h"
#include "platform/picture/Graphic.h"
#include "platform/picture/Sprite.h"

namespace Engine {

/// A sprite (or a plain colour without one) stretched over the element,
/// optionally only partly filled.
class Image : public Graphic {
public:
    enum class FillMethodEnum { Simple, Horizontal, Vertical, Radial360 };

    SpritePtr Sprite;
    /// Shown instead of Sprite while set.
    SpritePtr OverrideSprite;
    FillMethodEnum FillMethod = FillMethodEnum::Simple;
    /// 0..1 of the element shown, for the fill methods other than Simple.
    float FillAmount = 1;
    /// Horizontal: 0 fills from the left, 1 from the right. Vertical: 0 from
    /// the bottom, 1 from the top. Radial: where the turn starts (RadialOrigin).
    int FillOrigin = 0;
    /// Keeps the sprite's proportions inside the element, centred.
    bool PreserveAspect = false;
    /// Replaces the sprite or colour with a gradient (times Tint); horizontal
    /// and vertical fills show part of it, radial fills ignore it.
    std::optional<Engine::Gradient> Gradient;
    bool GradientVertical = true;

    const SpritePtr& ShownSprite() const { return OverrideSprite ? OverrideSprite : Sprite; }
    void SetFillAmount(float amount);
    void DrawUi(Graphics& g, const UiPlacement& where) override;
};

} // namespace Engine
