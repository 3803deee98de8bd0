/*
 * Checks that a model pose survives its XML form. The reading tests turn literal text into a
 * document, pass its pose element to ReadXML and look at the tables that come out. The writing
 * tests fill a pose, call WriteXML, and read it back either straight from the element tree or
 * through the bytes of a written file. The second route matters because only there do line breaks
 * and trimming act on the track text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene3d/model/pose/s3d_model_pose.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/model/byte_file.h"
#include "tests/scene3d/model/model_test_support.h"

namespace {

using MovenaGL::S3DModelPose;
using SSystem::SXMLDocument;

class PoseXmlTest : public model_test::ModelTest {};

// The "pose" element of a document given as text.
const SXMLDocument *PoseElement(SXMLDocument &document, std::string text) {
  // The text is a by-value copy that dies on return, so the document has to be read completely
  // here. Callers must keep the document alive as long as they use the element, and they test the
  // element for null because the read status is dropped.
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  document.ReadDocument(&file, &document, 1);
  return document.FindElement(SXMLDocument::xmlTag, L"pose");
}

// A missing element gives "(none)", so a failed comparison can tell it from an element whose text
// is empty. The characters are copied into the returned string before the local byte array that
// serves the conversion goes away.
std::string TextOf(const SXMLDocument *element) {
  if (element == nullptr) return "(none)";
  SSystem::SString text = element->GetInnerText();
  SSystem::SByteArray bytes;
  const char *utf8 = text.GetUTF8(bytes);
  return utf8 != nullptr ? utf8 : "";
}

TEST_F(PoseXmlTest, JointsReadTheirOrientationFromQuaternionMatrixOrEulerAngles) {
  SXMLDocument document;
  // Each joint isolates one case. In "m" the empty quaternion does not reject the joint, unlike
  // the three numbers of "short", and the matrix is used instead. Its rows take x to y, which is a
  // turn of 90 degrees about z.
  const SXMLDocument *element = PoseElement(
      document,
      "<pose><meta duration=\"1500\" frame_ratio=\"1966080\"/>"
      "<joint id=\"q\" disabled=\"1\"><quaternion>0.5 0.5 0.5 0.5</quaternion><offset>1 2</offset>"
      "<bone_handle>4 5 6</bone_handle><z_rotation/><phys_blend weight=\"0.25\"/></joint>"
      "<joint id=\"short\"><quaternion>1 0 0</quaternion></joint>"
      "<joint id=\"m\"><quaternion/><matrix3>0 -1 0  1 0 0  0 0 1</matrix3></joint>"
      "<joint id=\"ez\"><euler_angles z=\"90\"/></joint>"
      "<joint id=\"ex\"><euler_angles x=\"90\"/></joint>"
      "<joint id=\"ezx\"><euler_angles z=\"90\"/><euler_angles x=\"90\"/></joint>"
      "<joint><quaternion>1 0 0 0</quaternion></joint>"
      "<other id=\"x\"/></pose>");
  ASSERT_NE(element, nullptr);
  S3DModelPose pose;
  // An entry put in beforehand shows that ReadXML replaces the table and does not add to it.
  pose.AddAnimationEntry(L"old", {});
  ASSERT_EQ(pose.ReadXML(*element), 0);
  EXPECT_EQ(pose.metaInfo.duration, 1500u);
  EXPECT_EQ(pose.metaInfo.frameRate, 1966080u);
  EXPECT_EQ(pose.animationTable.GetCount(), 5u);  // no "old", "short" or the joint without an id
  EXPECT_EQ(pose.FindAnimationEntry(L"short"), nullptr);

  const S3DModelPose::AnimationEntry *q = pose.FindAnimationEntry(L"q");
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(q->disabled);
  EXPECT_EQ(q->rotation[3], 0.5);
  EXPECT_EQ(q->offset[0], 0.0);  // two numbers leave the default
  EXPECT_EQ(q->boneHandle[2], 6.0);
  // The z_rotation element carries no value, so the angle stays 0.
  EXPECT_EQ(q->zRotationAngle, 0.0);
  EXPECT_EQ(q->physicsBlendWeight, 0.25);
  EXPECT_EQ(q->zoom[0], 1.0);

  // Half of 90 degrees is 45, whose cosine and sine are both the root of 0.5, about 0.7071. That
  // is why w and the axis part are equal in the single turns.
  const double h = std::sqrt(0.5);
  // For "ezx", the z quaternion (h, 0, 0, h) times the x one (h, -h, 0, 0) gives (0.5, -0.5, -0.5,
  // 0.5). The opposite order would give y = +0.5, so this row also fixes the order in which
  // several euler_angles elements combine.
  struct Row {
    const wchar_t *name;
    double w, x, y, z;
  };
  // Quaternions up to sign: a turn of 90 degrees about z, -90 about x, and z then x.
  for (const Row &row : {Row{L"m", h, 0, 0, h}, Row{L"ez", h, 0, 0, h}, Row{L"ex", h, -h, 0, 0},
                         Row{L"ezx", 0.5, -0.5, -0.5, 0.5}}) {
    const S3DModelPose::AnimationEntry *joint = pose.FindAnimationEntry(row.name);
    ASSERT_NE(joint, nullptr) << std::wstring(row.name).size();
    // A quaternion and its negative mean the same rotation. Flipping to a non-negative w first
    // lets the components be compared one by one.
    const double sign = joint->rotation[0] < 0 ? -1 : 1;
    EXPECT_NEAR(sign * joint->rotation[0], row.w, 1e-9) << joint - joint;
    EXPECT_NEAR(sign * joint->rotation[1], row.x, 1e-9);
    EXPECT_NEAR(sign * joint->rotation[2], row.y, 1e-9);
    EXPECT_NEAR(sign * joint->rotation[3], row.z, 1e-9);
  }
}

TEST_F(PoseXmlTest, TracksSelectorsAndMorphingsReadTheirKeys) {
  SXMLDocument document;
  const SXMLDocument *element = PoseElement(
      document,
      "<pose><joint id=\"j\">"
      "<quaternion_animation frame_count=\"3\">1 0 0 0 0 1 0 0</quaternion_animation>"
      "<vector3_animation frame_count=\"1000000000\">1 2 3</vector3_animation>"
      "<phy_blend_animation frame_count=\"2\">0.5 1</phy_blend_animation>"
      "<original_matrix>1 2 3</original_matrix></joint>"
      "<morphing id=\"smile\" target=\"face\"><animation frame_count=\"2\">0.1 0.2 0.3 0.4</animation>"
      "<target><entry id=\"a\"/><entry/></target></morphing>"
      "<mesh_selector id=\"hat\" visible=\"True\" sequence=\"1 0  5\"/>"
      "<mesh_selector id=\"coat\" visible=\"true\"/>"
      "<material_selector id=\"body\" sequence=\"0 2 1\"><material_ids><entry id=\"r\"/><entry id=\"g\"/>"
      "<entry id=\"b\"/></material_ids></material_selector></pose>");
  ASSERT_NE(element, nullptr);
  S3DModelPose pose;
  pose.ReadXML(*element);
  const S3DModelPose::AnimationEntry *j = pose.FindAnimationEntry(L"j");
  ASSERT_NE(j, nullptr);
  // Eight numbers fill two keys of four, and frame_count still sizes the track to three.
  ASSERT_EQ(j->rotationTrack.size(), 3u);  // the missing key is zero
  EXPECT_EQ(j->rotationTrack[1][1], 1.0);
  EXPECT_EQ(j->rotationTrack[2][0], 0.0);
  EXPECT_TRUE(j->offsetTrack.empty());  // a frame count beyond the bound reads nothing
  EXPECT_EQ(j->physicsBlendTrack, (std::vector<float>{0.5f, 1.0f}));
  EXPECT_EQ(j->flags, 0u);  // too few numbers for an original matrix
  const S3DModelPose::MorphingEntry *smile = pose.FindMorphingEntry(L"smile");
  ASSERT_NE(smile, nullptr);
  EXPECT_EQ(smile->target.Compare(L"face"), 0);
  // The entry without an id is kept under an empty name. It has to count, because two frames of
  // two targets use up the four weights, and dropping it would change the width of each frame.
  ASSERT_EQ(smile->targetMeshes.size(), 2u);
  EXPECT_TRUE(smile->targetMeshes[1].IsEmpty());
  EXPECT_EQ(smile->weights, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));  // targets first, whatever the order
  // The attribute is compared with its case: "True" reads as hidden, "true" as visible.
  EXPECT_FALSE(pose.FindMeshSelectorEntry(L"hat")->visible);
  // A mesh sequence holds on/off values, so 5 is stored as 1, and the doubled blank adds no entry.
  // The material sequence below keeps its numbers as they are.
  EXPECT_EQ(pose.FindMeshSelectorEntry(L"hat")->sequence, (std::vector<uint8_t>{1, 0, 1}));
  EXPECT_TRUE(pose.FindMeshSelectorEntry(L"coat")->visible);
  const S3DModelPose::MaterialSelectorEntry &body = pose.materialSelectorTable.GetAt(0)->value;
  EXPECT_EQ(body.sequence, (std::vector<uint32_t>{0, 2, 1}));
  ASSERT_EQ(body.materialIds.size(), 3u);
  EXPECT_EQ(body.materialIds[2].Compare(L"b"), 0);
}

TEST_F(PoseXmlTest, WrittenPosesReadBackAndUseTheirNumberForms) {
  S3DModelPose empty;
  SXMLDocument nothing;
  // Even a pose with nothing in it writes its meta element, with zeros. The default of -1 in the
  // checks tells a written 0 from an absent attribute.
  empty.WriteXML(nothing);
  ASSERT_EQ(nothing.GetChildCount(), 1u);
  EXPECT_EQ(nothing.GetChildAt(0)->tag.Compare(L"meta"), 0);
  EXPECT_EQ(nothing.GetChildAt(0)->GetAttrInteger(L"duration", -1), 0);
  EXPECT_EQ(nothing.GetChildAt(0)->GetAttrInteger(L"frame_ratio", -1), 0);

  S3DModelPose pose;
  // 30 << 16 is 1966080, the same frame_ratio that the first test reads from text.
  pose.metaInfo = {4, 2000, 30 << 16};
  S3DModelPose::AnimationEntry joint;
  joint.offset[1] = 2.5;
  joint.zoom[0] = 3;  // no XML form
  // This flag goes with originalMatrix: reading a full matrix back yields 1, while the three
  // numbers in the test above left it at 0.
  joint.flags = 1;
  joint.originalMatrix[3] = 7;
  joint.matrixTrack.resize(3);
  // One nonzero number at the very end of the last key shows that all 48 numbers are written and
  // read in their places.
  joint.matrixTrack[2][15] = 1;
  joint.zoomTrack = {{1, 2, 3}};
  pose.AddAnimationEntry(L"arm", joint);
  S3DModelPose::MorphingEntry morph;
  morph.targetMeshes = {SSystem::SString(L"a"), SSystem::SString(L"b")};
  morph.weights = {0.5f, 0.25f, 1, 0};
  pose.AddMorphingEntry(L"smile", morph);
  S3DModelPose::MeshSelectorEntry hat;
  hat.sequence = {1, 0};
  pose.AddMeshSelectorEntry(L"hat", hat);
  S3DModelPose::MaterialSelectorEntry body;
  body.materialIds = {SSystem::SString(L"r")};
  pose.AddMaterialSelectorEntry(L"body", body);

  SXMLDocument element;
  pose.WriteXML(element);
  std::vector<std::string> tags;
  // The children come out grouped by kind in a fixed order, with meta first.
  for (uint32_t i = 0; i < element.GetChildCount(); ++i) {
    SSystem::SByteArray bytes;
    tags.emplace_back(element.GetChildAt(i)->tag.GetUTF8(bytes));
  }
  EXPECT_EQ(tags, (std::vector<std::string>{"meta", "joint", "morphing", "mesh_selector", "material_selector"}));
  const SXMLDocument *arm = element.FindElement(SXMLDocument::xmlTag, L"joint");
  // A whole number is written with a bare point and no zeros after it. The untouched rotation
  // appears both as a quaternion and as a matrix, whose rows are set apart by two blanks.
  EXPECT_EQ(TextOf(arm->FindElement(SXMLDocument::xmlTag, L"quaternion")), "1. 0. 0. 0.");
  EXPECT_EQ(TextOf(arm->FindElement(SXMLDocument::xmlTag, L"matrix3")), "1. 0. 0.  0. 1. 0.  0. 0. 1.");
  EXPECT_EQ(arm->FindElement(SXMLDocument::xmlTag, L"matrix44_animation")->GetAttrInteger(L"frame_count", 0), 3);
  // An empty track writes no element at all, and an empty material sequence likewise leaves out
  // its attribute.
  EXPECT_EQ(arm->FindElement(SXMLDocument::xmlTag, L"quaternion_animation"), nullptr);
  const SXMLDocument *smile = element.FindElement(SXMLDocument::xmlTag, L"morphing");
  // Weights use eight decimals with one frame a line. Two targets make two numbers a line, so four
  // weights give two lines.
  EXPECT_EQ(TextOf(smile->FindElement(SXMLDocument::xmlTag, L"animation")), "0.50000000 0.25000000\n1.00000000 0.00000000\n");
  EXPECT_EQ(element.FindElement(SXMLDocument::xmlTag, L"mesh_selector")->GetAttrString(L"sequence").Compare(L"1 0"), 0);
  EXPECT_EQ(element.FindElement(SXMLDocument::xmlTag, L"material_selector")->FindAttrText(L"sequence"), nullptr);

  S3DModelPose read;
  read.ReadXML(element);
  EXPECT_EQ(read.metaInfo.reserved, 0u);
  EXPECT_EQ(read.metaInfo.duration, 2000u);
  const S3DModelPose::AnimationEntry *back = read.FindAnimationEntry(L"arm");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->offset[1], 2.5);
  // The zoom of 3 was never written, so the reader's default of 1 shows up here.
  EXPECT_EQ(back->zoom[0], 1.0);
  EXPECT_EQ(back->flags, 1u);
  EXPECT_EQ(back->originalMatrix[3], 7.0f);
  EXPECT_EQ(back->matrixTrack, joint.matrixTrack);
  EXPECT_EQ(back->zoomTrack, joint.zoomTrack);
  EXPECT_EQ(read.FindMorphingEntry(L"smile")->weights, morph.weights);
  EXPECT_EQ(read.FindMeshSelectorEntry(L"hat")->sequence, hat.sequence);
  EXPECT_TRUE(read.FindMeshSelectorEntry(L"hat")->visible);
  EXPECT_EQ(read.materialSelectorTable.GetAt(0)->value.materialIds.size(), 1u);
}

// Tracks are written one key a line; the written file must keep the keys apart although the
// reader trims each line and joins the lines.
TEST_F(PoseXmlTest, MultiKeyTracksWrittenToAFileReadBackKeyByKey) {
  S3DModelPose pose;
  pose.metaInfo = {0, 1000, 30 << 16};
  S3DModelPose::AnimationEntry joint;
  // Neighbouring keys both end and begin with numbers, so a lost separator would fuse two of them
  // and shift every later component. The lengths 3, 2 and 3 cover quaternion, vector and
  // single-number keys.
  joint.rotationTrack = {{1, 0, 0, 0}, {0.5, 0.5, 0.5, 0.5}, {0, 1, 0, 0}};
  joint.offsetTrack = {{1, 0, 0}, {0, 2, 0}};
  joint.physicsBlendTrack = {1, 0, 0.25f};
  pose.AddAnimationEntry(L"arm", joint);
  S3DModelPose::MorphingEntry morph;
  morph.targetMeshes = {SSystem::SString(L"a"), SSystem::SString(L"b")};
  morph.weights = {1, 0, 0.5f, 0.25f};
  pose.AddMorphingEntry(L"smile", morph);

  SXMLDocument written;
  // WriteXML fills in the children, and the tag is set by the caller. Without it the search for
  // "pose" after reading would find nothing.
  written.SetTag(L"pose");
  pose.WriteXML(written);
  std::vector<uint8_t> bytes;
  model_test::ByteFile out(bytes);
  written.WriteDocument(&out, 0, 1);

  SXMLDocument document;
  // This file refers to the vector's own storage, so it is made only after writing has ended.
  // Growth of the vector could otherwise move the bytes.
  SSystem::SMemoryReferenceFile in(bytes.data(), bytes.size());
  ASSERT_EQ(document.ReadDocument(&in, &document, 1), 0);
  const SXMLDocument *element = document.FindElement(SXMLDocument::xmlTag, L"pose");
  ASSERT_NE(element, nullptr);
  S3DModelPose read;
  read.ReadXML(*element);
  const S3DModelPose::AnimationEntry *back = read.FindAnimationEntry(L"arm");
  ASSERT_NE(back, nullptr);
  // Exact comparison is possible because every value here is a short binary fraction, which its
  // decimal text reproduces without rounding.
  EXPECT_EQ(back->rotationTrack, joint.rotationTrack);
  EXPECT_EQ(back->offsetTrack, joint.offsetTrack);
  EXPECT_EQ(back->physicsBlendTrack, joint.physicsBlendTrack);
  ASSERT_NE(read.FindMorphingEntry(L"smile"), nullptr);
  EXPECT_EQ(read.FindMorphingEntry(L"smile")->weights, morph.weights);
}

}  // namespace
