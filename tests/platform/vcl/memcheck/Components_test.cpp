/*
 * Exercises ownership, freeing, notification and name lookup of components, using forms, plain
 * components and a few controls. Small test classes write to one shared event log from their
 * destructors and event handlers, so a test can compare the exact order in which things happened.
 * The log outlives a single test, so a test that reads it has to clear it first.
 */
#include "Classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Forms.h"

using namespace sba;

namespace {

std::vector<std::string> events;

class TLogged : public TComponent {
public:
    explicit TLogged(TComponent* owner, const std::string& name) : TComponent(owner) { Name = name; }
    // The base destructor runs after this body, so the name can still be read here.
    ~TLogged() override { events.push_back("free " + Name()); }
};

class TWatcher : public TComponent {
public:
    std::vector<TComponent*> gone;

protected:
    void Notification(TComponent* c, TOperation op) override {
        TComponent::Notification(c, op);
        // Kept for comparing addresses only: the component is going away, so the pointer must not
        // be followed later.
        if (op == TOperation::opRemove) gone.push_back(c);
    }
};

class TDerivedForm : public TForm {
public:
    explicit TDerivedForm(TComponent* owner) : TForm(owner) {
        ready = true;
        // Assigned after the TForm constructor has ended. An event fired from inside that
        // constructor would find no handler, and the log would lack its entry.
        OnCreate = [this](TObject*) { events.push_back(ready ? "create after constructor" : "create too early"); };
        OnDestroy = [this](TObject*) { events.push_back(alive ? "destroy before destructor" : "destroy too late"); };
    }
    // Clears the flag before ~TForm runs, and logs its own entry, so the log shows on which side
    // of this body OnDestroy came.
    ~TDerivedForm() override { alive = false; events.push_back("destructor"); }
    std::string ClassName() const override { return "TDerivedForm"; }
    bool ready = false;
    bool alive = true;
};

}  // namespace

TEST(ComponentsTest, OwnerFreesItsComponentsLastMadeFirstEachOnce) {
    events.clear();
    auto* form = Create<TForm>();
    new TLogged(form, "A");
    new TLogged(form, "B");
    auto* c = new TLogged(form, "C");
    // C1 belongs to C, so the form counts 3 components and not 4. C1 must also be logged before C:
    // ~TLogged logs before its base destructor runs, so owned components have to go before their
    // owner's destructor begins.
    new TLogged(c, "C1");  // owned in turn
    EXPECT_EQ(form->ComponentCount(), 3);
    form->Free();
    EXPECT_EQ(events, (std::vector<std::string>{"free C1", "free C", "free B", "free A"}));
}

TEST(ComponentsTest, ComponentFreedAloneLeavesOwnerAndNotifiesWatchers) {
    events.clear();
    TComponentPtr<TForm> form(Create<TForm>());
    TWatcher watcher;
    auto* a = new TLogged(form.get(), "A");
    auto* b = new TLogged(form.get(), "B");
    a->FreeNotification(&watcher);
    a->Free();
    EXPECT_EQ(form->ComponentCount(), 1);
    EXPECT_EQ(form->Components(0), b);
    EXPECT_EQ(watcher.gone, std::vector<TComponent*>{a});
    // The watcher going first: the component forgets it and nothing dangles.
    {
        TWatcher shortLived;
        b->FreeNotification(&shortLived);
    }
    // Only B is left for the form to free; a second "free A" would show that the form had kept a
    // stale entry.
    form.reset();
    EXPECT_EQ(events, (std::vector<std::string>{"free A", "free B"}));
}

TEST(ComponentsTest, FindComponentIgnoresCaseAndMovesBetweenOwners) {
    TComponentPtr<TForm> form(Create<TForm>());
    TForm other;
    auto* chart = new TComponent(form.get());
    chart->Name = "MainChart";
    EXPECT_EQ(form->FindComponent("mainchart"), chart);
    EXPECT_EQ(form->FindComponent("MAINCHART"), chart);
    EXPECT_EQ(form->FindComponent("MainChart2"), nullptr);
    EXPECT_EQ(form->FindComponent(""), nullptr);
    // Ownership moves to other, which is destroyed before form and takes the chart with it. If
    // form still listed the chart, it would free it a second time.
    other.InsertComponent(chart);
    EXPECT_EQ(form->FindComponent("MainChart"), nullptr);
    EXPECT_EQ(chart->Owner(), &other);
}

TEST(ComponentsTest, CreateAndDestroyEventsRunOutsideConstructors) {
    events.clear();
    auto* f = Create<TDerivedForm>(nullptr);
    EXPECT_FALSE(f->Loading());
    f->Free();
    EXPECT_EQ(events, (std::vector<std::string>{"create after constructor", "destroy before destructor", "destructor"}));
}

TEST(ComponentsTest, TagHoldsAPointer) {
    TComponent c;
    int target = 7;
    c.Tag = reinterpret_cast<intptr_t>(&target);
    EXPECT_EQ(*reinterpret_cast<int*>(c.Tag), 7);
}

TEST(ComponentsTest, OwnedControlsLeaveTheirParentWhenFreed) {
    TComponentPtr<TForm> form(Create<TForm>());
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    auto* label = new TLabel(form.get());
    label->SetParent(panel);
    TLabel member;  // not owned: outlives nothing, leaves its parent itself
    member.SetParent(panel);
    // Owner and parent are separate links. Freeing the panel clears the parent of both labels but
    // deletes neither, since the form owns one and the other is a local variable.
    panel->Free();
    EXPECT_EQ(form->ControlCount(), 0);
    EXPECT_EQ(label->Parent(), nullptr);
    EXPECT_EQ(member.Parent(), nullptr);
    form.reset();  // frees the label
}
