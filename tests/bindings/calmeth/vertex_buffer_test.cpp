// Vertex buffers as programs use them: meshes recorded and read back, bones, morphing,
// variant buffers and primitive buffers whose views never outlive the engine memory.
#include <string>

#include "bindings_fixture.h"

namespace CalmethBindingsTest {
namespace {

// Runs short script programs against vertex buffers and compares the string each one returns with
// an expected text. Two of the four tests put kQuad in front of every program through Quad, so
// each row builds a fresh one-mesh buffer; the other two start from an empty buffer and go through
// allocatePrimitiveBuffer. Results are joined as text, so a boolean, a count and a float can stand
// in one expectation, with floats printed as "1." or "0.5". An expectation that begins with "!" is
// the message of an exception the program raised. The fixture adds nothing of its own to
// ProgramTest.
class VertexBuffers : public ProgramTest {};

// A vertex buffer with one triangle mesh of four vertices and two triangles.
const char *const kQuad =
    "VertexBuffer quad() { VertexBuffer b = new VertexBuffer(); Vector3D4 v = new Vector3D4(new ArrayBuffer(64)); "
    "for (int i = 0; i < 4; i++) { v[i].x = i % 2; v[i].y = i / 2; v[i].z = 0; v[i].w = 1; } "
    "Uint32Pointer x = new Uint32Pointer(new ArrayBuffer(24)); x[0] = 0; x[1] = 1; x[2] = 2; x[3] = 2; x[4] = 1; "
    "x[5] = 3; b.addPrimitiveList(null, 0, RenderBuffer.primitiveTriangle, 6, 4, v, null, null, null, x); return b; } ";

// The definition of quad() has to come before the body, which calls it. Its corners come from
// integer arithmetic, i % 2 and i / 2, giving (0,0), (1,0), (0,1) and (1,1), so the mesh spans 0
// to 1 in x and y. The indices 0 1 2 and 2 1 3 form the two triangles. The expected values of the
// rows rest on these numbers, so a change to kQuad changes them too.
std::string Quad(const char *body) { return std::string(kQuad) + body; }

// getMeshInfoAt fills the plain members in any case, but copies vertices and indices just where
// the script has supplied an array. A destination left null stays null, which is why the first row
// prints null for pvVertex. An array too short for the whole mesh is left as it was rather than
// filled in part.
TEST_F(VertexBuffers, MeshesReadBack) {
  // In the first row the trailing "24" is two numbers side by side, 2 polygons and 4 vertices. The
  // 20-byte index array holds five entries where the mesh needs six, so element 4 keeps 77 instead
  // of becoming 1. The 12-byte array would fit the single triangle that countPrimitive claims, yet
  // element 2 stays 0 where a copy would have put 2. The bounds start at 5 and come back as 0 and
  // 1: they are replaced, not merged with what the vectors held.
  const Row rows[] = {
      {"VertexBuffer b = quad(); VertexBuffer.MeshInfo m = new VertexBuffer.MeshInfo(); boolean ok = "
       "b.getMeshInfoAt(m, 0, 0); return \"\" + ok + \" \" + b.getMeshCount() + \" \" + m.typeMesh + \" \" + "
       "m.countPrimitive + \" \" + m.countVertex + \" \" + (m.fpRadius > 0) + \" \" + m.pvVertex + \" \" + "
       "b.countOfTotalPolygons() + b.countOfTotalVertices();",
       "true 1 4 2 4 true null 24"},
      // The second call copies into the destinations; the index list must hold the mesh's own indices.
      {"VertexBuffer b = quad(); VertexBuffer.MeshInfo m = new VertexBuffer.MeshInfo(); m.vCenter = new Vector3D(9, 9, 9); "
       "m.pvVertex = new Vector3D4(new ArrayBuffer(64)); m.pIndexedList = new Uint32Pointer(new ArrayBuffer(24)); "
       "b.getMeshInfoAt(m, 0, 4); return \"\" + m.pvVertex[3].x + m.pvVertex[3].y + \" \" + m.pIndexedList[5] + \" \" + "
       "m.vCenter.x;",
       "1.1. 3 0.5"},
      {"VertexBuffer b = quad(); VertexBuffer.MeshInfo m = new VertexBuffer.MeshInfo(); m.pIndexedList = new "
       "Uint32Pointer(new ArrayBuffer(20)); m.pIndexedList[4] = 77; b.getMeshInfoAt(m, 0, 0); return m.pIndexedList[4];",
       "77"},
      // Script-held counts do not size the index destination: the mesh's do.
      {"VertexBuffer b = quad(); VertexBuffer.MeshInfo m = new VertexBuffer.MeshInfo(); m.countPrimitive = 1; "
       "m.pIndexedList = new Uint32Pointer(new ArrayBuffer(12)); b.getMeshInfoAt(m, 0, 0); return m.pIndexedList[2];",
       "0"},
      {"VertexBuffer b = quad(); VertexBuffer.MeshInfo m = new VertexBuffer.MeshInfo(); return \"\" + "
       "b.getMeshInfoAt(m, 1, 0) + b.getMeshInfoAt(m, 0, -1) + b.getMeshInfoAt(null, 0, 0);",
       "falsefalsefalse"},
      {"VertexBuffer b = quad(); Vector3D lo = new Vector3D(5, 5, 5); Vector3D hi = new Vector3D(5, 5, 5); "
       "boolean ok = b.getCircumscribedParallelepiped(lo, hi); b.clearBuffer(); return \"\" + ok + \" \" + lo.x + hi.x + "
       "hi.y + \" \" + b.getMeshCount();",
       "true 0.1.1. 0"},
      {"VertexBuffer b = new VertexBuffer(); b.setBufferControlFlags(VertexBuffer.bufferKeepDeviceBuffer); "
       "Material m = new Material(); m.enableBackSurfaceAttribute(true); b.attachDefaultMaterial(m); return \"\" + "
       "b.getBufferControlFlags() + b.getDefaultMaterial().isEnabledBackSurfaceAttribute() + (b instanceof RenderBuffer) + "
       "(b instanceof VertexVariantBuffer);",
       "2truetruetrue"},
      {"RenderBuffer r = new RenderBuffer(); VertexBuffer b = quad(); return \"\" + r.addVertexBuffer(0, b) + "
       "r.addVertexBuffer(0, b, 0, 1, 2, null, null);",
       "truetrue"},
  };
  // These rows need quad(), so they go through Quad here instead of RunRows. The failure message
  // prints the row's own source without the shared definition.
  for (const Row &row : rows) EXPECT_EQ(Run(Quad(row.source)), row.expected) << row.source;
}

// The native calls take raw arrays plus counts, so most rows pair a call whose array is long
// enough with one whose array is too short. A short array makes the call return false; it does not
// raise. The remaining rows check that a variant buffer keeps its own render switches and that it
// still answers after the script has dropped the vertex buffer it came from.
TEST_F(VertexBuffers, BonesMorphingAndVariants) {
  // Sizes decide these results. Two 4x4 float matrices take 128 bytes, so 127 is refused. In the
  // round trip f[k] is k + 1 and the second matrix starts at element 16, so r[16 + 9] reads 26,
  // while r[12] and r[31] lie in the last rows and keep -1. A 4-byte array holds one morphing
  // target: a count of 0 or 1 is accepted and 2 is not. For the joint map, 16 bytes give one index
  // to each of four vertices; four per vertex would take 64.
  const Row rows[] = {
      {"VertexBuffer b = quad(); Matrix4D m = new Matrix4D(new ArrayBuffer(127)); return b.setBoneMatrix(0, 2, m);",
       "false"},
      // Two bones go in; twelve elements of each come back and the last row stays as it was.
      {"VertexBuffer b = quad(); b.setBoneJointMap(0, 2, 1, new Uint32Pointer(new ArrayBuffer(32))); "
       "ArrayBuffer in = new ArrayBuffer(128); Float32Pointer f = new Float32Pointer(in); "
       "for (int k = 0; k < 32; k++) f[k] = k + 1; boolean set = b.setBoneMatrix(0, 2, new Matrix4D(in)); "
       "ArrayBuffer out = new ArrayBuffer(128); Float32Pointer r = new Float32Pointer(out); for (int k = 0; k < 32; k++) "
       "r[k] = -1; boolean got = b.getBoneMatrix(0, 2, new Matrix4D(out)); return \"\" + set + got + \" \" + r[3] + "
       "\" \" + r[11] + \" \" + r[12] + \" \" + r[16 + 9] + \" \" + r[31];",
       "truetrue 4. 12. -1. 26. -1."},
      {"VertexBuffer b = quad(); VertexVariantBuffer v = b.createVariantBuffer(); boolean off = "
       "v.enableToRenderMesh(0, -1, false); boolean a = v.isEnabledToRenderMesh(0); v.enableToRenderMesh(); "
       "Material m = new Material(); m.enableBackSurfaceAttribute(true); v.setMaterialToRenderMesh(0, m); return \"\" + "
       "off + a + v.isEnabledToRenderMesh(0) + v.getMaterialToRenderMesh(0).isEnabledBackSurfaceAttribute() + "
       "b.updateVertexVariant(v) + "
       "b.updateVertexVariant(null);",
       "truefalsetruetruetruefalse"},
      {"VertexBuffer b = quad(); VertexVariantBuffer v = b.newReferenceVariantBuffer(); b = null; "
       "return v.isEnabledToRenderMesh(0);",
       "true"},
      {"VertexBuffer b = quad(); Int32Pointer t = new Int32Pointer(new ArrayBuffer(4)); Float32Pointer w = new "
       "Float32Pointer(new ArrayBuffer(4)); return \"\" + b.allocateMorphing(0, 1) + b.setMorphingApplication(0, t, w, 0) + "
       "b.setMorphingApplication(0, t, w, 2);",
       "truetruefalse"},
      // A morphing application set on a target reads back with its target index.
      {"VertexBuffer b = quad(); b.allocateMorphing(0, 1); Vector3D4 d = new Vector3D4(new ArrayBuffer(64)); "
       "Float32Pointer k = new Float32Pointer(new ArrayBuffer(16)); boolean mesh = b.setMorphingTargetMesh(0, 0, 4, d, "
       "null, null, null); boolean weight = b.setMorphingTargetWeight(0, 0, 4, k); Int32Pointer t = new Int32Pointer(new "
       "ArrayBuffer(4)); Float32Pointer w = new Float32Pointer(new ArrayBuffer(4)); w[0] = 0.5; "
       "b.setMorphingApplication(0, t, w, 1); Int32Pointer t2 = new Int32Pointer(new ArrayBuffer(4)); t2[0] = 9; "
       "Float32Pointer w2 = new Float32Pointer(new ArrayBuffer(4)); boolean got = b.getMorphingApplication(0, t2, w2, 0); "
       "return \"\" + mesh + weight + got + \" \" + t2[0] + \" \" + w2[0] + \" \" + "
       "b.getMorphingApplication(0, t2, new Float32Pointer(new ArrayBuffer(3)), 0);",
       "truetruetrue 0 0.5 false"},
      // New vertices for the mesh move its bounds.
      {"VertexBuffer b = quad(); Vector3D4 v = new Vector3D4(new ArrayBuffer(64)); for (int i = 0; i < 4; i++) { "
       "v[i].x = 10 + i % 2; v[i].y = i / 2; v[i].w = 1; } boolean ok = b.updatePrimitiveList(0, 0, 6, 4, v, null, null, "
       "null, null); Vector3D lo = new Vector3D(0, 0, 0); Vector3D hi = new Vector3D(0, 0, 0); "
       "b.getCircumscribedParallelepiped(lo, hi); return \"\" + ok + \" \" + lo.x + \" \" + hi.x;",
       "true 10. 11."},
      // Four bones of one joint map need four indices per vertex.
      {"VertexBuffer b = quad(); Uint32Pointer j = new Uint32Pointer(new ArrayBuffer(16)); Float32Pointer w = new "
       "Float32Pointer(new ArrayBuffer(16)); return \"\" + b.setBoneJointMap(0, 4, 1, j) + b.setBoneJointMap(0, 1, 1, j) + "
       "b.setBoneWeightMap(0, 2, w) + b.setBoneWeightMap(0, 1, w);",
       "falsetruefalsetrue"},
  };
  // As in MeshesReadBack, each row gets its own quad, so bones, morph targets or moved vertices
  // set by one row do not reach the next.
  for (const Row &row : rows) EXPECT_EQ(Run(Quad(row.source)), row.expected) << row.source;
}

// allocatePrimitiveBuffer points the members of p at memory the engine owns, and both
// addPrimitiveBuffer and freePrimitiveBuffer end that access. A view copied into another variable
// beforehand is cut off as well, so using it raises a script exception instead of touching the
// memory. Freeing after a successful add is accepted and leaves the new mesh in place, whereas
// freeing a primitive buffer that was never allocated returns false.
TEST_F(VertexBuffers, PrimitiveBuffersViewEngineMemoryUntilAddedOrFreed) {
  // For 6 indices and 4 vertices the views measure 64 bytes of vertices (4 x 16), 24 of indices (6
  // x 4) and 32 of UV pairs (4 x 8). The kept vertex view fails on a member read and the kept
  // index view on an element write, hence the two different messages. In the refused add the
  // script swaps in an array of 1600 bytes, room for 100 vertices, but the count of 100 is held
  // against the 3 that were allocated. The last row also tries a primitive type of 9, which
  // allocatePrimitiveBuffer turns down.
  const Row rows[] = {
      {"VertexBuffer b = new VertexBuffer(); VertexBuffer.PrimitiveBuffer p = new VertexBuffer.PrimitiveBuffer(); "
       "boolean ok = b.allocatePrimitiveBuffer(p, RenderBuffer.primitiveTriangle, 6, 4); String s = \"\" + ok + \" \" + "
       "p.pvVertex.getBytes() + \" \" + p.pIndexedList.getBytes() + \" \" + p.pvUVMap.getBytes() + \" \" + "
       "(p.pvVertex instanceof Vector3D4) + (p.pIndexedList instanceof Uint32Pointer); b.freePrimitiveBuffer(p); return s;",
       "true 64 24 32 truetrue"},
      // Filled, added: the mesh holds the data and the views are empty.
      {"VertexBuffer b = new VertexBuffer(); VertexBuffer.PrimitiveBuffer p = new VertexBuffer.PrimitiveBuffer(); "
       "b.allocatePrimitiveBuffer(p, RenderBuffer.primitiveTriangle, 3, 3); for (int i = 0; i < 3; i++) { "
       "p.pvVertex[i].x = i; p.pvVertex[i].w = 1; p.pIndexedList[i] = i; } boolean add = "
       "b.addPrimitiveBuffer(null, 0, RenderBuffer.primitiveTriangle, p, 3, 3); boolean free = b.freePrimitiveBuffer(p); "
       "VertexBuffer.MeshInfo m = new VertexBuffer.MeshInfo(); b.getMeshInfoAt(m, 0, 0); return \"\" + add + free + \" \" + "
       "m.countVertex;",
       "truetrue 3"},
      {"VertexBuffer b = new VertexBuffer(); VertexBuffer.PrimitiveBuffer p = new VertexBuffer.PrimitiveBuffer(); "
       "b.allocatePrimitiveBuffer(p, RenderBuffer.primitiveTriangle, 3, 3); Vector3D4 keep = p.pvVertex; "
       "b.addPrimitiveBuffer(null, 0, RenderBuffer.primitiveTriangle, p, 3, 3); return keep[0].x;",
       "!不正な構造体ポインタのメンバ参照です"},
      // Freed without adding: a view the script kept reads nothing.
      {"VertexBuffer b = new VertexBuffer(); VertexBuffer.PrimitiveBuffer p = new VertexBuffer.PrimitiveBuffer(); "
       "b.allocatePrimitiveBuffer(p, RenderBuffer.primitiveTriangle, 3, 3); Uint32Pointer keep = p.pIndexedList; "
       "boolean free = b.freePrimitiveBuffer(p); String s = \"\" + free + \" \" + b.getMeshCount(); keep[0] = 1; return s;",
       "!指標が範囲外です"},
      // Counts past what was allocated are refused, whatever the script put in the members.
      {"VertexBuffer b = new VertexBuffer(); VertexBuffer.PrimitiveBuffer p = new VertexBuffer.PrimitiveBuffer(); "
       "b.allocatePrimitiveBuffer(p, RenderBuffer.primitiveTriangle, 3, 3); p.pvVertex = new Vector3D4(new "
       "ArrayBuffer(1600)); boolean add = b.addPrimitiveBuffer(null, 0, RenderBuffer.primitiveTriangle, p, 3, 100); "
       "b.freePrimitiveBuffer(p); return add;",
       "false"},
      {"VertexBuffer b = new VertexBuffer(); VertexBuffer.PrimitiveBuffer p = new VertexBuffer.PrimitiveBuffer(); "
       "return \"\" + b.freePrimitiveBuffer(p) + b.addPrimitiveBuffer(null, 0, 4, p, 0, 0) + "
       "b.allocatePrimitiveBuffer(p, 9, 3, 3);",
       "falsefalsefalse"},
  };
  // No row here calls quad(), so the rows run as they are written.
  RunRows(rows, std::size(rows));
}

// Setting p to null drops the script's one reference to it, and no clean-up call follows, so the
// second allocation has to succeed on the strength of that release alone. Unlike p, q is freed
// explicitly.
TEST_F(VertexBuffers, AnAbandonedAllocationLeavesTheBufferUsable) {
  // The primitive buffer goes without a free: its allocation is released with it, so the
  // buffer's lock is not left held and the next allocation works.
  EXPECT_EQ(Run("VertexBuffer b = new VertexBuffer(); VertexBuffer.PrimitiveBuffer p = new VertexBuffer.PrimitiveBuffer(); "
                "b.allocatePrimitiveBuffer(p, RenderBuffer.primitiveTriangle, 3, 3); p = null; "
                "VertexBuffer.PrimitiveBuffer q = new VertexBuffer.PrimitiveBuffer(); "
                "boolean ok = b.allocatePrimitiveBuffer(q, RenderBuffer.primitiveTriangle, 3, 3); b.freePrimitiveBuffer(q); "
                "return ok;"),
            "true");
}

}  // namespace
}  // namespace CalmethBindingsTest
