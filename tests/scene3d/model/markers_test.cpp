/*
 * Reads markers from XML into a model's table, writes them back, and turns them into collision
 * objects whose shape, place and group bits are checked. The XML tests parse text held in memory;
 * the collider tests build MarkerInfo objects by hand, insert them, and go on changing them
 * through the same pointer between calls. Shapes are probed with a small sphere of radius 0.05 at
 * points just inside and outside the expected surface, so a wrong scale or frame shows as a wrong
 * hit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/model/model_test_support.h"

namespace {

using MovenaGL::S3DCollision;
using MovenaGL::S3DModelBuffer;
using MovenaGL::S3DModelData::MarkerInfo;
using SSystem::SXMLDocument;

// The "markers" element of a document given as text.
const SXMLDocument *Markers(SXMLDocument &document, std::string text) {
  // The element returned belongs to document, so the caller keeps document alive while using it;
  // it is null when the text has no such element.
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  document.ReadDocument(&file, &document, 1);
  return document.FindElement(SXMLDocument::xmlTag, L"markers");
}

class MarkersTest : public model_test::ModelTest {};

TEST_F(MarkersTest, ElementsReadIntoMarkersWithDefaultsForWhatIsAbsent) {
  SXMLDocument document;
  const SXMLDocument *markers = Markers(document,
                                        "<markers>"
                                        "<collider id=\"c\"/>"
                                        "<collision id=\"e\" shape=\"\"/>"
                                        "<position id=\"p\" shape=\"blob\" x=\"4\" ref_bone=\"arm\" extra=\"kept\"/>"
                                        "<effector shape=\"cube\"/>"
                                        "</markers>");
  ASSERT_NE(markers, nullptr);
  S3DModelBuffer model;
  model.ReadMarkersXML(*markers, true);
  ASSERT_EQ(model.markerTable.GetCount(), 3u);  // the element without "id" is skipped
  const MarkerInfo *c = model.FindMarker(L"c");
  ASSERT_NE(c, nullptr);
  // The collider gives only its id, so the fields checked after its kind hold defaults. Axis,
  // scale, radius and length start at one, not zero, so a bare marker still has an extent.
  EXPECT_EQ(c->kind, 3u);
  EXPECT_EQ(c->shape, 0u);
  EXPECT_EQ(c->colliderIndex, -1);
  EXPECT_EQ(c->q[0], 1.0f);
  EXPECT_EQ(c->dz, 1.0f);
  EXPECT_EQ(c->sy, 1.0f);
  EXPECT_EQ(c->radius, 1.0f);
  EXPECT_EQ(c->length, 1.0f);
  EXPECT_TRUE(c->referenceBone.IsEmpty());
  // Shape 3 is kept apart from 0, the default that c has and p falls back to, and has to survive
  // the writing and reading below.
  EXPECT_EQ(model.FindMarker(L"e")->shape, 3u);
  const MarkerInfo *p = model.FindMarker(L"p");
  EXPECT_EQ(p->shape, 0u);  // an unknown name leaves the shape
  EXPECT_EQ(p->x, 4.0f);
  EXPECT_EQ(p->referenceBone.Compare(L"arm"), 0);

  // Written back, attributes the marker does not know survive.
  SXMLDocument written;
  // The root gets its tag from WriteMarkersXML; written has none of its own yet.
  model.WriteMarkersXML(written);
  EXPECT_EQ(written.tag.Compare(L"markers"), 0);
  ASSERT_EQ(written.GetChildCount(), 3u);
  const SXMLDocument *position = written.FindElement(SXMLDocument::xmlTag, L"position");
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(position->GetAttrString(L"extra").Compare(L"kept"), 0);
  EXPECT_EQ(position->GetAttrString(L"id").Compare(L"p"), 0);
  S3DModelBuffer again;
  again.ReadMarkersXML(written, false);
  EXPECT_EQ(again.FindMarker(L"p")->x, 4.0f);
  EXPECT_EQ(again.FindMarker(L"e")->shape, 3u);
}

TEST_F(MarkersTest, ReplacingKeepsOneMarkerPerIdAndTheFirstWinsOtherwise) {
  SXMLDocument first, second;
  const SXMLDocument *a = Markers(first, "<markers><position id=\"m\" x=\"1\"/></markers>");
  const SXMLDocument *b = Markers(second, "<markers><position id=\"m\" x=\"2\"/></markers>");
  S3DModelBuffer model;
  model.ReadMarkersXML(*a, true);
  // With true a marker of the same id is replaced, so x goes from 1 to 2.
  model.ReadMarkersXML(*b, true);
  ASSERT_EQ(model.markerTable.GetCount(), 1u);
  EXPECT_EQ(model.FindMarker(L"m")->x, 2.0f);
  // With false the marker already there wins: x stays 2 although this element says 1.
  model.ReadMarkersXML(*a, false);
  ASSERT_EQ(model.markerTable.GetCount(), 1u);
  EXPECT_EQ(model.FindMarker(L"m")->x, 2.0f);
  // A model sharing another's tables reads its markers into them.
  S3DModelBuffer sharing;
  // sharing is declared after model and so is destroyed before it; the pointer never outlives what
  // it points to.
  sharing.sharedSource = &model;
  SXMLDocument third;
  sharing.ReadMarkersXML(*Markers(third, "<markers><collider id=\"n\"/></markers>"), true);
  EXPECT_EQ(sharing.markerTable.GetCount(), 0u);
  // The marker m from before plus the n read through sharing.
  EXPECT_EQ(model.markerTable.GetCount(), 2u);
  EXPECT_NE(model.FindMarker(L"n"), nullptr);
}

TEST_F(MarkersTest, CollidersTakeTheirGroupBitsOnlyWhileTheyAreAdded) {
  S3DModelBuffer model;
  S3DCollision collision;
  collision.SetUserClassesMask(0x5);
  auto *marker = new MarkerInfo;
  marker->colliderIndex = 3;
  model.InsertMarker(L"s", marker);
  // The group bit is the marker's index plus the offset: 3 + 4 = 7, and 1 << 7 = 128.
  EXPECT_EQ(model.AddMarkerCollider(&collision, marker, 4), 128u);
  // The collision's mask is changed only for the time of the call; objects added later by others
  // still get 0x5.
  EXPECT_EQ(collision.GetUserClassesMask(), 0x5u);
  ASSERT_EQ(collision.GetObjectCount(), 1u);
  EXPECT_EQ(collision.GetObjectAt(0)->kind, MovenaGL::S3DCollisionObject::kSphere);
  // The object keeps its group bits in classWord from bit 22 upwards.
  EXPECT_EQ(collision.GetObjectAt(0)->classWord >> 22, 128u);

  // Neither index names a group, so no bit is made from it and the collision's own mask, 0x5, is
  // used and returned.
  for (int32_t index : {16, -1}) {
    marker->colliderIndex = index;
    EXPECT_EQ(model.AddMarkerCollider(&collision, marker, 4), 0x5u) << index;
  }
  marker->colliderIndex = 0;
  // The sum counts, not the index alone: 0 - 32 is below bit 0 and falls back to the mask, while 0
  // + 31 is still the top bit of the word.
  EXPECT_EQ(model.AddMarkerCollider(&collision, marker, -32), 0x5u);
  EXPECT_EQ(model.AddMarkerCollider(&collision, marker, 31), 1u << 31);

  marker->shape = 3;  // no name: no collider
  const uint64_t before = collision.GetObjectCount();
  model.AddMarkerCollider(&collision, marker, 0);
  EXPECT_EQ(collision.GetObjectCount(), before);
}

TEST_F(MarkersTest, TubeMarkersBecomeCapsulesAlongTheirAxisScaledToTheLength) {
  S3DModelBuffer model;
  S3DCollision collision;
  auto *marker = new MarkerInfo;
  marker->shape = MarkerInfo::shapeTube;
  marker->x = 10;
  // The axis has length 2 and the marker length 4: the tube runs from z = 0 to z = 4. Were the
  // axis not brought to unit length it would reach z = 8, and the row past the length would hit.
  marker->dx = 0, marker->dy = 0, marker->dz = 2;  // only the direction counts
  marker->length = 4;
  marker->radius = 0.5f;
  model.InsertMarker(L"t", marker);
  model.AddMarkerCollider(&collision, marker, 0);
  ASSERT_EQ(collision.GetObjectCount(), 1u);
  EXPECT_EQ(collision.GetObjectAt(0)->kind, MovenaGL::S3DCollisionObject::kTubeStrip);
  struct Row {
    const char *name;
    double centre[3];
    bool hit;
  };
  // A hit needs the centre within 0.5 + 0.05 = 0.55 of the tube's axis. At z = 4.8 it is 0.8 past
  // the end and at y = 0.8 it is 0.8 to the side, so both miss; y = 0.4 hits.
  for (const Row &row : {Row{"near the start", {10, 0, 0.2}, true}, Row{"near the end", {10, 0, 3.9}, true},
                         Row{"inside the radius", {10, 0.4, 2}, true}, Row{"past the length", {10, 0, 4.8}, false},
                         Row{"outside the radius", {10, 0.8, 2}, false}, Row{"at the model origin", {0, 0, 2}, false}}) {
    MovenaGL::S3DCollider::Result result;
    result.Reset();
    EXPECT_EQ(collision.IsHitSphere(row.centre, result, 0.05f), row.hit) << row.name;
  }

  // A zero axis keeps its direction unchanged: the tube has no extent and is a sphere at the marker.
  marker->dz = 0;
  model.AddMarkerCollider(&collision, marker, 0);
  EXPECT_EQ(collision.GetObjectCount(), 2u);
  marker->radius = 0;  // refused by the collision set: nothing added
  model.AddMarkerCollider(&collision, marker, 0);
  EXPECT_EQ(collision.GetObjectCount(), 2u);
}

TEST_F(MarkersTest, CubesAndScaledSpheresSitInTheFrameOfTheirBone) {
  S3DModelBuffer model;
  auto *bone = new MovenaGL::S3DModelBoneSpace;
  const double at[3] = {10, 0, 0};
  bone->SetPosition(at);
  model.skeletonRoot.AddChildSpace(bone);
  model.RegisterBoneName(L"arm", bone);
  auto *sphere = new MarkerInfo;
  sphere->referenceBone = SSystem::SString(L"arm");
  // With a radius of 1 the ellipsoid reaches 3 along x and 1 along y. From the bone at x = 10, the
  // point 12.5 is inside, and 1.5 across is outside.
  sphere->sx = 3;  // an ellipsoid stretched along x
  auto *cube = new MarkerInfo;
  cube->shape = MarkerInfo::shapeCube;
  cube->y = 20;
  // The cube names no bone and stays in the model's frame around (0, 20, 0), reaching 2 each way:
  // 1.5 off the centre hits and 2.5 misses.
  cube->sx = cube->sy = cube->sz = 2;
  model.InsertMarker(L"s", sphere);
  model.InsertMarker(L"c", cube);
  // A set for each shape, so a hit can only come from the shape the row is about.
  S3DCollision spheres, cubes;
  model.AddMarkerCollider(&spheres, sphere, 0);
  model.AddMarkerCollider(&cubes, cube, 0);
  ASSERT_EQ(cubes.GetObjectCount(), 1u);
  EXPECT_EQ(cubes.GetObjectAt(0)->kind, MovenaGL::S3DCollisionObject::kCube);
  struct Row {
    const char *name;
    S3DCollision *collision;
    double centre[3];
    bool hit;
  };
  for (const Row &row : {Row{"at the bone", &spheres, {10, 0, 0}, true}, Row{"along the stretch", &spheres, {12.5, 0, 0}, true},
                         Row{"across the stretch", &spheres, {10, 1.5, 0}, false},
                         Row{"at the model origin", &spheres, {0, 0, 0}, false},
                         Row{"inside the cube", &cubes, {1.5, 21.5, 0}, true},
                         Row{"outside the cube", &cubes, {2.5, 20, 0}, false}}) {
    MovenaGL::S3DCollider::Result result;
    result.Reset();
    EXPECT_EQ(row.collision->IsHitSphere(row.centre, result, 0.05f), row.hit) << row.name;
  }
}

TEST_F(MarkersTest, MarkersAreChosenByKindAndNamePrefix) {
  S3DModelBuffer model;
  struct Row {
    const wchar_t *name;
    uint32_t kind;
    int32_t index;
  };
  for (const Row row : {Row{L"hit_a", 2, 0}, Row{L"hit_b", 2, 1}, Row{L"hi", 2, 2}, Row{L"hit_c", 3, 3}}) {
    auto *marker = new MarkerInfo;
    marker->kind = row.kind;
    marker->colliderIndex = row.index;
    model.InsertMarker(row.name, marker);
  }
  S3DCollision collision;
  // Starts at a value no call should return, to show that the result is assigned and not merged
  // into what was there.
  uint32_t bits = 77;
  // hit_a and hit_b give 1 | 2 = 3. hi is shorter than the prefix, and hit_c matches it but is of
  // kind 3.
  EXPECT_EQ(model.AddMarkersToCollision(&collision, 2, L"hit", 0, &bits), 2u);
  EXPECT_EQ(bits, 3u);
  // Kind -1 takes markers of both kinds: 1 | 2 | 4 | 8 = 15.
  EXPECT_EQ(model.AddMarkersToCollision(&collision, -1, L"", 0, &bits), 4u);
  EXPECT_EQ(bits, 15u);
  EXPECT_EQ(model.AddMarkersToCollision(&collision, 4, nullptr, 0, &bits), 0u);
  // When nothing matches, bits is cleared and does not keep the 15 of the call before.
  EXPECT_EQ(bits, 0u);

  // A prefix with a character beyond U+FFFF matches the names that begin with it, and only those.
  for (const Row row : {Row{L"\U00020BB7_a", 2, 4}, Row{L"\U00020BB7", 2, 5}, Row{L"\U00020BB8_a", 2, 6}}) {
    auto *marker = new MarkerInfo;
    marker->kind = row.kind;
    marker->colliderIndex = row.index;
    model.InsertMarker(row.name, marker);
  }
  // Indices 4 and 5 give 0x10 | 0x20 = 0x30. Where wchar_t has 16 bits, U+20BB7 and U+20BB8 share
  // their first unit, so a comparison that stops after one unit would also take index 6.
  EXPECT_EQ(model.AddMarkersToCollision(&collision, 2, L"\U00020BB7", 0, &bits), 2u);
  EXPECT_EQ(bits, 0x30u);
  EXPECT_EQ(model.AddMarkersToCollision(&collision, 2, L"\U00020BB7_", 0, &bits), 1u);
  EXPECT_EQ(bits, 0x10u);
}

TEST_F(MarkersTest, MarkerFramesScaleTheRadiusByTheCubeRootOfTheVolume) {
  S3DModelBuffer model;
  MarkerInfo marker;
  marker.x = 1;
  marker.y = 2;
  marker.z = 3;
  marker.sx = marker.sy = marker.sz = 2;
  double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, p[3] = {0, 0, 0}, out[3], radius = 0;
  // Scaling by 2 on each axis multiplies the volume by 8, whose cube root is 2; the radius of 1
  // becomes 2.
  EXPECT_NEAR(model.CalcMarkerMatrix(out, radius, m, p, &marker), 2.0, 1e-12);
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[1], 2.0);
  EXPECT_EQ(out[2], 3.0);
  // m is both input and output: the caller's matrix comes back with the marker's scale in it.
  EXPECT_EQ(m[0], 2.0);

  // Attached to a bone at (10, 0, 0): placed in the bone's frame.
  auto *bone = new MovenaGL::S3DModelBoneSpace;
  const double at[3] = {10, 0, 0};
  bone->SetPosition(at);
  model.skeletonRoot.AddChildSpace(bone);
  model.RegisterBoneName(L"arm", bone);
  marker.referenceBone = SSystem::SString(L"arm");
  // Fresh matrices, because the first call left its scale in m.
  double m2[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, p2[3] = {0, 0, 0};
  model.CalcMarkerMatrix(out, radius, m2, p2, &marker);
  // Bone at 10 plus the marker's own x of 1.
  EXPECT_EQ(out[0], 11.0);
}

}  // namespace
