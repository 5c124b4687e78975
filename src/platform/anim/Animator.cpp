/*
 * Applies an animator state machine to a game object. Each update passes scaled time to the
 * machine together with this object as its target, and the machine's output arrives through the
 * SetSprite, SetProperty and OnAnimationEvent overrides. These look their components up on every
 * call, so components may be added or removed between frames.
 */
#include "platform/anim/Animator.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/picture/Graphic.h"
#include "platform/picture/Image.h"
#include "platform/picture/SpriteRenderer.h"

namespace Engine {

void Animator::Update() { Advance(Time::DeltaTime()); }

// Speed scales the time itself: 0.5 seconds at Speed 2 advances the machine by 1 second.
void Animator::Advance(float seconds) { machine.Update(seconds * Speed, *this); }

void Animator::SetSprite(const SpritePtr& sprite) {
    // A SpriteRenderer wins over an Image when both exist; with neither, the frame is dropped.
    if (auto* r = GetComponent<SpriteRenderer>())
        r->Sprite = sprite;
    else if (auto* i = GetComponent<Image>())
        i->Sprite = sprite;
}

void Animator::SetProperty(AnimatedProperty property, float value, const std::string& path) {
    GameObject* target = path.empty() ? &Object() : Object().FindChild(path);
    // A track whose path matches no child is skipped silently.
    if (!target) return;
    Transform& t = target->transform;
    auto* rect = target->GetComponent<RectTransform>();
    // Passes the Tint by reference so that a track changes one channel and leaves the others as
    // they are. As with sprites, the SpriteRenderer comes first.
    auto setColor = [&](auto&& change) {
        if (auto* r = target->GetComponent<SpriteRenderer>())
            change(r->Tint);
        else if (auto* g = target->GetComponent<Graphic>())
            change(g->Tint);
    };
    switch (property) {
    case AnimatedProperty::PositionX:
    case AnimatedProperty::PositionY: {
        bool x = property == AnimatedProperty::PositionX;
        // UI objects move by their anchored position, others by their local position. Either way
        // the current value is read first, so an X track keeps y and a Y track keeps x.
        if (rect) {
            Vector2 p = rect->AnchoredPosition();
            (x ? p.x : p.y) = value;
            rect->SetAnchoredPosition(p);
        } else {
            Vector3 p = t.LocalPosition();
            (x ? p.x : p.y) = value;
            t.SetLocalPosition(p);
        }
        break;
    }
    case AnimatedProperty::Rotation: {
        Vector3 e = t.LocalEulerAngles();
        // Only the z angle is animated; x and y are written back as read.
        t.SetLocalEulerAngles({e.x, e.y, value});
        break;
    }
    case AnimatedProperty::ScaleX:
    case AnimatedProperty::ScaleY: {
        Vector3 s = t.LocalScale();
        (property == AnimatedProperty::ScaleX ? s.x : s.y) = value;
        t.SetLocalScale(s);
        break;
    }
    case AnimatedProperty::ColorR: setColor([&](Color& c) { c.r = value; }); break;
    case AnimatedProperty::ColorG: setColor([&](Color& c) { c.g = value; }); break;
    case AnimatedProperty::ColorB: setColor([&](Color& c) { c.b = value; }); break;
    case AnimatedProperty::ColorA: setColor([&](Color& c) { c.a = value; }); break;
    case AnimatedProperty::Active:
        // The track value is a float, so 0.5 is the dividing line: 0.4 hides and 0.5 shows.
        // SetActive is called only on a real change, not on every sampled frame.
        if ((value >= 0.5f) != target->ActiveSelf()) target->SetActive(value >= 0.5f);
        break;
    }
}

void Animator::OnAnimationEvent(const AnimationEvent& e) {
    // Only one argument can be sent: text goes before the float, and the float before the integer.
    // Zero counts as not given, so an event with only IntParameter 0 sends an empty argument.
    MessageArg arg;
    if (!e.StringParameter.empty())
        arg = e.StringParameter;
    else if (e.FloatParameter != 0)
        arg = e.FloatParameter;
    else if (e.IntParameter != 0)
        arg = e.IntParameter;
    Object().SendMessage(e.FunctionName, arg);
}

} // namespace Engine
