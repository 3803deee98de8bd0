// Walks over a sprite's children whose calls reach a handler that changes the list under the
// walk, as a script's hit test, rectangle or focus handler may: it lets go of the next child, an
// earlier one, its own child, every other one, or puts a new child in front. The children are
// owned the way a script owns a native sprite (an owning box), so letting go of one ends it as
// soon as no pass holds it; the sanitizer build reports any use of one after its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenaglx/sprite/button/mglx_sprite_button.h"
#include "sprite/sprite_test_support.h"
#include "system/object/s_reference.h"
#include "system/object/s_smart_reference.h"

namespace {

using MovenaGL::MGLSprite;
using MovenaGL::MGLSpriteButton;
using Names = std::vector<std::string>;

// A child whose hooks stand for a script's handlers; each hook runs once.
class HookedChild : public MGLSprite {
 public:
  std::string name;
  Names *log = nullptr;
  std::function<void()> onHit, onRectangle, onKillFocus;

  bool IsHitSprite(double, double) override {
    log->push_back(name);
    Fire(onHit);
    return false;
  }
  bool GetRectangle(MovenaGL::MGLSpriteRect *rect) override {
    Fire(onRectangle);
    return MGLSprite::GetRectangle(rect);
  }
  void OnKillFocus() override {
    MGLSprite::OnKillFocus();
    log->push_back(name + " lost");
    Fire(onKillFocus);
  }

 private:
  static void Fire(std::function<void()> &hook) {
    std::function<void()> once = std::move(hook);
    hook = nullptr;
    if (once) once();
  }
};

// A tree of hooked children, each owned by its own box.
class Family {
 public:
  MGLSprite root;
  Names log;

  Family() { root.SetVisible(true); }

  HookedChild *Add(const std::string &name, MGLSprite *into = nullptr, bool front = false) {
    auto *child = new HookedChild();
    child->name = name;
    child->log = &log;
    child->SetVisible(true);
    child->SetId(SSystem::SString(std::wstring(name.begin(), name.end()).c_str()));
    owners_[name] = std::make_unique<SSystem::SSyncReference>(new MovenaGL::MGLOwningBox(child));
    MGLSprite *parent = into != nullptr ? into : &root;
    if (front) {
      child->ChangePriority(-1);
      parent->AddChild(child);
    } else {
      parent->AppendChild(child);
    }
    children_[name] = child;
    return child;
  }
  HookedChild *operator[](const std::string &name) { return children_[name]; }
  // What a script does when it drops its last reference to the sprite.
  void LetGo(const std::string &name) { owners_[name]->Detach(); }
  Names ChildNames(MGLSprite *of = nullptr) {
    MGLSprite *parent = of != nullptr ? of : &root;
    Names names;
    for (uint32_t i = 0; i < parent->GetChildCount(); ++i) {
      for (const auto &[name, child] : children_) {
        if (parent->GetChildAt(i) == child) names.push_back(name);
      }
    }
    return names;
  }

