/*
 * Tests the UI from rectangle arithmetic up to finished pixels: anchors, layout groups, hit
 * testing, pointer, wheel, text and key input, and image filling. UiFixture supplies a live scene
 * with one canvas and an event system; tests add elements, run the layout pass where a layout
 * group has to place children, then send events and look at rectangles, listeners or widget state.
 * FillFixture builds on it with an offscreen Graphics and judges the drawn picture. Positions are
 * in 1920 x 1080 reference pixels with y running downward, so window positions must first pass
 * through the letterbox.
 */
#include <gtest/gtest.h>

#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/picture/Canvas.h"
#include "platform/picture/Geometry.h"
#include "platform/picture/Graphics.h"
#include "platform/picture/UiEventSystem.h"
#include "platform/picture/UiFactory.h"

namespace Engine {
namespace {

TEST(RectLayout, ResolvesAnchorsPivotPositionAndSize) {
    const RectF parent{100, 50, 800, 400};
    struct Case {
        const char* what;
        RectLayout layout;
        RectF expected;
    };
    // The layouts list minimum anchor, maximum anchor, pivot, position and size. Where the anchors
    // coincide, size is the real size: the corner case starts at (900, 450), moves by -5 to (895,
    // 445) and subtracts 100 x 40 to reach (795, 405). Where they differ, size is added to the
    // span between them: 800 - 40 = 760 wide, with the 40 split evenly by the centred pivot, so x
    // is 100 + 20 = 120.
    const Case cases[] = {
        {"centred point anchor", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}}, {400, 200, 200, 100}},
        {"top-left pivot offset", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 60}}, {110, 70, 50, 60}},
        {"bottom-right corner", {{1, 1}, {1, 1}, {1, 1}, {-5, -5}, {100, 40}}, {795, 405, 100, 40}},
        {"stretched with margins", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}}, {120, 60, 760, 380}},
        {"horizontal stretch, fixed height", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 8}, {0, 30}}, {100, 58, 800, 30}},
    };
    for (const Case& c : cases) {
        RectF r = c.layout.Resolve(parent);
        EXPECT_FLOAT_EQ(r.x, c.expected.x) << c.what;
        EXPECT_FLOAT_EQ(r.y, c.expected.y) << c.what;
        EXPECT_FLOAT_EQ(r.w, c.expected.w) << c.what;
        EXPECT_FLOAT_EQ(r.h, c.expected.h) << c.what;
    }
}

// A runtime, a scene and an event system, as the game has them.
class UiFixture : public ::testing::Test {
protected:
    Runtime runtime;
    Scene& scene = SceneManager::CreateScene("UiTest");
    UiEventSystem events;
    GameObject* canvas = Ui::CreateCanvas(scene, "Canvas");

    // Layout groups place their children only during this pass, so call it after adding children
    // or scrolling and before reading their rectangles or hit testing them.
    void Layout() {
        for (Canvas* c : CanvasesInDrawOrder()) c->ApplyLayout();
    }
    // Sends just a press and a release, with no movement between them, even when the two points
    // differ.
    void Click(Vector2 at, Vector2 releaseAt) {
        events.PointerDown(UiEventSystem::MOUSE_POINTER, at);
        events.PointerUp(UiEventSystem::MOUSE_POINTER, releaseAt);
    }
    void Click(Vector2 at) { Click(at, at); }
};

