// The concrete edit object and the interface's default edits.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "scene3d/mesh_editor/editor/s3d_mesh_controller.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_bridge.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_object.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "tests/scene3d/mesh_editor/linked_bridges.h"
#include "tests/scene3d/mesh_editor/patch_invariants.h"

using MovenaGL::S3DMeshController;
using MovenaGL::S3DMeshEditor;
using MovenaGL::S3DMeshEditorBridge;
using MovenaGL::S3DMeshEditorInterface;
using MovenaGL::S3DMeshEditorObject;
using mesh_editor_test::EditorInvariantsHold;

namespace {

using Patch = S3DMeshEditor::Patch;

// Builds a patch whose vertex v sits at column v % columns and line v / columns, so in a 3 by 2
// grid vertex 4 lands at (1, 1, 0). There are as many face entries as vertices. The patch comes
// back unlisted, and the caller still has to pass it to AddPatch or InsertPatchAt.
Patch *Grid(S3DMeshEditorInterface &face, uint64_t columns, uint64_t lines) {
  Patch *patch = face.CreatePatch();
  patch->columns = columns;
  patch->lines = lines;
  EXPECT_TRUE(patch->InsertVertices(0, columns * lines));
  EXPECT_TRUE(patch->InsertFaces(0, columns * lines));
  for (uint32_t v = 0; v < columns * lines; ++v) {
    patch->positions[v] = {static_cast<float>(v % columns), static_cast<float>(v / columns), 0.0f};
  }
  return patch;
}

// Counts its own destructions in an int the caller provides, which must outlive the object.
struct Counted : BSLObject {
  explicit Counted(int *deaths) : deaths_(deaths) {}
  ~Counted() override { ++*deaths_; }
  int *deaths_;
};

// Answers each output query with an address computed from the argument, so a test can tell which
// layer or slot reached it. The pointers refer to no real object and may only be compared.
class FixedOutput : public S3DMeshEditorInterface {
 public:
  const S3DMeshEditor *GetMeshEditor() const override { return nullptr; }
  S3DMeshEditor *GetMeshEditor() override { return nullptr; }
  MovenaGL::S3DVertexBufferInterface *GetLayerVertexBuffer(uint64_t layer) override {
    asked.push_back(layer);
    return reinterpret_cast<MovenaGL::S3DVertexBufferInterface *>(uintptr_t{0x1000} + layer);
  }
  MovenaGL::S3DMaterial *GetMaterial(uint64_t slot) override {
    return reinterpret_cast<MovenaGL::S3DMaterial *>(uintptr_t{0x2000} + slot);
  }
  // Writes one element of each argument and leaves the others as the caller passed them, so only
  // m[1] and v[2] tell that the delegate answered.
  void GetEditTransformation(Matrix3 &matrix, Vector3 &translation) override {
    matrix.m[1] = 5;
    translation.v[2] = 7;
  }
  std::vector<uint64_t> asked;
};

}  // namespace

TEST(MeshEditorObject, AnswersAsItsClassTheInterfaceAndTheEditor) {
  S3DMeshEditorObject object;
  EXPECT_STREQ(object.GetClassName(), "MovenaGL::S3DMeshEditorObject");
  const BSLClassRecord *kinds[] = {&S3DMeshEditorObject::kClassRecord, &S3DMeshEditorInterface::kClassRecord,
                                   &S3DMeshEditor::kClassRecord, &BSLObject::kClassRecord};
  for (const BSLClassRecord *kind : kinds) EXPECT_TRUE(object.IsKindOf(kind)) << kind->name;
  EXPECT_FALSE(object.IsKindOf(&S3DMeshEditorBridge::kClassRecord));
  S3DMeshEditor &editor = object;
  S3DMeshEditorInterface &face = object;
  // DynamicCast returns a void pointer, so it must already be adjusted to the requested base. The
  // editor part is compared with the address of the editor reference, while the interface and
  // BSLObject are expected at the object's own address.
  EXPECT_EQ(object.DynamicCast(&S3DMeshEditor::kClassRecord), static_cast<void *>(&editor));
  EXPECT_EQ(object.DynamicCast(&S3DMeshEditorInterface::kClassRecord), static_cast<void *>(&object));
  EXPECT_EQ(object.DynamicCast(&BSLObject::kClassRecord), static_cast<void *>(&object));
  // Reached from the editor base, the object is still found whole.
  EXPECT_EQ(BSLCast<S3DMeshEditorObject>(static_cast<BSLObject *>(&editor)), &object);
  EXPECT_EQ(face.GetMeshEditor(), &editor);
  EXPECT_STREQ(S3DMeshEditorInterface::kClassRecord.name, "MovenaGL::S3DMeshEditorInterface");
  EXPECT_STREQ(S3DMeshEditorBridge::kClassRecord.name, "MovenaGL::S3DMeshEditorBridge");

  // A controller that is a bridge answers for both and casts to its bridge part.
  mesh_editor_test::BridgeController controller;
  EXPECT_TRUE(controller.IsKindOf(&S3DMeshController::kClassRecord));
  EXPECT_TRUE(controller.IsKindOf(&MovenaGL::S3DSceneComposer::Controller::kClassRecord));
  EXPECT_TRUE(controller.IsKindOf(&S3DMeshEditorInterface::kClassRecord));
  // The inner cast moves to the bridge part and the outer one only drops the type. Casting
  // &controller straight to void * would give the start of the controller instead.
  EXPECT_EQ(controller.DynamicCast(&S3DMeshEditorBridge::kClassRecord),
            static_cast<void *>(static_cast<S3DMeshEditorBridge *>(&controller)));
  EXPECT_STREQ(S3DMeshController::kClassRecord.name, "MovenaGL::S3DMeshEditorSerializer::MeshController");
}

