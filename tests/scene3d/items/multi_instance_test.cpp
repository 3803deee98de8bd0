// The multi-instance item, read from scene-file text: its instances, moved into its target's
// space and tinted by its colour effect, join the target's instances of the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/items/instancing/s3d_instance_entry_controller.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "scene3d/items/instancing/s3d_multi_instance_serializer.h"
#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "tests/scene3d/items/items_test_support.h"

namespace {

using MovenaGL::Color3D;
using MovenaGL::S3DInstanceMatrix;
using MovenaGL::S3DInstanceRecord;
using MovenaGL::S3DSceneComposer;
using Multi = MovenaGL::S3DMultiInstanceSerializer;
using Mesh = MovenaGL::S3DMeshBufferItemSerializer;
using Bytes = std::vector<uint8_t>;

// A matrix that only moves. The elements are stored row by row, so the translation sits at the end
// of the first three rows, in 3, 7 and 11.
S3DInstanceMatrix At(float x, float y = 0, float z = 0) {
  S3DInstanceMatrix m = MovenaGL::S3DInstanceIdentity();
  m.m[3] = x, m.m[7] = y, m.m[11] = z;
  return m;
}

// Builds the binary form of an instance list: a 20-byte header, then 72 bytes for each record, a
// matrix of 16 floats and two colour words. The count is passed apart from the records so that a
// test can write a header that disagrees with what follows it.
Bytes Block(const std::vector<S3DInstanceRecord> &records, uint32_t count) {
  // The length field covers the count word and the records, but not the fields before it. Two
  // records give 4 + 2 * 72 = 148, in a block of 164 bytes.
  const MovenaGL::S3DInstanceBlockHeader header{MovenaGL::kInstanceBlockTag, 0, 4 + 72 * count, 0, count};
  Bytes out(sizeof header + 72 * records.size());
  std::memcpy(out.data(), &header, sizeof header);
  // An empty vector may return a null pointer, which memcpy must not be given even for zero bytes.
  if (!records.empty()) std::memcpy(out.data() + sizeof header, records.data(), 72 * records.size());
  return out;
}

std::string Base64(const Bytes &bytes) {
  SSystem::SString text;
  text.EncodeBase64(bytes.data(), static_cast<uint32_t>(bytes.size()));
  const wchar_t *wide = text.GetWideCharArray();
  // Copying each wide character into a char loses nothing, because Base64 text is plain ASCII.
  return wide != nullptr ? std::string(wide, wide + std::wcslen(wide)) : std::string();
}

// An item that draws particles and notes what it is handed; it stands 5 along z.
class ParticleTarget : public S3DSceneComposer::ItemBasicSerializer,
                       public MovenaGL::S3DParticleSerializer::RenderTarget {
  BSL_DECLARE_RUNTIME_CLASS(ParticleTarget)

 public:
  // The flag picks the answer of IsInstanceTarget, and with it which of the two Add methods the
  // item under test is expected to call.
  explicit ParticleTarget(bool instances) : ItemBasicSerializer(L"particle_target", &kItemTable), instances_(instances) {}
  bool GetAnimationDuration(double *) override { return false; }
  int32_t GetAnimationFrameCount() override { return 0; }
  // The inverse of standing 5 along z is an identity rotation and a move by -5. Elements 0, 4 and
  // 8 are the diagonal, which is what k % 4 == 0 selects.
  void GetInverseTransformation(double matrix[9], double translation[3]) override {
    for (int k = 0; k < 9; ++k) matrix[k] = k % 4 == 0 ? 1 : 0;
    translation[0] = translation[1] = 0;
    translation[2] = -5;
  }
  void AddParticleSprites(uint64_t count, const float *positions, const int64_t *, const uint32_t *colours,
                          const float *sizes, const float *orientations, const float *) override {
    // Names are appended, not assigned, so a second call or a call of the other kind would show up
    // in the compared string.
    calls += "sprites ";
    Take(count, positions, colours);
    this->sizes.assign(sizes, sizes + count);
    this->orientations.assign(orientations, orientations + count * 4);
  }
  bool IsInstanceTarget() override { return instances_; }
  void AddParticleInstances(uint64_t count, const float *positions,
                            const MovenaGL::S3DParticleSerializer::ParticleInstance *runs, const int64_t *,
                            const uint32_t *colours, const float *matrices) override {
    calls += "instances ";
    Take(count, positions, colours);
    // Packs a run into one number, ten times its first position plus its length. A run of one
    // position starting at position 1 becomes 11.
    for (uint64_t i = 0; i < count; ++i) firsts.push_back(runs[i].firstPosition * 10 + runs[i].positionCount);
    // Each instance brings 12 floats, three rows of four.
    this->matrices.assign(matrices, matrices + count * 12);
  }

  std::string calls;
  std::vector<float> positions, sizes, orientations, matrices;
  std::vector<uint32_t> colours;
  std::vector<int64_t> firsts;

 private:
  // Copies the arrays, since the checks read them after the call has returned. A position takes
  // four floats, and a colour takes two words, the multiplier and then the addend.
  void Take(uint64_t count, const float *at, const uint32_t *pairs) {
    positions.assign(at, at + count * 4);
    colours.assign(pairs, pairs + count * 2);
  }
  bool instances_;
};

BSL_IMPLEMENT_RUNTIME_CLASS(ParticleTarget, "ParticleTarget", S3DSceneComposer::ItemBasicSerializer,
                            MovenaGL::S3DParticleSerializer::RenderTarget)

// An item with a model and a collision of its own.
class ModelTarget : public S3DSceneComposer::ItemBasicSerializer {
 public:
  // The two getters below hand out the addresses of this object's own members, so a test can tell
  // by pointer that an answer came from this target.
  ModelTarget() : ItemBasicSerializer(L"model_target", &kItemTable) {}
  MovenaGL::S3DModelBuffer *GetModelData() override { return &model; }
  MovenaGL::S3DCollision *GetItemCollision() override { return &collision; }
  MovenaGL::S3DModelBuffer model;
  MovenaGL::S3DCollision collision;
};

// Hands out one instance, at x = 1 until a playback reset moves it to x = 2.
class ResettingEntry : public S3DSceneComposer::Controller, public MovenaGL::S3DInstancingEntryInterface {
  BSL_DECLARE_RUNTIME_CLASS(ResettingEntry)