TEST_F(UiFixture, VerticalListStacksChildrenAndFitsItsHeight) {
    // Element layouts here list anchor, position, size and pivot, unlike the plain RectLayout
    // values above, which have two anchors and put the pivot third.
    GameObject* list = Ui::CreateElement(*canvas, "List", {{0, 0}, {100, 100}, {400, 10}, {0, 0}});
    auto* group = list->AddComponent<VerticalLayoutGroup>();
    // Padding runs left, top, right, bottom. The first row therefore starts at (100 + 10, 100 +
    // 20), and the width left for rows is 400 - 10 - 10 = 380, replacing the 77 they were created
    // with.
    group->Padding = {10, 20, 10, 5};
    group->Spacing = 4;
    group->FitContent = true;
    float heights[] = {30, 50, 20};
    std::vector<RectTransform*> rows;
    for (float h : heights)
        rows.push_back(Ui::CreateElement(*list, "Row", {{0, 0}, {}, {77, h}, {0, 0}})->GetComponent<RectTransform>());
    // At 500 pixels high, this row would change the total unmistakably if inactive children were
    // counted.
    Ui::CreateElement(*list, "Hidden", {{0, 0}, {}, {77, 500}, {0, 0}})->SetActive(false);
    Layout();
    // Each start adds the previous height and the spacing of 4: 120 + 30 + 4 = 154, then 154 + 50
    // + 4 = 208.
    float expectedY[] = {120, 154, 208};
    for (size_t i = 0; i < rows.size(); ++i) {
        RectF r = rows[i]->ScreenRect();
        EXPECT_FLOAT_EQ(r.x, 110) << i;
        EXPECT_FLOAT_EQ(r.y, expectedY[i]) << i;
        EXPECT_FLOAT_EQ(r.w, 380) << i; // cross axis filled minus padding
        EXPECT_FLOAT_EQ(r.h, heights[i]) << i;
    }
    // 20 + 30 + 4 + 50 + 4 + 20 + 5, the hidden row left out.
    EXPECT_FLOAT_EQ(list->GetComponent<RectTransform>()->ScreenRect().h, 133);
}

TEST_F(UiFixture, HorizontalRowPlacesChildrenSideBySide) {
    GameObject* row = Ui::CreateElement(*canvas, "Row", {{0, 0}, {0, 0}, {10, 100}, {0, 0}});
    auto* group = row->AddComponent<HorizontalLayoutGroup>();
    group->Padding = {10, 5, 6, 5};
    group->Spacing = 4;
    group->FitContent = true;
    auto* a = Ui::CreateElement(*row, "A", {{0, 0}, {}, {30, 7}, {0, 0}})->GetComponent<RectTransform>();
    auto* b = Ui::CreateElement(*row, "B", {{0, 0}, {}, {50, 7}, {0, 0}})->GetComponent<RectTransform>();
    Layout();
    // The 7 pixel heights give way to the row's 100 less 5 above and 5 below. The second child
    // starts at 10 + 30 + 4 = 44, and the fitted width is 10 + 30 + 4 + 50 + 6 = 100 instead of
    // the initial 10.
    EXPECT_EQ(a->ScreenRect(), (RectF{10, 5, 30, 90}));
    EXPECT_EQ(b->ScreenRect(), (RectF{44, 5, 50, 90}));
    EXPECT_FLOAT_EQ(row->GetComponent<RectTransform>()->ScreenRect().w, 100);
}

TEST_F(UiFixture, GridWrapsRowsByWidth) {
    GameObject* grid = Ui::CreateElement(*canvas, "Grid", {{0, 0}, {0, 0}, {350, 10}, {0, 0}});
    auto* g = grid->AddComponent<GridLayoutGroup>();
    g->CellSize = {100, 50};
    g->CellSpacing = {10, 5};
    g->FitContent = true;
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 7; ++i) cells.push_back(Ui::CreateElement(*grid, "Cell", {})->GetComponent<RectTransform>());
    Layout();
    // (350 + 10) / 110 = 3 columns.
    struct Case {
        int index;
        float x, y;
    };
    // The probes are the first cell, the end of the first row and the starts of the next two.
    // Columns step by 100 + 10 and rows by 50 + 5, so cell 6 is in column 0 of row 2, at y 110.
    for (Case c : {Case{0, 0, 0}, Case{2, 220, 0}, Case{3, 0, 55}, Case{6, 0, 110}}) {
        RectF r = cells[size_t(c.index)]->ScreenRect();
        EXPECT_FLOAT_EQ(r.x, c.x) << c.index;
        EXPECT_FLOAT_EQ(r.y, c.y) << c.index;
        EXPECT_FLOAT_EQ(r.w, 100) << c.index;
    }
    // Three rows of 50 with two gaps of 5 between them; no gap follows the last row.
    EXPECT_FLOAT_EQ(grid->GetComponent<RectTransform>()->ScreenRect().h, 160);
}

