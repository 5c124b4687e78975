/*
 * Lays out children by rewriting their anchors, positions and sizes. A group measures its own
 * rectangle, gathers its active children, pins each from the top-left corner and, with FitContent,
 * resizes itself last. The vertical and horizontal groups share one stacking routine, while the
 * grid works from cell indexes. A group without a RectTransform does nothing.
 */
#include "platform/picture/Layout.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"

namespace Engine {

namespace {

// Inactive children are left out and so take up no space; the order of Children() is the layout
// order.
std::vector<RectTransform*> LaidOutChildren(GameObject& o) {
    std::vector<RectTransform*> out;
    for (GameObject* c : o.Children())
        if (c->ActiveSelf())
            if (auto* rt = c->GetComponent<RectTransform>()) out.push_back(rt);
    return out;
}

// Both anchors are set to the same corner so that SizeDelta can hold the plain size, whatever
// anchors the child had before.
void PinTopLeft(RectTransform& rt, Vector2 position, Vector2 size) {
    rt.Layout.AnchorMin = rt.Layout.AnchorMax = {0, 0};
    rt.Layout.Pivot = {0, 0};
    rt.Layout.AnchoredPosition = position;
    rt.Layout.SizeDelta = size;
}

// Resizes the element along one axis so it measures `length` there.
void FitLength(RectTransform& self, bool vertical, float length) {
    // The difference is added to SizeDelta, which need not equal the measured length: an element
    // measuring 300 that should be 500 gains 200.
    RectF r = self.LocalRect();
    if (vertical)
        self.Layout.SizeDelta.y += length - r.h;
    else
        self.Layout.SizeDelta.x += length - r.w;
}

// Children one after another along the main axis (y when vertical).
void Stack(LayoutGroup& group, const Padding& pad, bool vertical) {
    auto* self = group.GetComponent<RectTransform>();
    if (!self) return;
    RectF r = self->LocalRect();
    float along = vertical ? pad.Top : pad.Left;
    auto children = LaidOutChildren(group.Object());
    for (RectTransform* c : children) {
        // Measured before pinning, which overwrites the layout this size comes from.
        RectF cr = c->LocalRect();
        if (vertical) {
            float w = group.ControlChildSize ? r.w - pad.Left - pad.Right : cr.w;
            PinTopLeft(*c, {pad.Left, along}, {w, cr.h});
            along += cr.h + group.Spacing;
        } else {
            float h = group.ControlChildSize ? r.h - pad.Top - pad.Bottom : cr.h;
            PinTopLeft(*c, {along, pad.Top}, {cr.w, h});
            along += cr.w + group.Spacing;
        }
    }
    // The last child has no gap after it. Two children of 50 with spacing 5 and padding 10 at both
    // ends give 10 + 55 + 55 - 5 + 10 = 120.
    if (!children.empty()) along -= group.Spacing;
    if (group.FitContent) FitLength(*self, vertical, along + (vertical ? pad.Bottom : pad.Right));
}

} // namespace

void VerticalLayoutGroup::ApplyToChildren() { Stack(*this, Padding, true); }

void HorizontalLayoutGroup::ApplyToChildren() { Stack(*this, Padding, false); }

void GridLayoutGroup::ApplyToChildren() {
    auto* self = GetComponent<RectTransform>();
    if (!self) return;
    RectF r = self->LocalRect();
    int columns = Columns;
    if (columns <= 0) {
        // One spacing is added because n cells have only n - 1 gaps: 320 wide with cells of 100
        // and spacing 10 gives 330 / 110 = 3 columns.
        float usable = r.w - Padding.Left - Padding.Right + CellSpacing.x;
        // At least one column, even in a narrow element, since the index is divided by this below.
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
    // Rounds up so a part-filled row counts: 7 children in 3 columns make 3 rows, and no children
    // make 0.
    int rows = (int(children.size()) + columns - 1) / columns;
    if (FitContent)
        FitLength(*self, true,
                  Padding.Top + Padding.Bottom + float(rows) * CellSize.y +
                      float(std::max(0, rows - 1)) * CellSpacing.y);
}

} // namespace Engine