 public:
  ResettingEntry() : Controller(L"resetting_entry") {}
  // Mode 3 is the step that a playback reset sends. Other modes leave the matrix alone, so x = 2
  // proves that the reset reached this controller.
  void ProgressFrame(S3DSceneComposer::ItemSerializer *, int32_t mode, double) override {
    if (mode == 3) matrix_ = At(2);
  }
  // The caller gets pointers to members, not copies. They stay valid as long as the controller
  // lives, and a later reset changes what they point at.
  uint64_t GetInstanceEntries(const S3DInstanceMatrix **matrices, const Color3D **colours) override {
    *matrices = &matrix_;
    *colours = &colour_;
    return 1;
  }

 private:
  S3DInstanceMatrix matrix_ = At(1);
  Color3D colour_{0xFFFFFFFF, 0};
};
BSL_IMPLEMENT_RUNTIME_CLASS(ResettingEntry, "ResettingEntry", S3DSceneComposer::Controller,
                            MovenaGL::S3DInstancingEntryInterface)

// Notes the source lists it is shown.
class SourceWatcher : public S3DSceneComposer::Controller, public MovenaGL::S3DPotentialInstancingInterface {
  BSL_DECLARE_RUNTIME_CLASS(SourceWatcher)

 public:
  SourceWatcher() : Controller(L"source_watcher") {}
  // Adds one list for each call and copies the x values out, so the last entry is what was shown
  // most recently, whatever happens to the matrices afterwards.
  void ObservePotentialInstances(const S3DInstanceMatrix *matrices, const Color3D *, uint64_t count) override {
    std::vector<float> xs;
    for (uint64_t i = 0; i < count; ++i) xs.push_back(matrices[i].m[3]);
    seen.push_back(xs);
  }
  // Declining here, and returning 0 from the take below, keeps the watcher passive: it claims none
  // of the instances it is shown.
  bool ProcessPotentialInstances(const S3DInstanceMatrix *, const Color3D *, uint64_t, uint64_t *) override {
    return false;
  }
  uint64_t TakePotentialInstances(const S3DInstanceMatrix **, const Color3D **, uint64_t) override { return 0; }
  void OnStaticInstanceInserted(MovenaGL::S3DItemInstancingSerializer &, uint64_t, const S3DInstanceMatrix &,
                                const Color3D &) override {}
  void OnStaticInstanceRemoved(MovenaGL::S3DItemInstancingSerializer &, uint64_t) override {}
  std::vector<std::vector<float>> seen;
};
BSL_IMPLEMENT_RUNTIME_CLASS(SourceWatcher, "SourceWatcher", S3DSceneComposer::Controller,
                            MovenaGL::S3DPotentialInstancingInterface)

class MultiInstance : public items_test::ComposedItems {
 protected:
  void SetUp() override {
    ComposedItems::SetUp();
    // The mesh made by Compose names this material, so it has to be in the library before a
    // composition is built.
    composer->GetResourceAssets().materialLibrary.AddMaterial(L"plain", new MovenaGL::S3DMaterial);
  }