TEST_F(UiFixture, ScaledParentScalesChildrenAroundItsPivot) {
    GameObject* box = Ui::CreateElement(*canvas, "Box", {{0, 0}, {500, 300}, {200, 100}, {0.5f, 0.5f}});
    // Scaling keeps the pivot at (500, 300) in place, so 400 x 200 around it starts at (300, 200).
    // The child's offset and size double as well: 300 + 2 * 10 = 320, and 20 becomes 40. No layout
    // pass runs here, so the rectangles have to follow the current transforms by themselves.
    box->transform.SetLocalScale({2, 2, 1});
    GameObject* child = Ui::CreateElement(*box, "Child", {{0, 0}, {10, 10}, {20, 20}, {0, 0}});
    RectF b = box->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_FLOAT_EQ(b.x, 300);
    EXPECT_FLOAT_EQ(b.y, 200);
    EXPECT_FLOAT_EQ(b.w, 400);
    EXPECT_FLOAT_EQ(b.h, 200);
    RectF c = child->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_FLOAT_EQ(c.x, 320);
    EXPECT_FLOAT_EQ(c.y, 220);
    EXPECT_FLOAT_EQ(c.w, 40);
}

TEST_F(UiFixture, ButtonClicksOnlyOnPressAndReleaseOverIt) {
    Button* b = Ui::CreateButton(*canvas, "B", {{0, 0}, {100, 100}, {200, 80}, {0, 0}}, "Go", Color::White());
    int clicks = 0;
    b->OnClick.AddListener([&] { ++clicks; });
    struct Case {
        const char* what;
        Vector2 press, release;
        bool interactable;
        int clicks;
    };
    // The button spans x 100 to 300 and y 100 to 180. Press and release must both fall inside, but
    // not at the same point. The label case makes sure that the text lying over the button does
    // not swallow the click.
    const Case cases[] = {
        {"inside", {150, 140}, {150, 140}, true, 1},
        {"on the label child", {200, 140}, {200, 140}, true, 1},
        {"released outside", {150, 140}, {500, 140}, true, 0},
        {"pressed outside", {500, 140}, {150, 140}, true, 0},
        {"just right of it", {301, 140}, {301, 140}, true, 0},
        {"dragged off and back", {110, 110}, {290, 170}, true, 1},
        {"not interactable", {150, 140}, {150, 140}, false, 0},
    };
    for (const Case& c : cases) {
        clicks = 0;
        b->Interactable = c.interactable;
        Click(c.press, c.release);
        EXPECT_EQ(clicks, c.clicks) << c.what;
    }
}

TEST_F(UiFixture, HitTestFollowsScaleLetterboxAndTreeOrder) {
    Button* b = Ui::CreateButton(*canvas, "B", {{0.5f, 0.5f}, {0, 0}, {200, 100}, {0.5f, 0.5f}}, "Go", Color::White());
    GameObject* button = &b->Object();
    // Scaled up around its centre: 400 x 200 around (960, 540).
    button->transform.SetLocalScale({2, 2, 1});
    struct Case {
        const char* what;
        int windowW, windowH;
        Vector2 window; // a mouse position in window pixels
        bool hits;
    };
    // The scaled button covers x 760 to 1160 and y 440 to 640 in reference pixels. In the
    // half-size window (575, 315) doubles to (1150, 630), just inside, while x 585 becomes 1170,
    // just outside. The last case lies 195 reference pixels right of the centre, within the half
    // width of 200.
    const Case cases[] = {
        {"same size, inside the scaled area", REFERENCE_WIDTH, REFERENCE_HEIGHT, {1150, 630}, true},
        {"same size, outside", REFERENCE_WIDTH, REFERENCE_HEIGHT, {1170, 540}, false},
        {"half size window", 960, 540, {575, 315}, true},
        {"half size window, outside", 960, 540, {585, 270}, false},
        // 1000 x 1000: scale 0.5208, bars of 218.75 px above and below.
        {"square window centre", 1000, 1000, {500, 500}, true},
        {"square window, in the top bar", 1000, 1000, {500, 100}, false},
        {"square window, edge of scaled button", 1000, 1000, {500 + 0.5208f * 195, 500}, true},
    };
    for (const Case& c : cases) {
        Letterbox lb = Letterbox::Fit(c.windowW, c.windowH);
        GameObject* hit = UiHitTest(lb.ToReference(c.window));
        // A hit on a child such as the label counts as a hit on the button.
        bool onButton = hit && (hit == button || hit->IsChildOf(*button));
        EXPECT_EQ(onButton, c.hits) << c.what;
    }
    // A later sibling covering it takes the hit; one that does not take hits does not.
    Image* cover = Ui::CreateImage(*canvas, "Cover", {{0.5f, 0.5f}, {}, {100, 100}}, Color::White());
    EXPECT_EQ(UiHitTest({960, 540}), &cover->Object());
    cover->RaycastTarget = false;
    EXPECT_EQ(UiHitTest({960, 540}), button);
    cover->Object().SetActive(false);
    // Hits are enabled again so that being inactive is the only thing left that can keep the cover
    // from taking this one.
    cover->RaycastTarget = true;
    EXPECT_EQ(UiHitTest({960, 540}), button);
}

