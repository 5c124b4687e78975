/*
 * Checks how calls made by name reach components, either at once as messages or later through
 * Invoke. Each receiving class offers a static table that ties names to member functions, and the
 * engine looks handlers up there. Message handlers append to one shared list, which TakeHeard
 * copies and empties, so the tests can compare who heard what and in which order. Ticker instead
 * keeps its own list with frame numbers, because its tests are about when a call runs.
 */
#include <gtest/gtest.h>

#include "Probe.h"

using namespace Engine;
using CoreTest::CoreFixture;
using Strings = std::vector<std::string>;

namespace {

Strings& Heard() {
    // Built on first use and kept for the whole program, so entries would carry over from one test
    // to the next if the fixture did not clear them.
    static Strings heard;
    return heard;
}

/// Answers a few messages, noting "<label>:<message>[=<argument>]".
class Listener : public Component {
public:
    explicit Listener(std::string l) : label(std::move(l)) {}
    std::string label;

    static const MessageTable& Messages() {
        // Built once and shared by all instances. The handlers listed differ in their parameter:
        // none, a number, an object pointer or the raw argument.
        static const auto table = MessageTable::Of<Listener>({
            {"Ping", &Listener::Ping},
            {"Seconds", &Listener::Seconds},
            {"Room", &Listener::Room},
            {"Any", &Listener::Any},
            {"Count", &Listener::Count},
        });
        return table;
    }
    void Ping() { Heard().push_back(label + ":Ping"); }
    // std::to_string writes six decimals, so 1.5 becomes "1.500000" and the first four characters
    // are "1.50".
    void Seconds(float s) { Heard().push_back(label + ":Seconds=" + std::to_string(s).substr(0, 4)); }
    // Null is a valid input here: a message sent without an argument reaches a pointer handler as
    // null.
    void Room(GameObject* room) { Heard().push_back(label + ":Room=" + (room ? room->Name() : "none")); }
    void Any(const MessageArg& a) { Heard().push_back(label + ":Any=" + (a.has_value() ? "set" : "empty")); }
    virtual void Count() { Heard().push_back(label + ":Count"); }
};

/// Inherits Listener's handlers, overrides one and adds one.
class LoudListener : public Listener {
public:
    using Listener::Listener;
    static const MessageTable& Messages() {
        // Begins with Listener's entries and adds only Shout. Count needs no new entry, because a
        // call through a pointer to a virtual member reaches the override.
        static const auto table =
            MessageTable::Of<LoudListener>(Listener::Messages(), {
                                                                     {"Shout", &LoudListener::Shout},
                                                                 });
        return table;
    }
    void Count() override { Heard().push_back(label + ":COUNT"); }
    void Shout() { Heard().push_back(label + ":Shout"); }
};

/// Has handlers only through its base: no Messages() of its own.
class QuietListener : public Listener {
public:
    using Listener::Listener;
};

/// Not a receiver of anything.
class Deaf : public Component {};

class MessageTest : public CoreFixture {
protected:
    MessageTest() { Heard().clear(); }
    Strings TakeHeard() {
        auto out = Heard();
        Heard().clear();
        return out;
    }
};

TEST_F(MessageTest, EveryComponentOfTheReceiverRunsItsHandler) {
    GameObject* o = scene().CreateObject("Dungeon");
    o->AddComponent<Listener>("a");
    o->AddComponent<Deaf>();
    o->AddComponent<Listener>("b")->SetEnabled(false);
    o->AddComponent<LoudListener>("c");
    o->AddComponent<QuietListener>("d");
    o->SendMessage("Ping");
    EXPECT_EQ(TakeHeard(), (Strings{"a:Ping", "b:Ping", "c:Ping", "d:Ping"}))
        << "in component order, disabled components included";
    o->SendMessage("Count");
    EXPECT_EQ(TakeHeard(), (Strings{"a:Count", "b:Count", "c:COUNT", "d:Count"}));
    o->SendMessage("Shout");
    EXPECT_EQ(TakeHeard(), (Strings{"c:Shout"}));

    o->SetActive(false);
    o->SendMessage("Ping");
    EXPECT_TRUE(TakeHeard().empty()) << "an inactive object receives nothing";
}

TEST_F(MessageTest, ArgumentsConvertOrAreRefused) {
    GameObject* o = scene().CreateObject("Trap");
    o->AddComponent<Listener>("t");
    GameObject* room = scene().CreateObject("Room7");

    struct Case {
        const char* message;
        MessageArg arg;
        Strings heard;
    };
    // Whole numbers and doubles convert to a float parameter, and an empty argument becomes a null
    // pointer. The last two rows have no conversion, so their handlers must not run.
    const Case cases[] = {
        {"Seconds", 1.5f, {"t:Seconds=1.50"}},
        {"Seconds", 2, {"t:Seconds=2.00"}},
        {"Seconds", 0.25, {"t:Seconds=0.25"}},
        {"Room", room, {"t:Room=Room7"}},
        {"Room", MessageArg{}, {"t:Room=none"}},
        {"Any", MessageArg{}, {"t:Any=empty"}},
        {"Any", std::string("x"), {"t:Any=set"}},
        {"Seconds", std::string("soon"), {}},
        {"Room", 3, {}},
    };
    for (const Case& c : cases) {
        o->SendMessage(c.message, c.arg);
        EXPECT_EQ(TakeHeard(), c.heard) << c.message;
    }
    // Exactly two errors: the refused rows report one each, and the seven before them report none.
    EXPECT_EQ(log.Lines(LogLevel::Error), (Strings{"Message Seconds to Trap: the argument has the wrong type",
                                                   "Message Room to Trap: the argument has the wrong type"}));
}

/// Stands for game data passed by reference.
struct Attack {
    int damage = 0;
    // As the only way to build one from scratch, this makes message code that tried to
    // default-construct an Attack fail to compile.
    explicit Attack(int d) : damage(d) {} // no default constructor on purpose
};

/// Takes arguments as base pointers and by reference.
class Victim : public Component {
public:
    static const MessageTable& Messages() {
        static const auto table = MessageTable::Of<Victim>({
            {"OnKillSomething", &Victim::OnKillSomething},
            {"OnMakeAttack", &Victim::OnMakeAttack},
            {"ByListener", &Victim::ByListener},
        });
        return table;
    }
    // Name gives the name of the object that owns the component, so the test expects "Boar" and
    // not the label "loud".
    void OnKillSomething(Component* victim) { Heard().push_back("killed " + (victim ? victim->Name() : "none")); }
    void OnMakeAttack(const Attack& a) { Heard().push_back("attack " + std::to_string(a.damage)); }
    void ByListener(Listener* l) { Heard().push_back("listener " + (l ? l->label : "none")); }
};

TEST_F(MessageTest, ObjectPointersConvertAlongTheirClassesAndValuesPassByReference) {
    GameObject* o = scene().CreateObject("Killer");
    o->AddComponent<Victim>();
    auto* loud = scene().CreateObject("Boar")->AddComponent<LoudListener>("loud");
    auto* deaf = scene().CreateObject("Rock")->AddComponent<Deaf>();
    Attack hit(3);

    o->SendMessage("OnKillSomething", loud);                     // derived pointer to a base parameter
    o->SendMessage("ByListener", loud);                          // to a middle class
    // The pointer's static type no longer says Listener, so the conversion has to look at the real
    // object behind it.
    o->SendMessage("ByListener", static_cast<Component*>(loud)); // base pointer back down
    o->SendMessage("OnMakeAttack", Attack(5));                   // by value
    o->SendMessage("OnMakeAttack", &hit);                        // by pointer, read as a reference
    o->SendMessage("ByListener", deaf);                          // not a Listener: refused
    EXPECT_EQ(TakeHeard(), (Strings{"killed Boar", "listener loud", "listener loud", "attack 5", "attack 3"}));
    EXPECT_EQ(log.Lines(LogLevel::Error), (Strings{"Message ByListener to Killer: the argument has the wrong type"}));
}

TEST_F(MessageTest, UpwardGoesToParentsAndBroadcastToActiveDescendants) {
    GameObject* top = scene().CreateObject("Top");
    GameObject* mid = top->CreateChild("Mid");
    GameObject* leaf = mid->CreateChild("Leaf");
    GameObject* sibling = top->CreateChild("Sibling");
    GameObject* off = top->CreateChild("Off");
    GameObject* underOff = off->CreateChild("UnderOff");
    for (GameObject* g : {top, mid, leaf, sibling, off, underOff}) g->AddComponent<Listener>(g->Name());
    // Switched off only after the listeners were added. The broadcast must skip the whole branch,
    // so UnderOff hears nothing although its own switch is on.
    off->SetActive(false);

    leaf->SendMessageUpwards("Ping");
    EXPECT_EQ(TakeHeard(), (Strings{"Leaf:Ping", "Mid:Ping", "Top:Ping"}));
    top->BroadcastMessage("Ping");
    // The receiver itself comes first, then its tree depth-first, so Leaf is reached before
    // Sibling.
    EXPECT_EQ(TakeHeard(), (Strings{"Top:Ping", "Mid:Ping", "Leaf:Ping", "Sibling:Ping"}));
    mid->BroadcastMessage("Room", mid);
    EXPECT_EQ(TakeHeard(), (Strings{"Mid:Room=Mid", "Leaf:Room=Mid"}));
}

TEST_F(MessageTest, RequiredReceiverIsReportedByName) {
    GameObject* o = scene().CreateObject("Dungeon");
    o->AddComponent<Deaf>();
    // Without the option a message nobody handles passes silently, which is why the log holds no
    // line for this one.
    o->SendMessage("OnRoomDisable");
    o->SendMessage("OnRoomEnable", o, SendMessageOptions::RequireReceiver);
    o->AddComponent<Listener>("l");
    // The listener added just before answers this, so the option reports nothing. The broadcast
    // after it finds no handler and is reported under the name of the object it was sent to.
    o->SendMessage("Ping", {}, SendMessageOptions::RequireReceiver);
    o->BroadcastMessage("OnKSDungeonReady", {}, SendMessageOptions::RequireReceiver);
    EXPECT_EQ(log.Lines(LogLevel::Error), (Strings{"No receiver for message OnRoomEnable sent to Dungeon",
                                                   "No receiver for message OnKSDungeonReady sent to Dungeon"}));
}

/// On "Ping": destroys its sibling and adds a new child to the parent.
class Meddler : public Listener {
public:
    using Listener::Listener;
    static const MessageTable& Messages() {
        // Does not begin with Listener's table, so this class answers "Ping" alone, and does so
        // with Meddle.
        static const auto table = MessageTable::Of<Meddler>({{"Ping", &Meddler::Meddle}});
        return table;
    }
    void Meddle() {
        Heard().push_back(label + ":Meddle");
        GameObject* parent = Object().Parent();
        Destroy(parent->FindChild("Victim"));
        // Joins the tree while the broadcast is still under way, so it must not hear the message
        // that caused it.
        parent->CreateChild("Newcomer")->AddComponent<Listener>("Newcomer");
        if (GameObject* moved = parent->FindChild("Moved")) moved->SetParent(nullptr);
    }
};

TEST_F(MessageTest, ReceiversAreFixedWhenTheMessageIsSent) {
    GameObject* top = scene().CreateObject("Top");
    top->CreateChild("Meddler")->AddComponent<Meddler>("Meddler");
    top->CreateChild("Victim")->AddComponent<Listener>("Victim");
    top->CreateChild("Moved")->AddComponent<Listener>("Moved");
    top->BroadcastMessage("Ping");
    EXPECT_EQ(TakeHeard(), (Strings{"Meddler:Meddle", "Victim:Ping", "Moved:Ping"}))
        << "a receiver marked for destruction still hears; one added meanwhile does not";
    Frames(1);
    top->BroadcastMessage("Ping");
    // Victim has gone and Moved is no longer below Top. The Newcomer of the first broadcast now
    // hears; the one that Meddle adds during this second broadcast does not.
    EXPECT_EQ(TakeHeard(), (Strings{"Meddler:Meddle", "Newcomer:Ping"}));
}

class Ticker : public Component {
public:
    Strings calls;
    static const MessageTable& Messages() {
        static const auto table = MessageTable::Of<Ticker>({
            {"Tick", &Ticker::Tick},
            {"Hide", &Ticker::Hide},
        });
        return table;
    }
    void Tick() { calls.push_back("Tick@" + std::to_string(Time::FrameCount())); }
    void Hide() { calls.push_back("Hide@" + std::to_string(Time::FrameCount())); }
};

class InvokeTest : public CoreFixture {};

TEST_F(InvokeTest, DelayedCallRunsOnceWhenGameTimeIsDue) {
    auto* t = scene().CreateObject("T")->AddComponent<Ticker>();
    t->Invoke("Hide", 0.1f); // game time now 0: due at frame 5 of 20 ms
    EXPECT_TRUE(t->IsInvoking("Hide"));
    Frames(4);
    EXPECT_TRUE(t->calls.empty());
    // The fifth frame reaches 0.1 s and runs the call; the two further frames show that it does
    // not repeat.
    Frames(3);
    EXPECT_EQ(t->calls, (Strings{"Hide@5"}));
    EXPECT_FALSE(t->IsInvoking());
}

TEST_F(InvokeTest, TimeScaleZeroHoldsCallsAndScaleOneReleasesThem) {
    auto* t = scene().CreateObject("T")->AddComponent<Ticker>();
    t->InvokeRepeating("Tick", 0.04f, 0.04f);
    Frames(4); // t = 0.08
    EXPECT_EQ(t->calls, (Strings{"Tick@2", "Tick@4"}));
    Time::SetTimeScale(0);
    Frames(20);
    EXPECT_EQ(t->calls.size(), 2u);
    Time::SetTimeScale(1);
    // The next call is due at 0.12 s. The twenty held frames bring the count to 24 while game time
    // stays at 0.08 s, so frame 25 reaches 0.10 s and frame 26 reaches 0.12 s.
    Frames(2);
    EXPECT_EQ(t->calls, (Strings{"Tick@2", "Tick@4", "Tick@26"}));
}

TEST_F(InvokeTest, RepeatingCatchesUpOnALongFrameAndCancels) {
    auto* t = scene().CreateObject("T")->AddComponent<Ticker>();
    t->InvokeRepeating("Tick", 0, 0.05f);
    // One frame runs every call that came due in it: 0.3 / 0.05 = 6 intervals plus the call at 0
    // make seven. A maximum frame time below 0.3 s would lower that count.
    Frames(1, 0.3f); // due at 0, 0.05, ... 0.3
    EXPECT_EQ(t->calls.size(), 7u);
    t->CancelInvoke("Tick");
    // These frames add 0.2 s, time enough for further calls if the cancel had not worked.
    Frames(10);
    EXPECT_EQ(t->calls.size(), 7u);
    EXPECT_FALSE(t->IsInvoking("Tick"));
}

TEST_F(InvokeTest, CallsOfDestroyedComponentsNeverRun) {
    GameObject* o = scene().CreateObject("T");
    auto* t = o->AddComponent<Ticker>();
    auto* other = scene().CreateObject("U")->AddComponent<Ticker>();
    t->Invoke("Hide", 0.02f);
    other->Invoke("Hide", 0.02f);
    other->SetEnabled(false); // disabled components still get their calls
    Destroy(o);
    // The object of t goes at the end of the first of these frames, so t must not be read
    // afterwards; the checks use only the other ticker and the error log.
    Frames(3);
    EXPECT_EQ(other->calls, (Strings{"Hide@1"}));
    EXPECT_TRUE(log.Lines(LogLevel::Error).empty());
}

TEST_F(InvokeTest, UnknownMethodIsAnError) {
    auto* t = scene().CreateObject("Tim")->AddComponent<Ticker>();
    t->Invoke("Nope", 0);
    // Cancelling with nothing pending must add no error, as the single expected line shows.
    t->CancelInvoke();
    EXPECT_EQ(log.Lines(LogLevel::Error), (Strings{"Invoke: Tim has no method Nope"}));
    EXPECT_FALSE(t->IsInvoking());
}

} // namespace