  // A mesh buffer "m" at the origin and the given items.
  bool Compose(const std::string &items) {
    // Building again replaces the previous composition. Item pointers found in the old one must
    // not be used after that, which is why the tests look their items up after each call.
    composition = Build("<mesh_buffer id=\"m\"><material value=\"plain\"/><enable_instancing value=\"true\"/>"
                        "</mesh_buffer>" +
                        items);
    if (composition == nullptr) return false;
    mesh = Find<Mesh>(*composition, L"m");
    return mesh != nullptr;
  }

  // Reads the x translations the target has collected, in the order they arrived. It stops at
  // count, so setting count to 0 is enough to make the list look empty.
  std::vector<float> TargetXs() {
    MovenaGL::S3DItemInstancingSerializer *record = mesh->GetInstancingRecord();
    std::vector<float> xs;
    for (uint32_t i = 0; i < record->collectedMatrices.count; ++i) xs.push_back(record->collectedMatrices.items[i].m[3]);
    return xs;
  }

  std::unique_ptr<S3DSceneComposer::Composition> composition;
  Mesh *mesh = nullptr;
};

TEST_F(MultiInstance, ItsInstancesReachTheTargetMovedIntoTheTargetsSpace) {
  // The second instance differs from the first in y and in both colour words, so a mix-up of
  // matrices or colours between the two would show.
  const std::string statics = Base64(Block({{At(1), {0xFFFFFFFF, 0}}, {At(2, 5), {0x80FFFFFF, 0x10}}}, 2));
  ASSERT_TRUE(Compose("<multi_instance id=\"mi\"><position value=\"10 0 0\"/><instancing_target value=\"m\"/>"
                      "<instancing value=\"" +
                      statics +
                      "\"/><controllers><instance_entry id=\"e\"><position value=\"0 0 3\"/></instance_entry>"
                      "</controllers></multi_instance>"));
  auto *multi = Find<Multi>(*composition, L"mi");
  ASSERT_NE(multi, nullptr);
  ASSERT_EQ(multi->GetTarget(), static_cast<S3DSceneComposer::ItemSerializer *>(mesh));
  EXPECT_STREQ(multi->GetStringValue(Multi::indexInstancingTarget), L"m");

  // The update comes before the render phase, and it is in phase 2 that the instances are handed
  // to the target.
  multi->UpdateInScene(nullptr, 16);
  multi->OnRenderPhase(nullptr, 2);
  ASSERT_EQ(multi->GetTargetCount(), 3u);
  // The static instances come first, 1 + 10 and 2 + 10 from the item's position. The entry
  // controller's instance follows with x = 0 + 10, and its own offset shows in z below.
  EXPECT_EQ(TargetXs(), (std::vector<float>{11, 12, 10}));
  const MovenaGL::S3DItemInstancingSerializer *record = mesh->GetInstancingRecord();
  EXPECT_FLOAT_EQ(record->collectedMatrices.items[1].m[7], 5);
  EXPECT_FLOAT_EQ(record->collectedMatrices.items[2].m[11], 3);
  // The last element stays 1, so the moved matrix is still an affine one.
  EXPECT_FLOAT_EQ(record->collectedMatrices.items[0].m[15], 1);
  EXPECT_EQ(record->collectedColours.items[1].rgbMul, 0x80FFFFFFu);
  EXPECT_EQ(record->collectedColours.items[1].rgbAdd, 0x10u);
  // The target records the item that pushed the instance as its owner, not itself.
  EXPECT_EQ(record->collectedOwners.items[0], static_cast<S3DSceneComposer::ItemSerializer *>(multi));

  // Without the render flag nothing is pushed.
  mesh->GetInstancingRecord()->collectedMatrices.count = 0;
  // Clears the render bit and keeps the other flags. The count was set to zero by hand first, so
  // instances left from the earlier push can't be mistaken for new ones.
  multi->SetItemFlags(multi->GetItemFlags() & ~uint32_t{MovenaGL::sceneItemRender});
  multi->OnRenderPhase(nullptr, 2);
  EXPECT_TRUE(TargetXs().empty());
}

// A playback reset first lets the controllers take their reset step, then shows the watchers
// the instances collected after it.
TEST_F(MultiInstance, AResetShowsTheWatchersTheInstancesCollectedAfterTheControllersProgress) {
  ASSERT_TRUE(Compose("<multi_instance id=\"mi\"><instancing_target value=\"m\"/></multi_instance>"));
  auto *multi = Find<Multi>(*composition, L"mi");
  ASSERT_NE(multi, nullptr);
  // The entry is added ahead of the watcher. It starts at x = 1, so a list collected before its
  // reset step would hold 1.
  multi->AddController(new ResettingEntry);
  auto *watcher = new SourceWatcher;
  multi->AddController(watcher);

  // Applying the initial state is what sends the playback reset to the controllers.
  composition->ApplyInitialState();
  ASSERT_FALSE(watcher->seen.empty());
  // The last list is compared, not the number of lists, so the watcher may be shown others before
  // it.
  EXPECT_EQ(watcher->seen.back(), (std::vector<float>{2}));
  // The render phase pushes the same moved instance, so the reset reached the drawn list as well
  // as the watcher.
  multi->OnRenderPhase(nullptr, 2);
  EXPECT_EQ(TargetXs(), (std::vector<float>{2}));
}

TEST_F(MultiInstance, ATargetThatIsTheItemItselfOrNoInstancingItemGetsNothing) {
  const std::string statics = Base64(Block({{At(1), {0xFFFFFFFF, 0}}}, 1));
  // The first target is the item's own id, which resolves to an item but must not be accepted, as
  // it would push its instances into itself. The second names no item in the composition.
  for (const char *target : {"mi", "nowhere", ""}) {
    ASSERT_TRUE(Compose(std::string("<multi_instance id=\"mi\"><instancing_target value=\"") + target +
                        "\"/><instancing value=\"" + statics + "\"/></multi_instance><space id=\"s\"/>"));
    auto *multi = Find<Multi>(*composition, L"mi");
    ASSERT_NE(multi, nullptr);
    multi->UpdateInScene(nullptr, 16);
    multi->OnRenderPhase(nullptr, 2);
    // Both sides are checked: the item counts no pushed instances, and the mesh, which could take
    // them, has collected none.
    EXPECT_EQ(multi->GetTargetCount(), 0u) << target;
    EXPECT_TRUE(TargetXs().empty()) << target;
  }
  // A path that finds nothing reports the re-link bit; one that finds the mesh does not.
  ASSERT_TRUE(Compose("<multi_instance id=\"mi\"><instancing_target value=\"nowhere\"/></multi_instance>"));
  auto *multi = Find<Multi>(*composition, L"mi");
  // The mask is passed in to ask for the bit and applied again to the result, so other flags that
  // may come back do not matter.
  EXPECT_EQ(multi->CollectSequenceFlags(0, 0x2) & 0x2, 0x2u);
  // Setting the path resolves it at once. The target is there on the next line without a frame in
  // between, and a null path drops it just as directly.
  multi->SetStringValue(Multi::indexInstancingTarget, L"m");
  EXPECT_EQ(multi->GetTarget(), static_cast<S3DSceneComposer::ItemSerializer *>(mesh));
  EXPECT_EQ(multi->CollectSequenceFlags(0, 0x2) & 0x2, 0u);
  multi->SetStringValue(Multi::indexInstancingTarget, nullptr);
  EXPECT_EQ(multi->GetTarget(), nullptr);
}

// For each channel the multipliers are multiplied and divided by 255. The instance's addend is
// scaled by the item's multiplier, then the item's addend is added and the colour channels stop at
// 255. In the third row 240 + 32 = 272 becomes 255; in the fourth the black multiplier wipes out
// the instance's addend and leaves the item's.
TEST(MultiInstanceColours, TheItemsColourEffectScalesAndSaturatesEachInstancesPair) {
  const struct {
    const char *name;
    MovenaGL::S3DSceneColorPair effect;
    Color3D instance;
    Color3D expected;
  } rows[] = {
      {"no effect", {0xFFFFFFFF, 0}, {0x80406020, 0x102030}, {0x80406020, 0x102030}},
      {"alpha 128 on opaque white", {0x80FFFFFF, 0}, {0xFFFFFFFF, 0}, {0x80FFFFFF, 0}},
      {"addend 240 + 32 saturates", {0xFFFFFFFF, 0x202020}, {0xFFFFFFFF, 0xF0F0F0}, {0xFFFFFFFF, 0xFFFFFF}},
      {"black multiplier keeps the item addend", {0xFF000000, 0x050607}, {0xFFFFFFFF, 0xFFFFFF}, {0xFF000000, 0x050607}},
      // The addend's alpha is the instance's scaled by the item's alpha; the item's own does not add.
      {"addend alpha", {0x80FFFFFF, 0x40000000}, {0xFFFFFFFF, 0x80000000}, {0x80FFFFFF, 0x40000000}},
  };
  for (const auto &row : rows) {
    // In the last row the addend's alpha is 128 * 128 / 255, about 64 or 0x40. Adding the item's
    // own 0x40 as well would give 0x80.
    const Color3D out = Multi::CombineColour(row.effect, row.instance);
    EXPECT_EQ(out.rgbMul, row.expected.rgbMul) << row.name;
    EXPECT_EQ(out.rgbAdd, row.expected.rgbAdd) << row.name;
  }
}

TEST(MultiInstanceParameters, OnlyThePlacementColourAndInstancingParametersAreValid) {
  Multi multi;
  // One digit for each index, so a failure prints the whole pattern and shows which parameter
  // differs. The 23 digits cover indices 0 to 22, with the instance zoom last.
  std::string valid;
  for (int64_t index = 0; index <= Multi::indexInstanceZoom; ++index) valid += multi.IsParameterActive(index) ? '1' : '0';
  // 0-6 placement, 7-11 not, 12-14 colour, 15-17 not, 18 on.
  EXPECT_EQ(valid, "11111110000011100011111");
}

// "instance_rotate" reads the base rotation the instances are turned by, also after a
// controller turned it.
TEST(MultiInstanceParameters, TheRotationReadsBackTheStoredBaseRotation) {
  Multi multi;
  S3DSceneComposer::Matrix3 quarter;
  // A quarter turn about z, row by row: the x axis goes to y and the y axis to -x.
  const double turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(quarter.m, turn, sizeof turn);
  multi.SetMatrixValue(Multi::indexInstanceRotate, quarter);
  // The rotation is stored as a quaternion, so the matrix that comes back is computed and is
  // compared with a tolerance.
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(multi.GetMatrixValue(Multi::indexInstanceRotate).m[k], turn[k], 1e-9) << k;

  // The quaternion has its scalar part first, so 1, 0, 0, 0 is no rotation. Writing it straight
  // into the record bypasses the setter, and a matrix remembered from SetMatrixValue would still
  // read as the quarter turn.
  double *q = multi.GetInstancingRecord()->baseRotation;  // as a rotation controller turns it
  q[0] = 1, q[1] = q[2] = q[3] = 0;
  const S3DSceneComposer::Matrix3 read = multi.GetMatrixValue(Multi::indexInstanceRotate);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(read.m[k], k % 4 == 0 ? 1 : 0, 1e-9) << k;
}

TEST_F(MultiInstance, TheBinaryBlockIsBoundedAndReadsBackBeforeTheBaseZoom) {
  ASSERT_TRUE(Compose("<multi_instance id=\"mi\"/>"));
  auto *multi = Find<Multi>(*composition, L"mi");
  const Bytes block = Block({{At(1), {0xFFFFFFFF, 0}}, {At(2), {0x80FFFFFF, 0}}}, 2);
  // The setter returns the number of bytes it took, here the whole block: 20 + 2 * 72 = 164.
  ASSERT_EQ(multi->SetValue(Multi::indexInstancing, block.data(), static_cast<uint32_t>(block.size())), 164u);
  EXPECT_EQ(multi->GetValue(nullptr, 0, Multi::indexInstancing), 164u);
  uint32_t header[4] = {};
  // A buffer shorter than the block receives the part that fits. 16 bytes hold the first four
  // header words, and the count, the fifth, is left out.
  EXPECT_EQ(multi->GetValue(header, 16, Multi::indexInstancing), 16u);
  EXPECT_EQ(header[0], 256u);
  EXPECT_EQ(header[2], 148u);

  Bytes wrongTag = block;
  // The tag 256 is stored as the bytes 0, 1, 0, 0 on a little-endian machine, so changing the
  // second byte to 3 makes it 768.
  wrongTag[1] = 3;
  // Each of these must be refused whole. In the wrapping row, 72 * 0x38E38E3A is 2^36 + 80, of
  // which 32 bits keep just 80, so the size computed that way looks like that of a small list.
  const struct {
    const char *name;
    Bytes bytes;
  } refused[] = {
      {"three counted, two present", Block({{At(1), {0xFFFFFFFF, 0}}, {At(2), {0xFFFFFFFF, 0}}}, 3)},
      {"a count that wraps in 32 bits", Block({{At(1), {0xFFFFFFFF, 0}}}, 0x38E38E3Au)},
      {"short of a header", Bytes(19, 0)},
      {"another tag", wrongTag},
  };
  for (const auto &row : refused) {
    EXPECT_EQ(multi->SetValue(Multi::indexInstancing, row.bytes.data(), static_cast<uint32_t>(row.bytes.size())), 0u)
        << row.name;
    // A refused block returns 0 and leaves the earlier one in place, so the size is still 164.
    EXPECT_EQ(multi->GetValue(nullptr, 0, Multi::indexInstancing), 164u) << row.name;
  }

  S3DSceneComposer::Vector3 zoom;
  zoom.v[0] = 2, zoom.v[1] = zoom.v[2] = 1;
  multi->SetVectorValue(Multi::indexInstanceZoom, zoom);
  // The zoom is worked into the built matrix as soon as it is set: the x scale 1 becomes 2.
  EXPECT_FLOAT_EQ(multi->GetInstancingRecord()->staticMatrices.items[0].m[0], 2);
  // The same zoom again rebuilds nothing: a mark left in the built matrix stays.
  multi->GetInstancingRecord()->staticMatrices.items[0].m[0] = 7;
  multi->SetVectorValue(Multi::indexInstanceZoom, zoom);
  EXPECT_FLOAT_EQ(multi->GetInstancingRecord()->staticMatrices.items[0].m[0], 7);
  // Puts the value the zoom had produced back in place of the mark, so the steps below start from
  // the proper matrix.
  multi->GetInstancingRecord()->staticMatrices.items[0].m[0] = 2;
  Bytes back(164);
  EXPECT_EQ(multi->GetValue(back.data(), 164, Multi::indexInstancing), 164u);
  // The block reads back with its x scale of 1 although the built matrix holds 2. Saving a zoomed
  // matrix would apply the zoom a second time on the next load.
  EXPECT_EQ(back, block);
  // The text form carries the same block.
  Multi other;
  // The second item belongs to no composition, so the text by itself has to carry the whole block.
  other.SetStringValue(Multi::indexInstancing, multi->GetStringValue(Multi::indexInstancing));
  Bytes copied(164);
  EXPECT_EQ(other.GetValue(copied.data(), 164, Multi::indexInstancing), 164u);
  EXPECT_EQ(copied, block);
}

TEST_F(MultiInstance, LookUpsFallBackOnTheTargetAndStopAtAnItemAlreadyAsked) {
  // b and a point at each other; only b holds a script instance (of no class).
  ASSERT_TRUE(Compose("<multi_instance id=\"a\"><instancing_target value=\"b\"/></multi_instance>"
                      "<multi_instance id=\"b\"><instancing_target value=\"a\"/>"
                      "<controllers><script_obj_instance id=\"sb\"/></controllers></multi_instance>"
                      "<multi_instance id=\"c\"><instancing_target value=\"m\"/></multi_instance>"));
  auto *a = Find<Multi>(*composition, L"a");
  auto *b = Find<Multi>(*composition, L"b");
  auto *c = Find<Multi>(*composition, L"c");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a->GetTarget(), nullptr);
  ASSERT_NE(b->GetControllerAs(L"sb"), nullptr);
  // Script instances are found by the class they hold, not by the controller's id.
  EXPECT_EQ(a->FindControllerByID(nullptr), b->GetControllerAs(L"sb"));
  // The same controller is not found under its id, although GetControllerAs finds it that way on
  // b.
  EXPECT_EQ(a->FindControllerByID(L"sb"), nullptr);
  EXPECT_EQ(a->FindControllerByID(L"Missing"), nullptr);  // a -> b -> a ends
  EXPECT_EQ(a->FindControllerObjectByID(L"Missing"), nullptr);
  // The model look-up follows the same circle of targets and has to end as well, with null because
  // neither item has a model.
  EXPECT_EQ(a->GetModelData(), nullptr);