TEST_F(UiFixture, HoverEnterAndExitReachTheButton) {
    Button* b = Ui::CreateButton(*canvas, "B", {{0, 0}, {0, 0}, {100, 100}, {0, 0}}, "Go", Color::White());
    std::vector<std::string> seen;
    b->OnPointerEnterEvent.AddListener([&](int id) { seen.push_back("enter " + std::to_string(id)); });
    b->OnPointerExitEvent.AddListener([&](int id) { seen.push_back("exit " + std::to_string(id)); });
    events.PointerMove(-1, {50, 50});
    events.PointerMove(-1, {60, 50}); // still over it: nothing new
    events.PointerMove(-1, {150, 50});
    // A finger has no hover before it touches, so the press itself must report the enter, and
    // lifting it the exit, even though it is still over the button.
    events.PointerDown(3, {10, 10}); // a finger
    events.PointerUp(3, {10, 10});
    std::vector<std::string> expected{"enter -1", "exit -1", "enter 3", "exit 3"};
    EXPECT_EQ(seen, expected);
}

TEST_F(UiFixture, ScrollListMovesContentAndClipsHits) {
    ScrollRect* list = Ui::CreateScrollList(*canvas, "List", {{0, 0}, {0, 0}, {300, 200}, {0, 0}}, Color::White(), 0);
    std::vector<GameObject*> rows;
    // Rows are created 10 wide but are hit at x 100 further down, which works only because the
    // layout pass stretches them across the list.
    for (int i = 0; i < 10; ++i)
        rows.push_back(
            &Ui::CreateImage(list->Content->Object(), "Row", {{0, 0}, {}, {10, 50}, {0, 0}}, Color::White())->Object());
    Layout();
    EXPECT_FLOAT_EQ(list->Overflow().y, 300); // 500 of rows in a 200 view
    EXPECT_EQ(UiHitTest({100, 25}), rows[0]);
    EXPECT_EQ(UiHitTest({100, 225}), nullptr); // row 4 lies below the view: clipped
    // Position 1 is the far end, 300 pixels down. A point at y 25 then shows content at 325, in
    // row 6, and y 175 shows 475, in row 9.
    list->SetNormalizedPosition({0, 1});
    Layout();
    EXPECT_EQ(UiHitTest({100, 25}), rows[6]);
    EXPECT_EQ(UiHitTest({100, 175}), rows[9]);
    // The wheel scrolls back toward the top by its sensitivity per step.
    list->ScrollSensitivity = 75;
    // Two steps of 75 take 150 off the 300 scrolled, which leaves position 0.5. Content at 150 +
    // 25 = 175 belongs to row 3.
    events.Scroll({100, 100}, {0, 2});
    Layout();
    EXPECT_FLOAT_EQ(list->NormalizedPosition().y, 0.5f);
    EXPECT_EQ(UiHitTest({100, 25}), rows[3]);
    // Dragging down by 300 pixels shows the top again, and goes no further.
    events.PointerDown(1, {100, 50});
    events.PointerMove(1, {100, 70});
    // Only 150 pixels are left to scroll back, so this move overshoots the top and the position
    // has to stop at 0. The press landed on a row, yet it is the list that scrolls.
    events.PointerMove(1, {100, 400});
    events.PointerUp(1, {100, 400});
    EXPECT_FLOAT_EQ(list->NormalizedPosition().y, 0);
}

