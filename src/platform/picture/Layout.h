#pragma once

#include "platform/core/Component.h"
#include "platform/picture/RectTransform.h"

namespace Engine {

struct Padding {
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
};

/// Places the active children of its element one after another. Children
/// keep their own size on the main axis; on the cross axis they fill the
/// element (minus padding) when ControlChildSize is set.
class LayoutGroup : public Component {
public:
    Engine::Padding Padding;
    float Spacing = 0;
    bool ControlChildSize = true;
    /// Grows or shrinks the element along the main axis to hold its children
    /// (a scroll view's content).
    bool FitContent = false;

    virtual void ApplyToChildren() = 0;
};

class VerticalLayoutGroup : public LayoutGroup {
public:
    void ApplyToChildren() override;
};

class HorizontalLayoutGroup : public LayoutGroup {
public:
    void ApplyToChildren() override;
};

/// Cells of CellSize in rows, left to right then top to bottom; Columns 0
/// fits as many per row as the width allows.
class GridLayoutGroup : public LayoutGroup {
public:
    Vector2 CellSize{100, 100};
    Vector2 CellSpacing{0, 0};
    int Columns = 0;
    void ApplyToChildren() override;
};

} // namespace Engine
