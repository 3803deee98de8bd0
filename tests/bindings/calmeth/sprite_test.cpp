// Sprite values as programs use them: parameters both ways, the tree, lookups, and values that
// borrow an engine sprite going empty when it dies.
#include <algorithm>

#include "bindings/calmeth/sprite/cm_sprite_class.h"
#include "bindings_fixture.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace CalmethBindingsTest {
namespace {

// Checks Sprite values from two sides: what script programs return as text, and what happens to
// engine sprites that C++ code owns. Most tests are tables of programs run one by one through Run,
// where an expected text starting with "!" is the message of a raised exception. The others wrap a
// C++ sprite with Borrow, then drive it with Call or publish it to a program by name, and read the
// engine object directly afterwards. All but the mask test's loop use the fixture's machine_, so
// an exception left pending by one call could be mistaken for the result of the next.
class SpritePrograms : public ProgramTest {
 protected:
  // A Sprite value over an engine sprite the test owns.
  Calmeth::CMObject *Borrow(MovenaGL::MGLSprite &sprite) {
    Calmeth::CMContext *ctx = machine_->GetMainContext();
    // The value refers to the sprite by address and does not take it over: deleting the sprite
    // stays with the test, and may happen before or after the value is released.
    return new Calmeth::CMNativeObject(ctx->FindClass(L"Sprite"), &sprite);
  }
  // Calls a method without arguments; the pending message, or "" when none.
  std::string Call(Calmeth::CMObject *value, const wchar_t *method) {
    Calmeth::CMContext *ctx = machine_->GetMainContext();
    // Only the exception matters here, so the method's result is released at once.
    ctx->ReleaseObject(ctx->CallMethodOnValue(value, method, nullptr, 0));
    std::string out;
    if (Calmeth::CMObject *pending = ctx->GetPendingException()) {
      auto *exception = BSLCast<Calmeth::CMExceptionValue>(pending);
      // A pending value that is not a CMExceptionValue gives "?", so it can't pass for the empty
      // text that means success.
      out = exception != nullptr ? Utf8(exception->GetMessage()) : "?";
      // Cleared here so that the next Call reports only its own exception.
      ctx->ClearPendingException();
    }
    return out;
  }
};

TEST_F(SpritePrograms, ParametersReadAndWrite) {
  // modifyUIFlag returns the flags after the change: the first argument sets bits, the second
  // clears them, and clearing wins. From 0, (0x40, 0x40) gives 0, (0x21) gives 33, (0) leaves 33
  // and (0, 1) gives 32. Transparency reads back unsigned, so -1 becomes 4294967295, while the
  // filter parameter keeps its sign.
  const Row rows[] = {
      {"Sprite s = new Sprite(); Sprite.Parameter p = s.getParameter(); return \"\" + p.nFlags + \" \" + "
       "p.nSpriteFlags + \" \" + p.vZoom.x + \",\" + p.vZoom.y + \" \" + p.vCenter.x + \" \" + p.vDst.z + \" \" + "
       "p.xyCross + \" \" + p.zAngle + \" \" + p.nTransparency + \" \" + (p.pVertices == null) + \" \" + "
       "s.isVisible() + \" \" + s.getPriority();",
       "16 0 1.,1. 0. 0. 90. 0. 0 true true 0"},
      // The record's defaults belong to each new record.
      {"Sprite.Parameter a = new Sprite.Parameter(); a.vZoom.x = 3; Sprite.Parameter b = new Sprite.Parameter(); "
       "return \"\" + b.vZoom.x + \" \" + b.nFlags;",
       "1. 16"},
      {"Sprite s = new Sprite(); s.setTransparency(-1); s.setFilterParameter(-1); s.setFilter2Parameter(7); "
       "return \"\" + s.getTransparency() + \" \" + s.getFilterParameter() + \" \" + s.getFilter2Parameter();",
       "4294967295 -1 7"},
      {"Sprite s = new Sprite(); long a = s.modifyUIFlag(0x40, 0x40); long b = s.modifyUIFlag(0x21); "
       "long c = s.modifyUIFlag(0); long d = s.modifyUIFlag(0, 1); return \"\" + a + \" \" + b + \" \" + c + \" \" + d "
       "+ \" \" + s.getUIFlag();",
       "0 33 33 32 32"},
      {"Sprite s = new Sprite(); s.setID(\"a\"); String before = s.getID(); s.setID(null); "
       "return before + \"[\" + s.getID() + \"]\";",
       "a[]"},
      // A record handed back sets position, zoom, rotation and transparency at once.
      {"Sprite s = new Sprite(); Sprite.Parameter p = s.getParameter(); p.vDst.x = 5; p.vDst.y = -2; p.vZoom.y = 2; "
       "p.zAngle = 30; p.nTransparency = 128; s.setParameter(p); Vector2D v = s.getPosition(); "
       "return \"\" + v.x + \" \" + v.y + \" \" + s.getZoom().y + \" \" + s.getRotation() + \" \" + "
       "s.getTransparency() + \" \" + s.getParameter().nFlags;",
       "5. -2. 2. 30. 128 16"},
      // A missing record changes nothing.
      {"Sprite s = new Sprite(); s.setPosition(3, 4); s.setParameter(null); return \"\" + s.getPosition().x;", "3."},
      {"Sprite s = new Sprite(); s.setCenterPosition(2, 3); Rect r = new Rect(1, 2, 3, 4); s.setClickableRect(r); "
       "Rect c = s.getClickableRect(); return \"\" + s.getCenterPosition().y + \" \" + c.x + c.y + c.w + c.h + \" \" + "
       "(s.getRectangle() == null);",
       "3. 1234 true"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(SpritePrograms, TheTreeAndItsLookups) {
  // Children are ordered by priority, lowest first: b at -1 comes before a at 0 although it was
  // added later, hence "ba". Indexes outside the list give null. Each getParent call makes its own
  // value, so two values for the same parent do not compare equal. The four backslashes in a path
  // become two in the program and one in the string. In the row with w, getID raises before the
  // return is reached, so the count of 0 is checked by a row of its own.
  const Row rows[] = {
      {"Sprite s = new Sprite(); s.addChild(null); return 1;", "!Sprite.addChild の引数が null です"},
      {"Sprite s = new Sprite(); Sprite n = null; s.detachChild(n); return 1;", "!Sprite.detachChild の引数が null です"},
      {"Sprite p = new Sprite(); Sprite a = new Sprite(); a.setID(\"a\"); Sprite b = new Sprite(); b.setID(\"b\"); "
       "b.changePriority(-1); p.addChild(a); p.addChild(b); return \"\" + p.getChildCount() + \" \" + "
       "p.getChildAt(0).getID() + p.getChildAt(1).getID() + \" \" + (p.getChildAt(-1) == null) + \" \" + "
       "(p.getChildAt(2) == null) + \" \" + a.getParent().getID() + \" \" + (a.getParent() == a.getParent());",
       "2 ba true true  false"},
      // By id path: P\Q takes the first P in child order, case-sensitive; "" is the sprite itself.
      {"Sprite root = new Sprite(); root.setID(\"root\"); Sprite p1 = new Sprite(); p1.setID(\"P\"); "
       "Sprite p2 = new Sprite(); p2.setID(\"P\"); p2.changePriority(1); Sprite q1 = new Sprite(); q1.setID(\"Q\"); "
       "q1.setTransparency(1); Sprite q2 = new Sprite(); q2.setID(\"Q\"); q2.setTransparency(2); root.addChild(p1); "
       "root.addChild(p2); p1.addChild(q1); p2.addChild(q2); Sprite f = root.getItemAs(\"P\\\\Q\"); "
       "return \"\" + f.getTransparency() + \" \" + (root.getItemAs(\"p\\\\Q\") == null) + \" \" + "
       "root.getItemAs(\"\").getID() + \" \" + (root.getItemAs(\"P\\\\Z\") == null);",
       "1 true root true"},
      // Adding a child that has a parent moves it; detaching all deletes none.
      {"Sprite a = new Sprite(); Sprite b = new Sprite(); Sprite c = new Sprite(); a.addChild(c); b.addChild(c); "
       "int n = a.getChildCount(); b.detachAllChildren(); return \"\" + n + \" \" + b.getChildCount() + \" \" + "
       "(c.getParent() == null) + \" \" + c.isVisible();",
       "0 0 true true"},
      // The last owner going deletes the sprite: the parent forgets it and a borrowed value empties.
      {"Sprite p = new Sprite(); Sprite c = new Sprite(); p.addChild(c); Sprite w = p.getChildAt(0); c = null; "
       "int n = p.getChildCount(); w.getID(); return n;",
       "!this が Sprite ではありません"},
      {"Sprite p = new Sprite(); Sprite c = new Sprite(); p.addChild(c); c = null; return p.getChildCount();", "0"},
      {"Sprite s = new Sprite(); s.dispose(); return s.getID();", "!this が Sprite ではありません"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(SpritePrograms, ABorrowedSpriteAndTheBufferGuard) {
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  // Made on the heap because the test deletes it while the value still refers to it.
  auto *sprite = new MovenaGL::MGLSprite();
  Calmeth::CMObject *value = Borrow(*sprite);
  EXPECT_EQ(Call(value, L"freezeFrameUpdate"), "");
  EXPECT_EQ(Call(value, L"freezeFrameUpdate"), "");
  EXPECT_EQ(Call(value, L"defrostFrameUpdate"), "");
  // Two freezes and one defrost leave 1.
  EXPECT_EQ(sprite->GetBufferFreezeCount(), 1);
  EXPECT_EQ(Call(value, L"defrostFrameUpdate"), "");
  EXPECT_EQ(Call(value, L"defrostFrameUpdate"), "");
  // Two more defrosts take the count from 1 through 0 to -1: it is not held at zero, so an
  // unmatched defrost shows up in it.
  EXPECT_EQ(sprite->GetBufferFreezeCount(), -1);
  // The engine deletes the sprite first: the value refers to nothing, never to freed memory.
  delete sprite;
  // The value itself is still alive and is released last; only its link to the engine sprite is
  // gone. A method called on it then raises instead of running.
  EXPECT_EQ(Calmeth::ResolveEngineObject(value), nullptr);
  EXPECT_EQ(Call(value, L"postUpdate"), "this が Sprite ではありません");
  ctx->ReleaseObject(value);
}

TEST_F(SpritePrograms, OnlyTheSpriteLibraryBitsRegisterTheClass) {
  // Between them the three masks cover bits 0 to 6, yet none of them registers Sprite when given
  // by itself.
  for (int32_t mask : {0x10, 0x40, 0x2F}) {
    // A new machine for each mask, since the fixture's machine already has its classes.
    Calmeth::CMVirtualMachine machine;
    machine.Initialize(mask);
    EXPECT_EQ(machine.GetMainContext()->FindClass(L"Sprite"), nullptr) << mask;
    // The threads are ended before the machine is destroyed at the end of the round.
    machine.TerminateThreads();
  }
  Calmeth::CMClass *sprite = machine_->GetMainContext()->FindClass(L"Sprite");
  ASSERT_NE(sprite, nullptr);
  // The cast up to CMObject makes BSLCast start from the base type, so the check depends on the
  // class object that was really registered.
  EXPECT_NE(BSLCast<Calmeth::CMSpriteClass>(static_cast<Calmeth::CMObject *>(sprite)), nullptr);
  EXPECT_EQ(Run("return \"\" + Sprite.regBottom + \" \" + Sprite.commandLow + \" \" + Sprite.flagZScale;"),
            "32 -5 1");
}

TEST_F(SpritePrograms, ImageBufferAndControlState) {
  // A script function placed in front of every row, so a row can make an image of a given size in
  // one call.
  const char *image = "Image img(int w, int h) { Image i = new Image(); i.createImage(w, h); return i; } ";
  // For a 100 by 50 image the right and bottom anchors are the last pixel, 99 and 49, not the
  // size; without arguments the centre is half the size, 50 and 25. Disabling a sprite sets bit 0
  // of its UI flags and enabling clears it. On a plain Sprite the text, button and scroll calls
  // leave the defaults in place, and malformed command text raises nothing.
  const Row rows[] = {
      // The centre goes to an anchor of the image and the position follows, so nothing moves.
      {"Sprite s = new Sprite(); s.attachAnimation(img(100, 50)); Size z = s.getImageSize(); "
       "boolean ok = s.regulateCenter(Sprite.regRight | Sprite.regBottom); Vector2D c = s.getCenterPosition(); "
       "Vector2D p = s.getPosition(); s.regulateCenter(); Vector2D d = s.getCenterPosition(); return \"\" + z.w + "
       "\"x\" + z.h + \" \" + ok + \" \" + c.x + \",\" + c.y + \" \" + p.x + \",\" + p.y + \" \" + d.x + \",\" + d.y;",
       "100x50 true 99.,49. 99.,49. 50.,25."},
      // A file that does not open keeps the image; no image leaves none.
      {"Sprite s = new Sprite(); s.attachAnimation(img(4, 3)); boolean ok = s.loadImage(\"missing.png\"); "
       "Size a = s.getImageSize(); s.attachAnimation(null); Size b = s.getImageSize(); "
       "return \"\" + ok + \" \" + a.w + \" \" + b.w + \"x\" + b.h;",
       "false 4 0x0"},
      {"Sprite s = new Sprite(); s.beginAnimation(); s.setLoopAnimation(2); s.setFillBackColor(0xFF00FF00); "
       "return \"\" + s.isBuffered();",
       "false"},
      {"Sprite s = new Sprite(); boolean a = s.createBuffer(16, 8); boolean b = s.isBuffered(); Size z = "
       "s.getImageSize(); s.setFillBackColor(0xFF00FF00, false); s.releaseBuffer(); return \"\" + a + \" \" + b + \" \" "
       "+ z.w + \"x\" + z.h + \" \" + s.isBuffered() + \" \" + s.createBuffer(-1, 8) + \" \" + s.isBuffered();",
       "true true 16x8 false false false"},
      {"Sprite s = new Sprite(); s.setText(\"x\"); s.setTextFont(\"Sans\", 24); s.setEnable(false); "
       "s.checkButton(true); s.setScrollPos(5, Sprite.scrollHorz); s.invokeCommands(\"<<not xml\"); "
       "return \"[\" + s.getText() + \"] \" + s.isEnabled() + \" \" + (s.getUIFlag() & 1) + \" \" + "
       "s.getScrollPos(Sprite.scrollHorz) + s.getScrollRange() + s.getScrollPageSize() + \" \" + "
       "s.isButtonChecked();",
       "[] false 1 000 false"},
      {"Sprite s = new Sprite(); s.setEnable(false); s.setEnable(true); return \"\" + s.isEnabled() + s.getUIFlag();",
       "true0"},
  };
  // RunRows takes the rows as they stand, so this loop puts the helper in front of each program
  // itself.
  for (const Row &row : rows) EXPECT_EQ(Run(std::string(image) + row.source), row.expected) << row.source;
}

TEST_F(SpritePrograms, DescendantsByIdPath) {
  // The caller has to keep the value kid returns: it is the owner of the new child, and once it
  // goes the child is deleted and leaves its parent.
  const char *tree =
      "Sprite kid(Sprite p, String id, int t) { Sprite k = new Sprite(); k.setID(id); k.setTransparency(t); "
      "p.addChild(k); return k; } ";
  // In the row with two children named "c", the lookup first finds a at priority 0, which gets
  // transparency 9 and priority 3. Now b at priority 1 comes first, so getSpritePriority("c")
  // answers 1, not 3. Setting pq to null deletes the child, so the same path gives 3 before and 0
  // after. A path that finds nothing answers null, empty text, 0 or false and raises no exception.
  const Row rows[] = {
      {"Sprite s = new Sprite(); boolean a = s.isSpriteVisible(\"\"); s.setSpriteVisible(null, false); "
       "return \"\" + a + \" \" + s.isVisible() + \" \" + s.isSpriteVisible(null);",
       "true false false"},
      // Two children of one id: only the first in child order changes.
      {"Sprite s = new Sprite(); Sprite a = kid(s, \"c\", 1); Sprite b = kid(s, \"c\", 2); b.changePriority(1); "
       "s.setSpriteTransparency(\"c\", 9); s.changeSpritePriority(\"c\", 3); return \"\" + a.getTransparency() + \" \" "
       "+ b.getTransparency() + \" \" + a.getPriority() + \" \" + s.getSpritePriority(\"c\");",
       "9 2 3 1"},
      // P exists without Q: nothing, though another child is Q; letter case counts.
      {"Sprite s = new Sprite(); Sprite p = kid(s, \"P\", 1); Sprite q = kid(s, \"Q\", 2); Sprite pq = kid(p, \"Q\", "
       "3); int found = s.getSpriteTransparency(\"P\\\\Q\"); pq = null; return \"\" + found + \" \" + "
       "s.getSpriteTransparency(\"P\\\\Q\") + \" \" + s.getSpriteTransparency(\"q\") + \" \" + "
       "s.isSpriteVisible(\"P\\\\Q\");",
       "3 0 0 false"},
      {"Sprite s = new Sprite(); Sprite k = kid(s, \"k\", 4294967295); return \"\" + (s.getSpriteRectangle(\"no\") == "
       "null) + \" [\" + s.getSpriteText(\"no\") + \"] \" + s.getSpritePriority(\"no\") + \" \" + "
       "s.isSpriteEnabled(\"no\") + \" \" + s.isSpriteEnabled(\"k\") + \" \" + s.getSpriteTransparency(\"k\") + \" \" "
       "+ s.getSpriteScrollPos(\"k\") + s.isSpriteButtonChecked(\"k\");",
       "true [] 0 false true 4294967295 0false"},
      {"Sprite s = new Sprite(); Sprite k = kid(s, \"k\", 0); s.setSpriteEnable(\"k\", false); s.setSpriteImage(\"k\", "
       "\"x.png\"); s.setSpriteText(\"k\", \"t\"); s.checkSpriteButton(\"k\", true); return \"\" + k.isEnabled() + "
       "\" \" + k.getImageSize().w + \" [\" + k.getText() + \"]\";",
       "false 0 []"},
      {"Image i = new Image(); i.createImage(100, 50); Sprite s = new Sprite(); Sprite k = kid(s, \"k\", 0); "
       "k.attachAnimation(i); k.setPosition(10, 20); Rect r = s.getSpriteRectangle(\"k\"); Rect o = k.getRectangle(); "
       "return \"\" + r.x + \" \" + r.y + \" \" + r.w + \" \" + r.h + \" \" + (o.w == r.w);",
       "10 20 100 50 true"},
  };
  for (const Row &row : rows) EXPECT_EQ(Run(std::string(tree) + row.source), row.expected) << row.source;
}

// A parent that keeps the widest area posted to it while its ID is "watch".
class PostRecorder : public MovenaGL::MGLSprite {
 public:
  // The ID works as a switch the script can turn, since the program has no other way to tell this
  // C++ object when to record.
  void PostUpdate(const MovenaGL::MGLSpriteRect *rect) override {
    const SSystem::SString &id = GetId();
    // Without a rectangle there is no width to measure. Both edges belong to the area, so left 0
    // and right 39 count as 40.
    if (rect != nullptr && id.GetLength() != 0 && id.Compare(L"watch") == 0)
      widest = std::max(widest, rect->right - rect->left + 1);  // inclusive
    // Every call is passed on, recorded or not, so the sprite still updates as an ordinary parent
    // would.
    MovenaGL::MGLSprite::PostUpdate(rect);
  }
  // Stays 0 if no area was posted while recording.
  int32_t widest = 0;
};

// A new animation posts the area of the one it replaces too: a smaller image must leave
// nothing of the larger one on screen.
TEST_F(SpritePrograms, ReplacingAnAnimationPostsTheAreaItLeaves) {
  PostRecorder parent;
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  // Publishes the borrowed parent under a name the program can use. The sprite is destroyed when
  // the test body ends, before the fixture, and the value left in the machine is then empty.
  ctx->ReleaseObject(machine_->DefineMember(ctx, L"parent", Borrow(parent)));
  // The ID is set only after the 40 by 30 image is attached and cleared right after the swap, so
  // posts from adding the child or from the first image are not counted.
  EXPECT_EQ(Run("Image img(int w, int h) { Image i = new Image(); i.createImage(w, h); return i; } "
                "Sprite s = new Sprite(); parent.addChild(s); s.attachAnimation(img(40, 30)); "
                "parent.setID(\"watch\"); s.attachAnimation(img(4, 3)); parent.setID(\"\"); return \"\";"),
            "");
  // The 4 by 3 image alone would give 4; 40 shows that the old image's area was posted as well.
  EXPECT_EQ(parent.widest, 40);
}

}  // namespace
}  // namespace CalmethBindingsTest