TEST_F(UiFixture, InputFieldEditsWhileFocusedAndReportsTheEnd) {
    InputField* f = Ui::CreateInputField(*canvas, "Name", {{0, 0}, {0, 0}, {300, 60}, {0, 0}}, "name");
    // The limit counts characters, not bytes: the accepted text has 6 characters but takes 7 bytes
    // in UTF-8.
    f->CharacterLimit = 6;
    std::vector<std::string> ended;
    f->OnEndEdit.AddListener([&](const std::string& s) { ended.push_back(s); });
    events.TextInput("ignored"); // not focused yet
    EXPECT_EQ(f->GetText(), "");
    EXPECT_FALSE(events.IsTyping());
    Click({10, 10});
    EXPECT_TRUE(f->IsFocused());
    EXPECT_TRUE(events.IsTyping());
    events.TextInput("Fidò");
    events.TextInput("xyz"); // only two fit
    EXPECT_EQ(f->GetText(), "Fidòxy");
    events.Key(UiKey::Backspace);
    events.Key(UiKey::Backspace);
    events.Key(UiKey::Backspace); // removes the two-byte ò whole
    EXPECT_EQ(f->GetText(), "Fid");
    events.Key(UiKey::Return);
    EXPECT_FALSE(f->IsFocused());
    EXPECT_FALSE(events.IsTyping());
    // Focusing again keeps the earlier text and types after it, so the second reported value is
    // the whole field, Fido, and not just the new letter.
    Click({10, 10});
    events.TextInput("o");
    Click({900, 900}); // pressing elsewhere ends editing too
    EXPECT_FALSE(f->IsFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"Fid", "Fido"}));
}

TEST_F(UiFixture, SliderFollowsPointerAndKeys) {
    Slider* s = Ui::CreateSlider(*canvas, "S", {{0, 0}, {100, 0}, {400, 40}, {0, 0}}, Color::Black(), Color::White());
    s->MinValue = 0;
    s->MaxValue = 10;
    s->WholeNumbers = true;
    std::vector<float> changes;
    s->OnValueChanged.AddListener([&](float v) { changes.push_back(v); });
    events.PointerDown(-1, {200, 20}); // a quarter along
    EXPECT_FLOAT_EQ(s->Value(), 3);    // 2.5 rounds to a whole number
    // The track runs from x 100 to 500, so 400 is three quarters along: 7.5, which rounds up to 8
    // just as 2.5 rose to 3.
    events.PointerMove(-1, {400, 20});
    events.PointerMove(-1, {900, 20}); // past the end: clamped
    events.PointerUp(-1, {900, 20});
    EXPECT_FLOAT_EQ(s->Value(), 10);
    // The slider still receives keys after the pointer is released, and with whole numbers one key
    // press moves it by 1.
    events.Key(UiKey::Left);
    EXPECT_FLOAT_EQ(s->Value(), 9);
    // One entry per actual change: the release at the final position adds none.
    EXPECT_EQ(changes, (std::vector<float>{3, 8, 10, 9}));
}

// Draws one image on a blank offscreen screen and reads the pixels back.
class FillFixture : public UiFixture {
protected:
    std::unique_ptr<Graphics> g = Graphics::CreateOffscreen(400, 225); // scale 400 / 1920
    Image* image = Ui::CreateImage(*canvas, "Fill", {{0, 0}, {0, 0}, {REFERENCE_WIDTH, REFERENCE_HEIGHT}, {0, 0}},
                                   Color::FromBytes(255, 0, 0));

    Bitmap Draw() {
        g->BeginFrame(Color::Black());
        for (Canvas* c : CanvasesInDrawOrder()) c->Draw(*g);
        Bitmap b = g->ReadPixels();
        g->EndFrame();
        return b;
    }
    // Takes the probe as fractions of the picture, which must stay below 1 to index a valid pixel.
    // Testing green as well as red keeps white from passing as red.
    static bool Red(const Bitmap& b, float fx, float fy) {
        Rgba8 p = b.Get(int(fx * float(b.Width())), int(fy * float(b.Height())));
        return p.r > 200 && p.g < 50;
    }
};

