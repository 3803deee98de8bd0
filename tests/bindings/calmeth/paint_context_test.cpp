// PaintContext as programs use it, checked through the pixels it leaves in its target.
#include "bindings_fixture.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "common/movenagl/render/context/s3d_render_buffered_context.h"

namespace CalmethBindingsTest {
namespace {

// Script helpers placed before each program. pixel steps down by pitchLine, since a row may be
// longer than its width times 4, and joins four bytes lowest first: with a pitch of 32, pixel (3,
// 3) starts at byte 3 * 32 + 3 * 4 = 108, and bytes FF 00 00 FF read as FF0000FF. The buffer is
// unlocked with the flag it was locked with, before the value is returned, so painting can go on
// afterwards.
const char *const kPixels =
    "int pixel(Image i, int x, int y) { Image.BufferInfo r = new Image.BufferInfo(); Uint8Pointer p = "
    "i.lockBuffer(r, Image.lockRead); int at = y * r.pitchLine + x * 4; int v = p[at] | (p[at + 1] << 8) | "
    "(p[at + 2] << 16) | (p[at + 3] << 24); i.unlockBuffer(Image.lockRead); return v; } "
    "String hex(int v) { return String.format(\"%08X\", v); } "
    "Image target(int w, int h) { Image i = new Image(); i.createImage(w, h); return i; } ";

// A painter that cannot clear: a buffered context started in a view it keeps no slot for.
Calmeth::CMObject *NewUnslottedPainter(Calmeth::CMContext *ctx, void *, Calmeth::CMObject *, Calmeth::CMObject **,
                                       uint32_t) {
  auto *context = new MovenaGL::S3DRenderBufferedContext(2);
  // The cast selects the interface part of the context, whose address may differ from that of the
  // whole object. No pointer to the context is kept here, so the value has to own it, which the
  // final true asks for.
  return Calmeth::NewWrappedResult(ctx, L"PaintContext", static_cast<MovenaGL::MGLPaintContextInterface *>(context),
                                   true);
}

// Script class that gives programs a painter they could not get from "new PaintContext()".
class PainterProbe : public Calmeth::CMClass {
 public:
  using CMClass::CMClass;
  void DeclareMembers(Calmeth::CMContext *ctx) override {
    // The declared result type lets a program call PaintContext methods directly on what
    // Probe.unslotted() returns; the empty string declares no parameters.
    Calmeth::CMNativeDeclarer(ctx, this).Function(L"unslotted", L"PaintContext", L"", &NewUnslottedPainter);
  }
};

// Adds the Probe class to the machine and the pixel helpers to each program run through RunPixels.
class PaintPrograms : public ProgramTest {
 protected:
  // While the base is being constructed a virtual call cannot reach this override, so it is called
  // here, once machine_ exists. For the same reason a class derived from this one would have to
  // call its own override itself.
  PaintPrograms() { Prepare(); }
  void Prepare() override {
    // The name given here is the one programs write before the dot, as in Probe.unslotted().
    auto *probe = new PainterProbe(machine_->GetMainContext()->GetCachedClass(Calmeth::kCachedClass), L"Probe");
    machine_->RegisterClass(probe, false);
    // Gives up the reference held since new. It comes after the registration, from where on the
    // machine keeps the class for the programs; probe must not be used below this line.
    Calmeth::CMObject::ReleaseDirect(probe);
    // Has to follow the registration, so that Probe is among the queued classes, and to precede
    // the first program that names it.
    machine_->SetUpQueuedClasses();
  }
  // Puts kPixels in front of each source, so rows can call pixel, hex and target without declaring
  // them. EXPECT_EQ lets the remaining rows run after a failure, and the message prints only the
  // row's own source, not the helpers.
  void RunPixels(const Row *rows, size_t n) {
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(Run(std::string(kPixels) + rows[i].source), rows[i].expected) << rows[i].source;
  }
};

// Most rows sample a pixel inside the painted shape and one outside it, so painting too much fails
// as surely as painting nothing. Without an argument fillClearTarget leaves opaque black,
// FF000000; with 0 it leaves 00000000.
TEST_F(PaintPrograms, AProgramPaintsAndReadsBackItsPixels) {
  // The Affine at (4, 2) puts a 2 x 2 image on columns 4 and 5, so (6, 2) stays clear. A mesh of 2
  // x 1 cells needs 3 * 2 = 6 points of 8 bytes, 48 in all, and the 40-byte source grid holds
  // five. Transparency 128 takes both alpha and blue from FF to 7F, while multiplying by FF808080
  // takes blue to 80 and leaves alpha at FF; nTransparency goes back to 0 first so that the two
  // effects do not mix.
  const Row rows[] = {
      {"Image t = target(8, 8); PaintContext pc = new PaintContext(); boolean a = pc.attachTargetImage(t); "
       "pc.fillClearTarget(); pc.fillRectangle(2, 2, 3, 3, 0xFF00FF00); "
       "return \"\" + a + \" \" + hex(pixel(t, 0, 0)) + \" \" + hex(pixel(t, 3, 3)) + \" \" + hex(pixel(t, 5, 5));",
       "true FF000000 FF00FF00 FF000000"},
      // A line through a list of Vector2D points.
      {"Image t = target(8, 8); PaintContext pc = new PaintContext(); pc.attachTargetImage(t); pc.fillClearTarget(0); "
       "Vector2D l = new Vector2D(new ArrayBuffer(16)); l[0].x = 0; l[0].y = 4; l[1].x = 7; l[1].y = 4; "
       "boolean ok = pc.drawThinLines(l, 2, 0xFFFF0000); return \"\" + ok + \" \" + hex(pixel(t, 3, 4)) + \" \" + "
       "hex(pixel(t, 3, 2));",
       "true FFFF0000 00000000"},
      // An image through a PaintParam whose Affine moves it by (4, 2).
      {"Image t = target(8, 8); Image s = target(2, 2); s.fillImage(0xFF0000FF); PaintContext pc = new PaintContext(); "
       "pc.attachTargetImage(t); pc.fillClearTarget(0); PaintContext.PaintParam pp = new PaintContext.PaintParam(); "
       "Affine af = new Affine(); af.setPosition(4, 2); pp.pAffine = af; boolean ok = pc.drawImage(pp, s); "
       "return \"\" + ok + \" \" + hex(pixel(t, 4, 2)) + \" \" + hex(pixel(t, 5, 3)) + \" \" + hex(pixel(t, 0, 0)) + "
       "\" \" + hex(pixel(t, 6, 2));",
       "true FF0000FF FF0000FF 00000000 00000000"},
      // The PaintParam's point places the image; a filled ellipse covers its centre only.
      {"Image t = target(8, 8); Image s = target(1, 1); s.fillImage(0xFF0000FF); PaintContext pc = new PaintContext(); "
       "pc.attachTargetImage(t); pc.fillClearTarget(0); PaintContext.PaintParam pp = new PaintContext.PaintParam(); "
       "pp.ptPaint.x = 3; pp.ptPaint.y = 1; pc.drawImage(pp, s); boolean e = pc.fillEllipse(6, 6, 1, 1, 0xFFFF0000); "
       "return hex(pixel(t, 3, 1)) + \" \" + hex(pixel(t, 0, 0)) + \" \" + e + \" \" + hex(pixel(t, 6, 6)) + \" \" + "
       "hex(pixel(t, 1, 6));",
       "FF0000FF 00000000 true FFFF0000 00000000"},
      // A mesh whose source grid is too short draws with none.
      {"Image t = target(4, 4); Image s = target(2, 2); s.fillImage(0xFF00FF00); PaintContext pc = new PaintContext(); "
       "pc.attachTargetImage(t); pc.fillClearTarget(0); Vector2D d = new Vector2D(new ArrayBuffer(48)); "
       "for (int i = 0; i < 6; i++) { d[i].x = (i % 3) * 2; d[i].y = (i / 3) * 4; } "
       "boolean ok = pc.drawMesh(d, new Vector2D(new ArrayBuffer(40)), 2, 1, new PaintContext.PaintParam(), s); "
       "return \"\" + ok + \" \" + (pixel(t, 1, 1) != 0);",
       "true true"},
      // The source clip, the transparency and a colour multiplied in by the flags and the
      // colour parameter all reach the painter.
      {"Image t = target(4, 4); Image s = target(2, 2); s.fillImage(0xFF0000FF); PaintContext pc = new PaintContext(); "
       "pc.attachTargetImage(t); pc.fillClearTarget(0); PaintContext.PaintParam pp = new PaintContext.PaintParam(); "
       "boolean ok = pc.drawImage(pp, s, new Rect(0, 0, 1, 1)); String a = hex(pixel(t, 0, 0)) + \" \" + hex(pixel(t, 1, 0)); "
       "pc.fillClearTarget(0); pp.nTransparency = 128; pc.drawImage(pp, s); a = a + \" \" + hex(pixel(t, 0, 0)); "
       "pc.fillClearTarget(0); pp.nTransparency = 0; pp.nFlags = PaintContext.paintApplyColorMul; pp.rgbColorParam = 0xFF808080; pc.drawImage(pp, s); a = a + \" \" + hex(pixel(t, 0, 0)); "
       "return \"\" + ok + \" \" + a;",
       "true FF0000FF 00000000 7F00007F FF000080"},
      // Each PaintParam has its own Point.
      {"PaintContext.PaintParam a = new PaintContext.PaintParam(); PaintContext.PaintParam b = new "
       "PaintContext.PaintParam(); a.ptPaint.x = 5; return \"\" + b.ptPaint.x + \" \" + a.countVertex;",
       "0 0"},
  };
  RunPixels(rows, std::size(rows));
}

// Covers what the context keeps between calls and how it answers bad arguments: some raise an
// error, shown by the leading "!", while others only return false or null.
TEST_F(PaintPrograms, StateAndArgumentChecks) {
  // The flags come back as 2181038082, which is above 2^31, so the getter must not return them as
  // a negative number. Three points in 24 bytes cannot serve a count of 4, and that gives the same
  // error as null. A mesh destination of five points where six are needed returns null without an
  // error. setTransformation replaces the matrix and appendTransformation combines with it, so two
  // shifts of 2 give 4 while the transparency stays 100. currentAffine leaves its argument alone,
  // here at 9, until a transformation has been given.
  const Row rows[] = {
      {"PaintContext pc = new PaintContext(); pc.setPaintFlags(PaintContext.paintFunctionMul | "
       "PaintContext.paintWithZOrder); return \"\" + pc.getPaintFlags() + \" \" + (PaintContext.paintNoBlendAlpha == "
       "PaintContext.paintFunctionMove);",
       "2181038082 true"},
      // The clear answers what the engine answered: true from a painter, false where it could not be made.
      {"return \"\" + new PaintContext().fillClearTarget() + \" \" + Probe.unslotted().fillClearTarget();", "true false"},
      {"PaintContext pc = new PaintContext(); Affine af = new Affine(); af.a13 = 9; return \"\" + pc.currentAffine(af) + "
       "\" \" + af.a13;",
       "false 9."},
      {"PaintContext pc = new PaintContext(); Affine af = new Affine(); af.a13 = 3; pc.appendTransformation(af); "
       "Affine c = new Affine(); return \"\" + pc.currentAffine(c) + \" \" + c.a13;",
       "true 3."},
      {"PaintContext pc = new PaintContext(); pc.attachTargetImage(target(4, 4)); Vector2D l = new Vector2D(new "
       "ArrayBuffer(24)); pc.drawThinLines(l, 4, 0xFFFFFFFF);",
       "!PaintContext.drawThinLines の引数が null です"},
      {"PaintContext pc = new PaintContext(); pc.drawThinLines(new Vector2D(new ArrayBuffer(32)), -1, 1);",
       "!PaintContext.drawThinLines の引数が null です"},
      {"PaintContext pc = new PaintContext(); pc.fillPolygon(null, 3, 1);", "!PaintContext.fillPolygon の引数が null です"},
      {"PaintContext pc = new PaintContext(); pc.drawImage(null);", "!PaintContext.drawImage の引数が null です"},
      {"PaintContext pc = new PaintContext(); Vector2D m = new Vector2D(new ArrayBuffer(48)); "
       "pc.drawMesh(m, m, 2, 1, null);",
       "!PaintContext.drawImage の引数が null です"},
      {"PaintContext pc = new PaintContext(); Vector2D m = new Vector2D(new ArrayBuffer(40)); "
       "return pc.drawMesh(m, m, 2, 1, new PaintContext.PaintParam());",
       "null"},
      {"PaintContext pc = new PaintContext(); Rect v = new Rect(9, 9, 9, 9); "
       "pc.attachTargetImage(target(8, 8), null, new Rect(1, 2, 3, 4)); boolean got = pc.getViewPort(v); "
       "return \"\" + got + \" \" + v.x + v.y + v.w + v.h;",
       "true 1234"},
      {"PaintContext pc = new PaintContext(); pc.attachTargetImage(target(8, 8)); pc.getViewPort(null);",
       "!PaintContext.getViewPort の引数が null です"},
      {"PaintContext pc = new PaintContext(); Affine af = new Affine(); af.a13 = 2; pc.setTransformation(af, 100); "
       "pc.appendTransformation(af); Affine c = new Affine(); pc.currentAffine(c); return \"\" + c.a13 + \" \" + "
       "pc.currentTransparency();",
       "4. 100"},
      {"PaintContext pc = new PaintContext(); pc.setTransformation(null, 1);", "!PaintContext.setTransformation の引数が null です"},
      {"PaintContext pc = new PaintContext(); pc.appendTransformation(new Affine()); pc.currentAffine(null);",
       "!PaintContext.currentAffine の引数が null です"},
      {"PaintContext pc = new PaintContext(); pc.appendTransformation(null);",
       "!PaintContext.appendTransformation の引数が null です"},
      // A vertex count past the view passes no vertices rather than reading beyond it.
      {"Image t = target(4, 4); Image s = target(2, 2); PaintContext pc = new PaintContext(); pc.attachTargetImage(t); "
       "PaintContext.PaintParam pp = new PaintContext.PaintParam(); pp.pVertices = new Float32Pointer(new "
       "ArrayBuffer(8)); pp.countVertex = 1000000; return pc.drawImage(pp, s);",
       "true"},
      {"Image t = target(4, 4); PaintContext pc = new PaintContext(); pc.attachTargetImage(t); t = null; "
       "Image back = pc.getTargetImage(); Size s = back.getImageSize(); return \"\" + s.w + \"x\" + s.h;",
       "4x4"},
  };
  // Goes through RunPixels because several rows call target, which only kPixels defines.
  RunPixels(rows, std::size(rows));
}

}  // namespace
}  // namespace CalmethBindingsTest
