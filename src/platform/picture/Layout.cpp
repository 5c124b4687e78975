#include "platform/picture/Layout.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"

namespace Engine {

namespace {

std::vector<RectTransform*> LaidOutChildren(GameObject& o) {
    std::vector<RectTransform*> out;
    for (GameObject* c : o.Children())
        if (c->ActiveSelf())
            if (auto* rt = c->GetComponent<RectTransform>()) out.push_back(rt);
    return out;
}

void PinTopLeft(RectTransform& rt, Vector2 position, Vector2 size) {
    rt.Layout.AnchorMin = rt.Layout.AnchorMax = {0, 0};
    rt.Layout.Pivot = {0, 0};
    rt.Layout.AnchoredPosition = position;
    rt.Layout.SizeDelta = size;
}

// Resizes the element along one axis so it measures `length` there.
void FitLength(RectTransform& self, bool vertical, float length) {
    RectF r = self.LocalRect();
    if (vertical) self.Layout.SizeDelta.y += length - r.h;
    else self.Layout.SizeDelta.x += length - r.w;
}

}  // namespace

void VerticalLayoutGroup::ApplyToChildren() {
    auto* self = GetComponent<RectTransform>();
    if (!self) return;
    RectF r = self->LocalRect();
    float y = Padding.Top;
    auto children = LaidOutChildren(Object());
    for (RectTransform* c : children) {
        RectF cr = c->LocalRect();
        float w = ControlChildSize ? r.w - Padding.Left - Padding.Right : cr.w;
        PinTopLeft(*c, {Padding.Left, y}, {w, cr.h});
        y += cr.h + Spacing;
    }
    if (!children.empty()) y -= Spacing;
    if (FitContent) FitLength(*self, true, y + Padding.Bottom);
}

void HorizontalLayoutGroup::ApplyToChildren() {
    auto* self = GetComponent<RectTransform>();
    if (!self) return;
    RectF r = self->LocalRect();
    float x = Padding.Left;
    auto children = LaidOutChildren(Object());
    for (RectTransform* c : children) {
        RectF cr = c->LocalRect();
        float h = ControlChildSize ? r.h - Padding.Top - Padding.Bottom : cr.h;
        PinTopLeft(*c, {x, Padding.Top}, {cr.w, h});
        x += cr.w + Spacing;
    }
    if (!children.empty()) x -= Spacing;
    if (FitContent) FitLength(*self, false, x + Padding.Right);
}

void GridLayoutGroup::ApplyToChildren() {
    auto* self = GetComponent<RectTransform>();
    if (!self) return;
    RectF r = self->LocalRect();
    int columns = Columns;
    if (columns <= 0) {
        float usable = r.w - Padding.Left - Padding.Right + CellSpacing.x;
        columns = std::max(1, int(std::floor(usable / (CellSize.x + CellSpacing.x))));
    }
    auto children = LaidOutChildren(Object());
    for (size_t i = 0; i < children.size(); ++i) {
        int col = int(i) % columns, row = int(i) / columns;
        PinTopLeft(*children[i],
                   {Padding.Left + float(col) * (CellSize.x + CellSpacing.x),
                    Padding.Top + float(row) * (CellSize.y + CellSpacing.y)},
                   CellSize);
    }
    int rows = (int(children.size()) + columns - 1) / columns;
    if (FitContent)
        FitLength(*self, true,
                  Padding.Top + Padding.Bottom + float(rows) * CellSize.y + float(std::max(0, rows - 1)) * CellSpacing.y);
}

}  // namespace Engine
