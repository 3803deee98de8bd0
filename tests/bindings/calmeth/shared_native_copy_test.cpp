// Copies of a value that owns an engine object share it: instances of a class whose member
// holds one, copied from the class's template. Whatever the engine object uses (targets,
// listeners, inner streams) stays alive for as long as any copy does.
#include "bindings_fixture.h"

namespace CalmethBindingsTest {
namespace {

const char *const kPixels =
    "int pixel(Image i, int x, int y) { Image.BufferInfo r = new Image.BufferInfo(); Uint8Pointer p = "
    "i.lockBuffer(r, Image.lockRead); int at = y * r.pitchLine + x * 4; int v = p[at] | (p[at + 1] << 8) | "
    "(p[at + 2] << 16) | (p[at + 3] << 24); i.unlockBuffer(Image.lockRead); return v; } "
    "String hex(int v) { return String.format(\"%08X\", v); } ";

class SharedNativeCopies : public ProgramTest {};

TEST_F(SharedNativeCopies, ACopyKeepsWhatItsSharedEngineObjectUses) {
  const std::string painter = std::string(kPixels) +
                              "class Painter { PaintContext pc = new PaintContext(); } "
                              "Image t = new Image(); t.createImage(4, 4); Painter a = new Painter(); "
                              "Painter b = new Painter(); a.pc.attachTargetImage(t); t = null; ";
  const Row rows[] = {
      // The copy that handed the engine its target goes; another copy draws into it.
      {"a = null; boolean ok = b.pc.fillClearTarget(0xFF00FF00); Image seen = b.pc.getTargetImage(); "
       "return \"\" + ok + \" \" + hex(pixel(seen, 1, 1));",
       "true FF00FF00"},
      // A copy disposed of lets go of its own hold only.
      {"b.pc.dispose(); boolean ok = a.pc.fillClearTarget(0xFF0000FF); Image seen = a.pc.getTargetImage(); "
       "return \"\" + ok + \" \" + hex(pixel(seen, 2, 2));",
       "true FF0000FF"},
  };
  for (const Row &row : rows) EXPECT_EQ(Run(painter + row.source), row.expected) << row.source;
}

}  // namespace
}  // namespace CalmethBindingsTest