TEST(MeshEditorObject, OutputQueriesGoToTheDelegateOrAnswerNothing) {
  S3DMeshEditorObject object;
  // No delegate is set yet, so the object has to answer by itself, also for layer numbers above
  // the first few.
  for (uint64_t layer = 0; layer < 6; ++layer) EXPECT_EQ(object.GetLayerVertexBuffer(layer), nullptr) << layer;
  EXPECT_EQ(object.GetMaterial(0), nullptr);
  S3DMeshEditorInterface::Matrix3 matrix;
  S3DMeshEditorInterface::Vector3 translation;
  // Values that fit neither the identity nor a zero translation go in first, so the checks below
  // prove that the object writes its defaults and does not just leave its arguments alone.
  matrix.m[0] = 9;
  translation.v[0] = 9;
  object.GetEditTransformation(matrix, translation);
  EXPECT_EQ(std::vector<double>(matrix.m, matrix.m + 9), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(std::vector<double>(translation.v, translation.v + 3), (std::vector<double>{0, 0, 0}));

  FixedOutput delegate;
  object.outputDelegate = &delegate;
  // 0x1003 is 0x1000 plus layer 3, which shows the layer arrives unchanged. The record of exactly
  // one 3 shows that the delegate was asked once.
  EXPECT_EQ(object.GetLayerVertexBuffer(3), reinterpret_cast<MovenaGL::S3DVertexBufferInterface *>(0x1003));
  EXPECT_EQ(delegate.asked, std::vector<uint64_t>{3});
  EXPECT_EQ(object.GetMaterial(2), reinterpret_cast<MovenaGL::S3DMaterial *>(0x2002));
  object.GetEditTransformation(matrix, translation);
  EXPECT_EQ(matrix.m[1], 5);
  EXPECT_EQ(translation.v[2], 7);
}

TEST(MeshEditorObject, SelectionsFollowThePatchAndMapEdits) {
  // An edit is a lambda without captures, which converts to a plain function pointer. A selection
  // of -1 stands for none.
  struct Row {
    const char *name;
    int64_t selected;
    void (*edit)(S3DMeshEditorObject &);
    int64_t expected;
  };
  // Each row starts with patches 0, 1 and 2. The selection names a patch and not a position: with
  // 2 selected, removing patch 0 shifts the list and the same patch is then found at 1.
  const Row patchRows[] = {
      {"removing the selected patch leaves none", 1, [](S3DMeshEditorObject &o) { o.RemovePatchAt(1); }, -1},
      {"removing an earlier patch moves it down", 2, [](S3DMeshEditorObject &o) { o.RemovePatchAt(0); }, 1},
      {"removing a later patch keeps it", 0, [](S3DMeshEditorObject &o) { o.RemovePatchAt(2); }, 0},
      {"removing past the list keeps it", 2, [](S3DMeshEditorObject &o) { o.RemovePatchAt(3); }, 2},
      {"a swap carries it", 0, [](S3DMeshEditorObject &o) { o.SwapPatchOrder(0, 2); }, 2},
      {"a swap carries it back", 2, [](S3DMeshEditorObject &o) { o.SwapPatchOrder(0, 2); }, 0},
      {"a swap past the list leaves it", 0, [](S3DMeshEditorObject &o) { o.SwapPatchOrder(0, 3); }, 0},
  };
  for (const Row &row : patchRows) {
    S3DMeshEditorObject object;
    Patch *patches[3];
    for (Patch *&patch : patches) {
      patch = Grid(object, 2, 2);
      ASSERT_GE(object.AddPatch(patch), 0);
    }
    // The selection is written once all three patches are listed, so only the row's own edit can
    // move it.
    object.selectedPatch = row.selected;
    row.edit(object);
    EXPECT_EQ(object.selectedPatch, row.expected) << row.name;
    EXPECT_TRUE(EditorInvariantsHold(object)) << row.name;
  }

  // Map edits, also when they reach the editor base directly.
  const Row mapRows[] = {
      {"a map inserted before moves it up", 1, [](S3DMeshEditorObject &o) { o.InsertWeightMap(0, U"n"); }, 2},
      {"a map inserted at it moves it up", 1, [](S3DMeshEditorObject &o) { o.InsertWeightMap(1, U"n"); }, 2},
      {"a map inserted behind leaves it", 1, [](S3DMeshEditorObject &o) { o.InsertWeightMap(2, U"n"); }, 1},
      {"a map appended past the count leaves it", 2, [](S3DMeshEditorObject &o) { o.InsertWeightMap(9, U"n"); }, 2},
      {"through the editor base", 0,
       [](S3DMeshEditorObject &o) { static_cast<S3DMeshEditor &>(o).InsertWeightMap(0, U"n"); }, 1},
      {"removing it leaves none", 1, [](S3DMeshEditorObject &o) { o.RemoveWeightMaps(1, 1); }, -1},
      {"removing an earlier map moves it down", 2,
       [](S3DMeshEditorObject &o) { static_cast<S3DMeshEditor &>(o).RemoveWeightMaps(0, 1); }, 1},
      {"removing a later map keeps it", 0, [](S3DMeshEditorObject &o) { o.RemoveWeightMaps(1, 1); }, 0},
      {"a map swap carries it", 0, [](S3DMeshEditorObject &o) { o.SwapWeightMaps(2, 0); }, 2},
      {"a map swap past the count leaves it", 0,
       [](S3DMeshEditorObject &o) { static_cast<S3DMeshEditor &>(o).SwapWeightMaps(0, 3); }, 0},
  };
  // An insertion at or before the selected map adds one to the selection, so inserting at 1 with 1
  // selected gives 2. Index 9 with three maps appends the new one as map 3, and a selection of 2
  // stays.
  for (const Row &row : mapRows) {
    S3DMeshEditorObject object;
    // A patch is listed before the maps are inserted, so the invariants are checked on an editor
    // that has vertices as well as a list of maps.
    ASSERT_GE(object.AddPatch(Grid(object, 2, 1)), 0);
    // The three maps share one name, which the insertion accepts, so the rows tell them apart by
    // index alone.
    for (int m = 0; m < 3; ++m) ASSERT_TRUE(object.InsertWeightMap(m, U"w"));
    object.selectedWeightMap = row.selected;
    row.edit(object);
    EXPECT_EQ(object.selectedWeightMap, row.expected) << row.name;
    EXPECT_TRUE(EditorInvariantsHold(object)) << row.name;
  }
}

TEST(MeshEditorObject, UpdatesKeepTheirMarkAndTheOwnedObjectGoesWithTheObject) {
  int deaths = 0;
  {
    S3DMeshEditorObject object;
    ASSERT_GE(object.AddPatch(Grid(object, 2, 2)), 0);
    S3DMeshEditor &editor = object;
    // The first update has work to do: it clears updateMark and raises changedMark on the whole
    // object, although the call is made through the base reference.
    editor.UpdateMesh(object.buildOptions);  // through the editor base
    EXPECT_EQ(object.changedMark, 1);
    EXPECT_EQ(object.updateMark, 0);
    // The mark is lowered by hand so that the second update, which finds nothing due, can be seen
    // to leave it at 0.
    object.changedMark = 0;
    editor.UpdateMesh(object.buildOptions);
    EXPECT_EQ(object.changedMark, 0) << "an update with nothing due";

    // With true as the second argument the object owns what it is given, so the second call
    // destroys the first Counted and brings deaths to 1.
    object.SetOwnedObject(new Counted(&deaths), true);
    object.SetOwnedObject(new Counted(&deaths), true);
    EXPECT_EQ(deaths, 1) << "the one held before";
    // Locals go in reverse order: kept dies first (2), then borrower, then object with the Counted
    // it owns (3). The borrower's destructor therefore runs when kept is already gone and must not
    // touch a borrowed pointer.
    S3DMeshEditorObject borrower;
    Counted kept(&deaths);
    borrower.SetOwnedObject(&kept, false);
  }
  EXPECT_EQ(deaths, 3) << "the owned one with its object, the borrowed one by its own scope";
}

TEST(MeshEditorInterface, DefaultEditsWorkOnTheEditorAndMarkIt) {
  S3DMeshEditorObject object;
  // The map comes before the patch so that CreatePatch has a map count to pass on, seen below as
  // weightMapCount 1 on a patch with no vertices.
  ASSERT_TRUE(object.InsertWeightMap(0, U"w"));
  S3DMeshEditorInterface &face = object;
  Patch *a = face.CreatePatch();
  EXPECT_EQ(a->seamList, &object.seams);
  EXPECT_EQ(a->weightMapCount, 1u);
  EXPECT_EQ(a->GetVertexCount(), 0u);
  // A created patch points at the editor's seams but is not listed until it is added, hence the
  // index -1.
  EXPECT_EQ(face.IndexOfPatch(a), -1);
  EXPECT_EQ(face.AddPatch(a), 0);
  Patch *b = Grid(face, 3, 2);
  // Inserting b at 0 pushes a to index 1, and the lookups below rely on that order.
  EXPECT_EQ(face.InsertPatchAt(0, b), 0);
  EXPECT_EQ(face.AddPatch(b), -1) << "a patch already held stays where it is";
  EXPECT_EQ(face.GetPatchCount(), 2u);
  EXPECT_EQ(face.GetPatchAt(0), b);
  EXPECT_EQ(face.GetPatchAt(-1), nullptr);
  EXPECT_EQ(face.GetPatchAt(2), nullptr);
  EXPECT_EQ(face.IndexOfPatch(a), 1);
  EXPECT_EQ(face.IndexOfPatch(nullptr), -1);

  object.updateMark = object.unsavedMark = 0;
  face.SwapPatchOrder(0, 1);
  EXPECT_EQ(face.GetPatchAt(0), a);
  // The factor 10 keeps the two marks apart in one number: 1 means only unsavedMark is set, 10
  // would mean only updateMark, and 11 both.
  EXPECT_EQ(object.updateMark * 10 + object.unsavedMark, 1) << "reordering is only unsaved";
  // With two patches index 2 is past the end, so the swap must leave the order alone.
  face.SwapPatchOrder(0, 2);
  EXPECT_EQ(face.GetPatchAt(0), a);

  struct Row {
    const char *name;
    void (*edit)(S3DMeshEditorInterface &, Patch *);
    uint64_t columns, lines;
  };
  // Each row starts from 3 columns by 2 lines. Inserting a column at 3, the current count, appends
  // it and gives 4, whereas removing column 3 is out of range because the last one is 2.
  const Row rows[] = {
      {"insert line", [](S3DMeshEditorInterface &f, Patch *p) { f.InsertLine(p, 1, 0.5f); }, 3, 3},
      {"insert column", [](S3DMeshEditorInterface &f, Patch *p) { f.InsertColumn(p, 3, 0.5f); }, 4, 2},
      {"remove line", [](S3DMeshEditorInterface &f, Patch *p) { f.RemoveLine(p, 0); }, 3, 1},
      {"remove column", [](S3DMeshEditorInterface &f, Patch *p) { f.RemoveColumn(p, 2); }, 2, 2},
      {"swap lines", [](S3DMeshEditorInterface &f, Patch *p) { f.SwapLine(p, 0, 1); }, 3, 2},
      {"out of range changes no grid", [](S3DMeshEditorInterface &f, Patch *p) { f.RemoveColumn(p, 3); }, 3, 2},
      {"vertex notice", [](S3DMeshEditorInterface &f, Patch *) { f.NotifyUpdateVertex({}); }, 3, 2},
      {"face notice", [](S3DMeshEditorInterface &f, Patch *) { f.NotifyUpdateFace({}); }, 3, 2},
  };
  for (const Row &row : rows) {
    S3DMeshEditorObject editor;
    Patch *patch = Grid(editor, 3, 2);
    ASSERT_EQ(editor.AddPatch(patch), 0);
    editor.updateMark = editor.unsavedMark = 0;
    row.edit(editor, patch);
    // Marks of 0 or 1 add up to 2 only if both are set. This holds for the notices and for the
    // out-of-range edit too, unlike the reordering above, which sets just unsavedMark.
    EXPECT_EQ(editor.updateMark + editor.unsavedMark, 2) << row.name;
    EXPECT_EQ(patch->columns, row.columns) << row.name;
    EXPECT_EQ(patch->lines, row.lines) << row.name;
    EXPECT_TRUE(EditorInvariantsHold(editor)) << row.name;
  }

  // Points: joined into one seam, released again.
  SSystem::SArraySet<S3DMeshEditor::PatchPoint> points;
  points.Add({a, 0});
  points.Add({b, 0});
  // Patch a was created empty and needs a vertex before the points are joined, or {a, 0} would
  // name none.
  ASSERT_TRUE(a->InsertVertices(0, 1));
  face.ShrinkPoints(points, 4);
  ASSERT_EQ(object.seams.GetLength(), 1u);
  face.ChangeDegeneratedPointFlag(points, 6);
  EXPECT_EQ(object.seams.GetSeam(0)->pointFlag, 6u);
  // The seam joined two points, so releasing one leaves nothing to join and the whole seam goes.
  face.UntiShrinkPoints({b, 0});
  EXPECT_EQ(object.seams.GetLength(), 0u);
  EXPECT_TRUE(EditorInvariantsHold(object));
}