  // What the target draws and collides with is what the item answers.
  auto *target = new ModelTarget;
  // The target is added after the composition was built from text, so c is pointed at it by
  // setting the path afterwards.
  composition->AddChildObject(composition.get(), target, L"t");
  c->SetStringValue(Multi::indexInstancingTarget, L"t");
  ASSERT_EQ(c->GetTarget(), static_cast<S3DSceneComposer::ItemSerializer *>(target));
  EXPECT_EQ(c->GetModelData(), &target->model);
  EXPECT_EQ(c->GetItemCollision(), &target->collision);
  // Naming itself drops the earlier target too, so the model of "t" is no longer returned.
  c->SetStringValue(Multi::indexInstancingTarget, L"c");
  EXPECT_EQ(c->GetModelData(), nullptr) << "the item itself is no target";
}

TEST_F(MultiInstance, AParticleTargetGetsTheInstancesAsSpritesOrAsMatrices) {
  // Turned a quarter about z and doubled; turned a quarter about x (facing -y).
  S3DInstanceMatrix spun = At(1), tipped = At(0, 1);
  // The columns are the instance's axes. In turn the x axis is (0, 2, 0) and the z axis (0, 0, 2);
  // in tip the x axis is (1, 0, 0) and the z axis (0, -1, 0).
  const float turn[9] = {0, -2, 0, 2, 0, 0, 0, 0, 2}, tip[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) spun.m[r * 4 + c] = turn[r * 3 + c], tipped.m[r * 4 + c] = tip[r * 3 + c];
  const std::string statics = Base64(Block({{spun, {0x80FFFFFF, 0x10}}, {tipped, {0xFFFFFFFF, 0}}}, 2));
  // Both kinds of target get the same two instances. The composition is built anew for each, so
  // nothing collected in the first round carries over.
  for (bool instances : {false, true}) {
    SCOPED_TRACE(instances);
    ASSERT_TRUE(Compose("<multi_instance id=\"mi\"><position value=\"10 0 0\"/><instancing value=\"" + statics +
                        "\"/></multi_instance>"));
    auto *target = new ParticleTarget(instances);
    composition->AddChildObject(composition.get(), target, L"p");
    auto *multi = Find<Multi>(*composition, L"mi");
    ASSERT_NE(multi, nullptr);
    // The path can be set only now, as the target joins the composition after the item was read.
    multi->SetStringValue(Multi::indexInstancingTarget, L"p");
    ASSERT_EQ(multi->GetTarget(), static_cast<S3DSceneComposer::ItemSerializer *>(target));
    multi->UpdateInScene(nullptr, 16);
    multi->OnRenderPhase(nullptr, 2);

    EXPECT_EQ(target->calls, instances ? "instances " : "sprites ");
    // Into the scene by the item's place, then into the target's space.
    const std::vector<float> positions = {11, 0, -5, 0, 10, 1, -5, 0};
    // The first instance has x = 1 + 10 = 11 and z = 0 - 5 = -5, the second x = 0 + 10 and y = 1.
    // The fourth float of each is 0.
    EXPECT_EQ(target->positions, positions);
    EXPECT_EQ(target->colours, (std::vector<uint32_t>{0x80FFFFFF, 0x10, 0xFFFFFFFF, 0}));
    if (instances) {
      // Each instance is a run of one position, starting at 0 and at 1: 0 * 10 + 1 = 1 and 1 * 10
      // + 1 = 11.
      EXPECT_EQ(target->firsts, (std::vector<int64_t>{1, 11}));
      // The rotation and scale arrive as three rows of four with a zero translation, because the
      // place is already given by the positions.
      const std::vector<float> parts = {0, -2, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0};
      EXPECT_EQ(target->matrices, parts);
      continue;
    }
    // Each sprite faces along the instance's z axis, turned by its x axis and sized by it.
    ASSERT_EQ(target->sizes.size(), 2u);
    // The size is the length of the x axis: 2 for the doubled instance and 1 for the tipped one.
    EXPECT_NEAR(target->sizes[0], 2, 1e-6);
    EXPECT_NEAR(target->sizes[1], 1, 1e-6);
    // The first three numbers are the z axis at its full length, (0, 0, 2) and not (0, 0, 1), and
    // the fourth is the angle about it. The quarter turn gives pi / 2, the tipped instance 0.
    const float orientations[8] = {0, 0, 2, static_cast<float>(M_PI / 2), 0, -1, 0, 0};
    ASSERT_EQ(target->orientations.size(), 8u);
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(target->orientations[k], orientations[k], 1e-6) << k;
  }
}

}  // namespace