TEST_F(FillFixture, FillAmountShowsThatPartOfTheImage) {
    using F = Image::FillMethodEnum;
    struct Probe {
        float x, y;
        bool red;
    };
    struct Case {
        const char* what;
        F method;
        int origin;
        float amount;
        std::vector<Probe> probes;
    };
    // The origin picks the starting edge: 0 is left or bottom, 1 is right or top. Probes sit on
    // both sides of the boundary, such as 0.1 and 0.3 around a fill of 0.25. The radial fill
    // starts at the top and turns clockwise, so a quarter covers the upper right and three
    // quarters leave only the upper left empty.
    const Case cases[] = {
        {"horizontal from the left", F::Horizontal, 0, 0.25f, {{0.1f, 0.5f, true}, {0.3f, 0.5f, false}}},
        {"horizontal from the right", F::Horizontal, 1, 0.25f, {{0.9f, 0.5f, true}, {0.7f, 0.5f, false}}},
        {"vertical from the bottom", F::Vertical, 0, 0.5f, {{0.5f, 0.8f, true}, {0.5f, 0.2f, false}}},
        {"vertical from the top", F::Vertical, 1, 0.5f, {{0.5f, 0.2f, true}, {0.5f, 0.8f, false}}},
        {"radial quarter from the top",
         F::Radial360,
         0,
         0.25f,
         {{0.75f, 0.25f, true}, {0.75f, 0.75f, false}, {0.25f, 0.25f, false}}},
        {"radial three quarters",
         F::Radial360,
         0,
         0.75f,
         {{0.75f, 0.25f, true}, {0.75f, 0.75f, true}, {0.25f, 0.75f, true}, {0.25f, 0.25f, false}}},
        {"empty", F::Horizontal, 0, 0, {{0.01f, 0.5f, false}}},
        {"simple ignores the amount", F::Simple, 0, 0.1f, {{0.9f, 0.9f, true}}},
    };
    for (const Case& c : cases) {
        // One image serves the whole table, so a case must set all three properties or it would
        // inherit those of the case before.
        image->FillMethod = c.method;
        image->FillOrigin = c.origin;
        image->FillAmount = c.amount;
        Bitmap b = Draw();
        for (const Probe& p : c.probes) EXPECT_EQ(Red(b, p.x, p.y), p.red) << c.what << " at " << p.x << "," << p.y;
    }
}

TEST_F(FillFixture, GradientBarShowsOnlyItsFilledPart) {
    image->Tint = Color::White();
    // The image was created red; with the tint now white, red pixels can come only from the
    // gradient. Equal end colours make the probes independent of where along the gradient they
    // fall.
    image->Gradient = Gradient(Color::FromBytes(255, 0, 0), Color::FromBytes(255, 0, 0));
    image->GradientVertical = false;
    image->FillMethod = Image::FillMethodEnum::Horizontal;
    image->FillAmount = 0.5f;
    Bitmap b = Draw();
    EXPECT_TRUE(Red(b, 0.4f, 0.5f));
    EXPECT_FALSE(Red(b, 0.6f, 0.5f));
}

TEST_F(FillFixture, LaterSiblingsDrawOnTopAndHiddenOnesNot) {
    image->FillMethod = Image::FillMethodEnum::Simple;
    // Blue covers just the left half, so the probe at 0.75 shows that the red image below is still
    // drawn.
    Image* top = Ui::CreateImage(*canvas, "Top", {{0, 0}, {0, 0}, {REFERENCE_WIDTH / 2, REFERENCE_HEIGHT}, {0, 0}},
                                 Color::FromBytes(0, 0, 255));
    Bitmap b = Draw();
    EXPECT_FALSE(Red(b, 0.25f, 0.5f));
    EXPECT_TRUE(Red(b, 0.75f, 0.5f));
    top->Object().SetActive(false);
    EXPECT_TRUE(Red(Draw(), 0.25f, 0.5f));
}

} // namespace
} // namespace Engine