 private:
  std::map<std::string, HookedChild *> children_;
  // Declared last: the children end before the root they are in.
  std::map<std::string, std::unique_ptr<SSystem::SSyncReference>> owners_;
};

class SpriteWalkChanges : public sprite_test::SpriteTest {};

// What the handler of the second child "b" does to the list a, b, c, d.
struct ChangeRow {
  const char *name;
  std::function<void(Family &)> change;
  Names visited;  // the children the walk called into, in order
  Names left;     // the children there are afterwards
};

const std::vector<ChangeRow> &ChangeRows() {
  static const std::vector<ChangeRow> rows = {
      {"LetsGoOfTheNext", [](Family &f) { f.LetGo("c"); }, {"a", "b", "d"}, {"a", "b", "d"}},
      {"LetsGoOfAnEarlierOne", [](Family &f) { f.LetGo("a"); }, {"a", "b", "c", "d"}, {"b", "c", "d"}},
      {"LetsGoOfItself", [](Family &f) { f.LetGo("b"); }, {"a", "b", "c", "d"}, {"a", "c", "d"}},
      {"LetsGoOfAllTheOthers",
       [](Family &f) {
         for (const char *n : {"a", "c", "d"}) f.LetGo(n);
       },
       {"a", "b"},
       {"b"}},
      {"LetsGoOfEveryone",
       [](Family &f) {
         for (const char *n : {"a", "b", "c", "d"}) f.LetGo(n);
       },
       {"a", "b"},
       {}},
      {"PutsANewOneInFront", [](Family &f) { f.Add("e", nullptr, true); }, {"a", "b", "c", "d"},
       {"e", "a", "b", "c", "d"}},
  };
  return rows;
}

TEST_F(SpriteWalkChanges, AHitTestChangingTheListNeitherSkipsNorRepeatsAChild) {
  for (const ChangeRow &row : ChangeRows()) {
    SCOPED_TRACE(row.name);
    Family f;
    for (const char *n : {"a", "b", "c", "d"}) f.Add(n);
    f["b"]->onHit = [&f, &row] { row.change(f); };
    double point[2] = {1, 1};
    EXPECT_EQ(f.root.GetHitSpriteAt(point), nullptr);
    EXPECT_EQ(f.log, row.visited);
    EXPECT_EQ(f.ChildNames(), row.left);
  }
}

// A hit test that answers a hit for a child it took out of the tree finds no target in it.
class TakenOutChild : public HookedChild {
 public:
  bool IsHitSprite(double, double) override {
    if (MGLSprite *parent = GetParent()) parent->DetachChild(this);
    return true;
  }
};

TEST_F(SpriteWalkChanges, AChildItsHitTestTookOutIsNoTarget) {
  Family f;
  auto *taken = new TakenOutChild();
  taken->SetVisible(true);
  f.root.AppendChild(taken);
  HookedChild *behind = f.Add("behind");
  behind->onHit = [] {};
  double point[2] = {1, 1};
  EXPECT_EQ(f.root.GetHitSpriteAt(point), nullptr);
  EXPECT_EQ(f.log, Names({"behind"}));
  EXPECT_EQ(taken->GetParent(), nullptr);
  delete taken;
}

// Tab from nothing: the root's first child "p" has no focus to move to, the group "g" moves past
// its focused child "f" (whose focus handler then runs the change), and "t" takes the focus.
TEST_F(SpriteWalkChanges, TabWhoseFocusHandlerChangesTheListReachesTheNextChild) {
  struct Row {
    const char *name;
    std::function<void(Family &)> change;
    const char *focused;  // the root's focus afterwards ("" none)
  } rows[] = {
      {"LetsGoOfAnEarlierOne", [](Family &f) { f.LetGo("p"); }, "t"},
      {"LetsGoOfTheGroup", [](Family &f) { f.LetGo("g"); }, "t"},
      {"PutsANewOneInFront", [](Family &f) { f.Add("e", nullptr, true); }, "t"},
      {"LetsGoOfTheNext", [](Family &f) { f.LetGo("t"); }, ""},
      {"LetsGoOfEveryone",
       [](Family &f) {
         for (const char *n : {"p", "g", "t"}) f.LetGo(n);
       },
       ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Family f;
    f.Add("p");
    HookedChild *group = f.Add("g");
    HookedChild *inner = f.Add("f", group);
    f.Add("t")->ModifyUIFlags(MGLSprite::uiFocusable, 0);
    inner->ModifyUIFlags(MGLSprite::uiFocusable, 0);
    inner->SetKeyFocus();
    ASSERT_EQ(group->GetKeyFocus(), inner);
    inner->onKillFocus = [&f, &row] { row.change(f); };
    f.root.OnKeyDown(9, 0);
    MGLSprite *focus = f.root.GetKeyFocus();
    EXPECT_EQ(focus, std::string(row.focused).empty() ? nullptr : f[row.focused]);
  }
}

// Shift+Tab from nothing over "t", "g", "p": the walk runs from "p" down, and "g"'s focused
// child "f" runs the change as the group moves past it.
TEST_F(SpriteWalkChanges, ShiftTabWhoseFocusHandlerChangesTheListReachesTheChildBefore) {
  struct Row {
    const char *name;
    std::function<void(Family &)> change;
    const char *focused;
  } rows[] = {
      {"LetsGoOfOneWalkedPast", [](Family &f) { f.LetGo("p"); }, "t"},
      {"LetsGoOfTheGroup", [](Family &f) { f.LetGo("g"); }, "t"},
      {"PutsANewOneInFront", [](Family &f) { f.Add("e", nullptr, true); }, "t"},
      {"PutsThreeNewOnesInFront",
       [](Family &f) {
         for (const char *n : {"e1", "e2", "e3"}) f.Add(n, nullptr, true);
       },
       "t"},
      {"LetsGoOfTheNext", [](Family &f) { f.LetGo("t"); }, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Family f;
    f.Add("t")->ModifyUIFlags(MGLSprite::uiFocusable, 0);
    HookedChild *group = f.Add("g");
    f.Add("p");
    HookedChild *inner = f.Add("f", group);
    inner->ModifyUIFlags(MGLSprite::uiFocusable, 0);
    inner->SetKeyFocus();
    inner->onKillFocus = [&f, &row] { row.change(f); };
    f.root.OnKeyDown(9, MGLSprite::kKeyShift);
    EXPECT_EQ(f.root.GetKeyFocus(), std::string(row.focused).empty() ? nullptr : f[row.focused]);
  }
}

// Right from "k0": "k2" is nearer than "k1" and "k3"; the rectangle of one of them (measured on
// the way) changes the list.
TEST_F(SpriteWalkChanges, AnArrowWhoseRectangleChangesTheListFindsTheNearestChild) {
  std::unique_ptr<MovenaGL::MGLImage> image(sprite_test::MakeSolidImage(10, 10, 0xFFFFFFFF));
  struct Row {
    const char *name;
    const char *measuring;  // the child whose rectangle changes the list ("" k0's focus loss)
    std::function<void(Family &)> change;
    const char *focused;
  } rows[] = {
      {"LetsGoOfAnEarlierOne", "k1", [](Family &f) { f.LetGo("p"); }, "k2"},
      {"PutsANewOneInFront", "k1", [](Family &f) { f.Add("e", nullptr, true); }, "k2"},
      {"LetsGoOfItself", "k1", [](Family &f) { f.LetGo("k1"); }, "k2"},
      {"LetsGoOfTheNearest", "k1", [](Family &f) { f.LetGo("k2"); }, "k1"},
      // The nearest, found already, is moved into another sprite "q": no focus goes there.
      {"MovesTheNearestFoundElsewhere", "k3",
       [](Family &f) {
         f.Add("q")->AppendChild(f["k2"]);
       },
       "k0"},
      // The focus goes to "k2", whose move there (k0's loss of it) lets "k2" go: the root is
      // left without a focus and moves it to its first focusable child.
      {"LetsGoOfTheTargetAsTheFocusMoves", "", [](Family &f) { f.LetGo("k2"); }, "k0"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Family f;
    f.Add("p");
    const struct {
      const char *name;
      double x;
    } keys[] = {{"k0", 0}, {"k1", 40}, {"k2", 20}, {"k3", 60}};
    for (const auto &key : keys) {
      HookedChild *k = f.Add(key.name);
      k->AttachImage(image.get(), nullptr);
      k->SetPosition(key.x, 0);
      k->ModifyUIFlags(MGLSprite::uiFocusable, 0);
    }
    f["k0"]->SetKeyFocus();
    if (*row.measuring != 0) {
      f[row.measuring]->onRectangle = [&f, &row] { row.change(f); };
    } else {
      f["k0"]->onKillFocus = [&f, &row] { row.change(f); };
    }
    f.root.OnKeyDown(0x27, 0);
    EXPECT_EQ(f.root.GetKeyFocus(), f[row.focused]);
    if (MGLSprite *elsewhere = f["q"]) {
      EXPECT_EQ(elsewhere->GetKeyFocus(), nullptr);
    }
  }
}

// A radio group whose status listener (a script's) lets a button of the group go while the
// group is cleared: every other button ends up cleared, and the one let go is not touched.
class ClearingListener : public MovenaGL::MGLSpriteButtonListener {
 public:
  std::function<void(MGLSpriteButton *)> onStatus;
  int32_t OnChangedButtonStatus(MGLSpriteButton *button) override {
    if (onStatus) onStatus(button);
    return 0;
  }
};

TEST_F(SpriteWalkChanges, ARadioGroupClearedByAListenerChangingItClearsEveryOtherButton) {
  struct Row {
    const char *name;
    std::vector<int> letGo;  // the buttons let go of when the second one is cleared
    int takenOut;            // one taken out of the group then (it lives on, checked), or -1
  } rows[] = {{"LetsGoOfAnEarlierOne", {0}, -1},
              {"LetsGoOfItself", {1}, -1},
              {"LetsGoOfTheNext", {2}, -1},
              {"LetsGoOfAllTheOthers", {0, 2, 3}, -1},
              {"TakesTheNextOut", {}, 2}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MGLSprite parent;
    ClearingListener listener;
    std::vector<MGLSpriteButton *> buttons;
    std::vector<std::unique_ptr<SSystem::SSyncReference>> owners;
    for (int i = 0; i < 5; ++i) {
      auto *button = new MGLSpriteButton();
      MGLSpriteButton::ButtonStyle style;
      style.typeButton = MGLSpriteButton::typeCheck;
      button->SetButtonStyle(style);
      if (i > 0) button->ModifyUIFlags(MGLSprite::uiGroupContinued, 0);
      owners.push_back(std::make_unique<SSystem::SSyncReference>(new MovenaGL::MGLOwningBox(button)));
      parent.AppendChild(button);
      buttons.push_back(button);
      // Four checked as check boxes (a restored state), then made one radio group.
      if (i < 4) button->CheckButton(true);
      style.typeButton = MGLSpriteButton::typeRadio;
      button->SetButtonStyle(style);
      button->AttachButtonListener(&listener);
    }
    std::vector<MGLSpriteButton *> gone;
    for (int i : row.letGo) gone.push_back(buttons[i]);
    bool fired = false;
    listener.onStatus = [&](MGLSpriteButton *button) {
      if (fired || button != buttons[1]) return;
      fired = true;
      for (int i : row.letGo) owners[i]->Detach();
      if (row.takenOut >= 0) parent.DetachChild(buttons[row.takenOut]);
    };
    buttons[4]->CheckButton(true);
    ASSERT_EQ(parent.GetChildCount(), 5 - row.letGo.size() - (row.takenOut >= 0 ? 1 : 0));
    for (int i = 0; i < 4; ++i) {
      if (std::find(gone.begin(), gone.end(), buttons[i]) != gone.end()) continue;
      EXPECT_EQ(buttons[i]->IsButtonChecked(), i == row.takenOut) << "button " << i;
    }
    EXPECT_TRUE(buttons[4]->IsButtonChecked());
  }
}

// A button whose status listener lets go of it as it loses the focus to a sibling: it ends once
// the focus move is done with it, and the sibling has the focus.
TEST_F(SpriteWalkChanges, AButtonLettingItselfGoAsItLosesTheFocusEndsAfterTheMove) {
  MGLSprite parent;
  ClearingListener listener;
  auto *leaving = new MGLSpriteButton();
  auto *next = new MGLSpriteButton();
  SSystem::SSyncReference leavingOwner(new MovenaGL::MGLOwningBox(leaving));
  SSystem::SSyncReference nextOwner(new MovenaGL::MGLOwningBox(next));
  for (MGLSpriteButton *button : {leaving, next}) {
    button->ModifyUIFlags(MGLSprite::uiFocusable, 0);
    parent.AppendChild(button);
  }
  leaving->SetKeyFocus();
  leaving->AttachButtonListener(&listener);
  bool fired = false;
  listener.onStatus = [&](MGLSpriteButton *button) {
    if (fired || button != leaving) return;
    fired = true;
    leavingOwner.Detach();
  };
  next->SetKeyFocus();
  EXPECT_TRUE(fired);
  EXPECT_EQ(parent.GetChildCount(), 1u);
  EXPECT_EQ(parent.GetKeyFocus(), next);
}

// The one losing the focus takes the one taking it out of their parent, as a script's focus
// handler may: the parent keeps its focus on neither, and the one taken out has none to take.
TEST_F(SpriteWalkChanges, AFocusTakerTheLoserTakesOutTakesNoFocusFromItsFormerParent) {
  Family family;
  HookedChild *leaving = family.Add("a");
  HookedChild *taking = family.Add("b");
  for (MGLSprite *child : {static_cast<MGLSprite *>(leaving), static_cast<MGLSprite *>(taking)}) {
    child->ModifyUIFlags(MGLSprite::uiFocusable, 0);
  }
  leaving->SetKeyFocus();
  ASSERT_EQ(family.root.GetKeyFocus(), leaving);
  leaving->onKillFocus = [&] { family.root.DetachChild(taking); };
  EXPECT_EQ(taking->SetKeyFocus(), 1);
  EXPECT_EQ(family.log, (Names{"a lost"}));
  EXPECT_EQ(family.root.GetKeyFocus(), nullptr);
  EXPECT_EQ(taking->GetParent(), nullptr);
}

// A focused child appended to another parent loses the focus as it leaves the first, and its
// handler lets go of it or of the parent taking it: the move goes on with both to its end.
TEST_F(SpriteWalkChanges, AChildAppendedFromAnotherParentLettingGoInItsFocusHandlerEndsAfterTheMove) {
  for (const bool dropChild : {true, false}) {
    SCOPED_TRACE(dropChild ? "the child" : "the parent taking it");
    Family family;
    HookedChild *child = family.Add("a");
    child->ModifyUIFlags(MGLSprite::uiFocusable, 0);
    child->SetKeyFocus();
    auto *taking = new MGLSprite();
    auto takingOwner = std::make_unique<SSystem::SSyncReference>(new MovenaGL::MGLOwningBox(taking));
    SSystem::SSmartReference<MGLSprite> childAlive(child), takingAlive(taking);
    child->onKillFocus = [&] {
      if (dropChild) {
        family.LetGo("a");
      } else {
        takingOwner.reset();
      }
    };
    taking->AppendChild(child);
    EXPECT_EQ(family.root.GetChildCount(), 0u);
    EXPECT_EQ((dropChild ? childAlive : takingAlive).Get(), nullptr);
  }
}

}  // namespace

namespace {

// A focused button whose status listener lets go of it as it loses the focus, by each way the
// focus goes without a move to a sibling: the call ends without touching it after its end, and
// its parent keeps neither the focus nor the child.
TEST_F(SpriteWalkChanges, AButtonLettingItselfGoAsTheFocusLeavesItEndsAfterTheCall) {
  struct Row {
    const char *name;
    std::function<void(MGLSprite &, MGLSpriteButton *)> call;
  };
  const std::vector<Row> rows = {
      {"KillKeyFocus", [](MGLSprite &, MGLSpriteButton *b) { b->KillKeyFocus(); }},
      {"DetachChild", [](MGLSprite &p, MGLSpriteButton *b) { p.DetachChild(b); }},
      {"RemoveChild", [](MGLSprite &p, MGLSpriteButton *b) { p.RemoveChild(b); }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MGLSprite parent;
    ClearingListener listener;
    auto *button = new MGLSpriteButton();
    SSystem::SSyncReference owner(new MovenaGL::MGLOwningBox(button));
    button->ModifyUIFlags(MGLSprite::uiFocusable, 0);
    parent.AppendChild(button);
    button->SetKeyFocus();
    ASSERT_EQ(parent.GetKeyFocus(), button);
    button->AttachButtonListener(&listener);
    bool fired = false;
    listener.onStatus = [&](MGLSpriteButton *changed) {
      if (fired || changed != button) return;
      fired = true;
      owner.Detach();
    };
    row.call(parent, button);
    EXPECT_TRUE(fired);
    EXPECT_EQ(parent.GetKeyFocus(), nullptr);
    EXPECT_EQ(parent.GetChildCount(), 0u);
  }
}

}  // namespace
