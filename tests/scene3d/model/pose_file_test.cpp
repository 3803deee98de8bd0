/*
 * Checks the binary form of S3DModelPose from both sides: the bytes it writes, and what it takes
 * from bytes built here by hand. Small helpers build the nested records, each an 8-byte tag, a
 * 64-bit payload length and the payload. Write and Read pass such bytes through an in-memory file
 * to the pose's WriteFile and ReadFile. The tests go from an empty pose to one joint checked byte
 * by byte, a full round trip, cut or odd records, and seed files from disk. Numbers are copied as
 * they lie in memory, so the expected bytes assume a little-endian machine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/s_chunk_file.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "tests/scene3d/model/byte_file.h"
#include "tests/scene3d/model/model_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using MovenaGL::S3DModelPose;

class PoseFileTest : public model_test::ModelTest {};

void Put(Bytes &b, const void *data, size_t n) {
  const auto *p = static_cast<const uint8_t *>(data);
  b.insert(b.end(), p, p + n);
}
void Put32(Bytes &b, uint32_t v) { Put(b, &v, 4); }
void PutF64(Bytes &b, double v) { Put(b, &v, 8); }
// Exactly eight characters of the tag are taken, so shorter tags are padded with spaces, as in
// "pose    ". The length counts the payload alone, without the 16 bytes of tag and length: an
// 8-byte payload gives a 24-byte record holding the length 8.
Bytes Chunk(const char tag[9], const Bytes &payload) {
  Bytes b(tag, tag + 8);
  const uint64_t n = payload.size();
  Put(b, &n, 8);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes &part : parts) b.insert(b.end(), part.begin(), part.end());
  return b;
}
// The struct goes out whole, 64 bytes by the offsets used below, and the first test compares all
// of it. Both the id and the description text must therefore match what WriteFile puts there.
Bytes FileHeader(uint32_t id) {
  SSystem::SChunkFile::FileHeader header;
  SSystem::SChunkFile::MakeFileHeader(header, id, "RuxalTez4 pose binary file");
  Bytes b;
  Put(b, &header, sizeof header);
  return b;
}
// Texts are stored as UTF-16 units, each closed by a two-byte zero, and other records refer to
// them by their position in this list. For {u"arm"} the payload is 3 * 2 + 2 = 8 bytes.
Bytes Strings(std::initializer_list<std::u16string> texts) {
  Bytes b;
  for (const std::u16string &text : texts) {
    Put(b, text.data(), text.size() * 2);
    b.push_back(0), b.push_back(0);
  }
  return Chunk("strings ", b);
}
// A joint chunk's header: name index, flags, nine matrix values.
Bytes JointHeader(uint32_t name, uint32_t flags) {
  Bytes b;
  Put32(b, name);
  Put32(b, flags);
  // Two words and nine doubles make 8 + 72 = 80 bytes. The matrix may stay zero because the tests
  // below take the joint's values from the block that follows it.
  for (int i = 0; i < 9; ++i) PutF64(b, 0);
  return b;
}
// The joint block's first fields: rotation, zoom and offset (the offset x is the tag).
Bytes JointBlock(size_t size, double tag) {
  Bytes b;
  // Four rotation values, three for zoom and three for offset fill 80 bytes, which puts the tag at
  // byte 7 * 8 = 56.
  for (double v : {1.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, tag, 0.0, 0.0}) PutF64(b, v);
  // A size above 80 adds zero bytes, 32 of them for a block of 112. A size below 80 would cut the
  // fields just written.
  b.resize(size, 0);
  return b;
}

Bytes Write(S3DModelPose &pose) {
  Bytes bytes;
  model_test::ByteFile file(bytes);
  // A failed write is recorded but does not stop here, so the caller still gets whatever bytes
  // were written.
  EXPECT_EQ(pose.WriteFile(&file), 0);
  return bytes;
}

// The bytes come in by value, so the file works on its own copy and callers can pass temporaries
// or constant data.
int32_t Read(S3DModelPose &pose, Bytes bytes) {
  model_test::ByteFile file(bytes);
  return pose.ReadFile(&file);
}

TEST_F(PoseFileTest, AnEmptyPoseWritesFiveRecordsOfNothing) {
  S3DModelPose pose;
  const Bytes empty = Chunk("strings ", {});
  // The four records after the meta data are not bare: each holds a string table of its own, even
  // with no entries. The meta data itself is three 32-bit words, all zero here.
  const Bytes expected = Cat({FileHeader(0x03001300), Chunk("metainfo", Bytes(12, 0)), Chunk("pose    ", empty),
                              Chunk("morphing", empty), Chunk("mesh_sel", empty), Chunk("material", empty)});
  EXPECT_EQ(Write(pose), expected);
  S3DModelPose read;
  // The pose is filled beforehand to show that reading replaces what it held: the old joint must
  // go and the duration must fall back to 0.
  read.AddAnimationEntry(L"old", {});
  read.metaInfo.duration = 5;
  ASSERT_EQ(Read(read, expected), 0);
  EXPECT_EQ(read.animationTable.GetCount(), 0u);
  EXPECT_EQ(read.metaInfo.duration, 0u);
}

TEST_F(PoseFileTest, AJointIsAHeaderABlockAndItsNonEmptyTracks) {
  S3DModelPose pose;
  S3DModelPose::AnimationEntry joint;
  // The square root of one half is both the sine and the cosine of 45 degrees, half the turn. With
  // w in rotation[0] and z in rotation[3] this is a unit quaternion.
  const double h = std::sqrt(0.5);
  joint.rotation[0] = h, joint.rotation[3] = h;  // a quarter turn about z
  joint.offset[0] = 7;
  joint.disabled = true;
  joint.rotationTrack = {{1, 0, 0, 0}, {0, 0, 0, 1}};
  pose.AddAnimationEntry(L"arm", joint);
  const Bytes bytes = Write(pose);

  // Find the joint chunk behind "pose    " and its string table.
  const Bytes strings = Strings({u"arm"});
  // The file header takes 64 bytes, then the meta record 16 bytes of tag and length and 12 of
  // payload, so "pose    " starts at byte 92.
  const size_t poseAt = 64 + 16 + 12;
  ASSERT_EQ(std::string(bytes.begin() + poseAt, bytes.begin() + poseAt + 8), "pose    ");
  // The string table for "arm" is 24 bytes long, so the joint record starts at 92 + 16 + 24 = 132.
  const size_t jointAt = poseAt + 16 + strings.size();
  ASSERT_EQ(Bytes(bytes.begin() + poseAt + 16, bytes.begin() + jointAt), strings);
  ASSERT_EQ(std::string(bytes.begin() + jointAt, bytes.begin() + jointAt + 8), "joint   ");
  uint64_t length;
  std::memcpy(&length, bytes.data() + jointAt + 8, 8);
  // The parts are the joint header (80), the block's length word (4), the block (192), the track's
  // tag and length (16), its two leading words (8) and two keys of four doubles (64), 364 bytes in
  // all.
  EXPECT_EQ(length, 80u + 4 + 192 + 16 + 8 + 2 * 32);
  const uint8_t *j = bytes.data() + jointAt + 16;
  uint32_t word;
  std::memcpy(&word, j + 4, 4);
  // Bit 0x8000 says that a length word stands before the block, as the rows of the damage test
  // also use it. The low bit goes with the disabled joint.
  EXPECT_EQ(word, 0x8001u);
  double m[9];
  std::memcpy(m, j + 8, sizeof m);
  // With x = y = 0 and w = z = h this is -2 * h * h = -1. The tolerance is there because h is
  // rounded.
  EXPECT_NEAR(m[1], -1.0, 1e-12);  // 2(xy - wz)
  EXPECT_NEAR(m[3], 1.0, 1e-12);
  EXPECT_NEAR(m[8], 1.0, 1e-12);
  std::memcpy(&word, j + 80, 4);
  EXPECT_EQ(word, 192u);
  double offset;
  // The block starts at 84, behind the header and its length word, and the offset lies behind
  // seven doubles, 56 bytes in.
  std::memcpy(&offset, j + 84 + 56, 8);
  EXPECT_EQ(offset, 7.0);
  EXPECT_EQ(j[84 + 188], 1);  // the disabled copy
  EXPECT_EQ(std::string(j + 84 + 192, j + 84 + 200), "anirotqt");
  // The key count is the second word of the track's payload, hence the extra 4 behind the 16 bytes
  // of tag and length.
  std::memcpy(&word, j + 84 + 192 + 16 + 4, 4);
  EXPECT_EQ(word, 2u);
}

TEST_F(PoseFileTest, WritingAndReadingGivesTheSamePose) {
  S3DModelPose pose;
  // The values are reserved, duration and frameRate in this order. All three differ, so swapped
  // fields would show.
  pose.metaInfo = {9, 2500, 30 << 16};
  S3DModelPose::AnimationEntry joint;
  joint.zoom[1] = 2;
  joint.boneHandle[2] = 3;
  joint.zRotationAngle = 45;
  joint.physicsBlendWeight = 0.25;
  joint.flags = 1;
  joint.originalMatrix[3] = 5;
  // The tracks have different lengths on purpose (2, 1, 3 and 2 keys) and rotationTrack stays
  // empty: each track carries its own key count, and an absent one must read back as empty.
  joint.matrixTrack.resize(2);
  joint.matrixTrack[1][7] = 4;
  joint.offsetTrack = {{1, 2, 3}};
  joint.zoomTrack = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
  joint.physicsBlendTrack = {0.5f, 1.0f};
  pose.AddAnimationEntry(L"hip", joint);
  pose.AddAnimationEntry(L"arm", S3DModelPose::AnimationEntry{});
  S3DModelPose::MorphingEntry smile, blink;
  smile.target.AssignWide(L"face");
  smile.targetMeshes = {SSystem::SString(L"face"), SSystem::SString(L"teeth")};
  smile.weights = {0, 0.5f, 1, 0.25f};
  blink.disabled = true;
  blink.target.AssignWide(L"eyes");
  blink.targetMeshes = {SSystem::SString(L"teeth")};
  blink.weights = {0.75f};
  pose.AddMorphingEntry(L"smile", smile);
  pose.AddMorphingEntry(L"blink", blink);
  S3DModelPose::MeshSelectorEntry hat;
  hat.visible = false;
  hat.disabled = true;
  hat.sequence = {0, 1, 1};
  pose.AddMeshSelectorEntry(L"hat", hat);
  S3DModelPose::MaterialSelectorEntry body;
  // The last material id equals the entry's own name, so that the string table has a text to share
  // between the two.
  body.materialIds = {SSystem::SString(L"red"), SSystem::SString(L"blue"), SSystem::SString(L"body")};
  body.sequence = {2, 0, 1};
  body.disabled = true;
  pose.AddMaterialSelectorEntry(L"body", body);

  const Bytes bytes = Write(pose);
  S3DModelPose read;
  ASSERT_EQ(Read(read, bytes), 0);
  EXPECT_EQ(read.metaInfo.reserved, 9u);
  EXPECT_EQ(read.metaInfo.duration, 2500u);
  EXPECT_EQ(read.metaInfo.frameRate, 30u << 16);
  ASSERT_EQ(read.animationTable.GetCount(), 2u);
  // "arm" was added after "hip" but comes first, since the table is kept sorted by name.
  EXPECT_EQ(read.animationTable.GetAt(0)->name.Compare(L"arm"), 0);
  const S3DModelPose::AnimationEntry *hip = read.FindAnimationEntry(L"hip");
  ASSERT_NE(hip, nullptr);
  EXPECT_EQ(hip->zoom[1], 2.0);
  EXPECT_EQ(hip->boneHandle[2], 3.0);
  EXPECT_EQ(hip->zRotationAngle, 45.0);
  EXPECT_EQ(hip->physicsBlendWeight, 0.25);
  EXPECT_EQ(hip->flags, 1u);
  EXPECT_EQ(hip->originalMatrix[3], 5.0f);
  // The joint has flags = 1 and is not disabled: the two values must survive independently of each
  // other.
  EXPECT_FALSE(hip->disabled);
  EXPECT_EQ(hip->matrixTrack, joint.matrixTrack);
  EXPECT_TRUE(hip->rotationTrack.empty());
  EXPECT_EQ(hip->offsetTrack, joint.offsetTrack);
  EXPECT_EQ(hip->zoomTrack, joint.zoomTrack);
  EXPECT_EQ(hip->physicsBlendTrack, joint.physicsBlendTrack);
  const S3DModelPose::MorphingEntry *readSmile = read.FindMorphingEntry(L"smile");
  ASSERT_NE(readSmile, nullptr);
  EXPECT_EQ(readSmile->target.Compare(L"face"), 0);
  ASSERT_EQ(readSmile->targetMeshes.size(), 2u);
  EXPECT_EQ(readSmile->targetMeshes[1].Compare(L"teeth"), 0);
  EXPECT_EQ(readSmile->weights, smile.weights);
  EXPECT_TRUE(read.FindMorphingEntry(L"blink")->disabled);
  EXPECT_EQ(read.FindMorphingEntry(L"blink")->weights, blink.weights);
  const S3DModelPose::MeshSelectorEntry *readHat = read.FindMeshSelectorEntry(L"hat");
  ASSERT_NE(readHat, nullptr);
  EXPECT_FALSE(readHat->visible);
  EXPECT_TRUE(readHat->disabled);
  EXPECT_EQ(readHat->sequence, hat.sequence);
  ASSERT_EQ(read.materialSelectorTable.GetCount(), 1u);
  const S3DModelPose::MaterialSelectorEntry &readBody = read.materialSelectorTable.GetAt(0)->value;
  EXPECT_EQ(read.materialSelectorTable.GetAt(0)->name.Compare(L"body"), 0);
  ASSERT_EQ(readBody.materialIds.size(), 3u);
  EXPECT_EQ(readBody.materialIds[2].Compare(L"body"), 0);
  EXPECT_EQ(readBody.sequence, body.sequence);
  EXPECT_TRUE(readBody.disabled);
  // Written again, the same bytes.
  EXPECT_EQ(Write(read), bytes);

  // Shared texts are stored once: "blink", "eyes", "teeth", "smile", "face".
  const Bytes morphStrings = Strings({u"blink", u"eyes", u"teeth", u"smile", u"face"});
  // The search covers the whole record with its length, so a text stored twice would not match.
  // "blink" sorts before "smile" and brings "eyes" and "teeth" with it; "smile" then adds itself
  // and "face", while its mesh names are already there.
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), morphStrings.begin(), morphStrings.end()), bytes.end());
  // The material record: "body" once, flags before the name index.
  const Bytes materialStrings = Strings({u"body", u"red", u"blue"});
  const auto at = std::search(bytes.begin(), bytes.end(), materialStrings.begin(), materialStrings.end());
  ASSERT_NE(at, bytes.end());
  Bytes header;
  // The first word holds the flags, 0x80 for this disabled entry.
  Put32(header, 0x80);
  Put32(header, 0);
  Put32(header, 3);
  Put32(header, 3);
  Put32(header, 0);
  // Materials are stored as positions in the string table: red is 1, blue is 2, and body is 0, the
  // same text as the entry's name. The sequence that follows, {2, 0, 1}, counts within this list
  // and not within the table.
  for (uint32_t index : {1u, 2u, 0u}) Put32(header, index);
  const Bytes expected = Chunk("mtrl_swt", Cat({header, Bytes{2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}}));
  EXPECT_EQ(Bytes(at + materialStrings.size(), at + materialStrings.size() + expected.size()), expected);
}

TEST_F(PoseFileTest, DamagedAndOlderFilesReadWhatTheyHold) {
  const Bytes strings = Strings({u"a", u"b", u"c"});
  Bytes hugeTrack;
  Put32(hugeTrack, 0);
  // The payload is 48 bytes: 8 for the two leading words, 32 for one whole key and 8 left over.
  // Whatever the count claims, (48 - 8) / 32 gives one key.
  Put32(hugeTrack, 0xFFFFFFFFu);
  hugeTrack.resize(40, 0);  // room for one key
  PutF64(hugeTrack, 0);      // and a part of another
  Bytes length200;
  Put32(length200, 200);
  Bytes block200 = JointBlock(200, 3);
  // The reader must still step over all 200 bytes, or it would look for the next track 8 bytes too
  // early.
  block200[192] = 0xEE;  // past what the reader takes
  // A block cut inside the bone handle: the handle's x and y arrive, its z keeps the default.
  Bytes length100;
  Put32(length100, 100);
  Bytes block100 = JointBlock(80, 2);
  PutF64(block100, 7);
  PutF64(block100, 8);
  // The two handle values end at byte 96, so a length of 100 cuts four bytes into the third one.
  block100.resize(100, 0);
  Bytes rotation;
  Put32(rotation, 0);
  Put32(rotation, 1);
  for (double v : {0.0, 1.0, 0.0, 0.0}) PutF64(rotation, v);

  // One damaged or unusual file: the records behind the file header, the result expected from
  // ReadFile, and the joint names the pose must hold afterwards, in table order.
  struct Row {
    const char *name;
    Bytes body;
    int32_t result;
    std::vector<const wchar_t *> joints;
  };
  // Header flags of 0 mean a block of 112 bytes with no length word; 0x8000 means that the length
  // stands in front. Rows 0, 1, 2 and 4 are read again by index further down, so new rows belong
  // at the end.
  const std::vector<Row> rows = {
      {"a short block keeps the later defaults",
       Chunk("pose    ", Cat({strings, Chunk("joint   ", Cat({JointHeader(0, 0), JointBlock(112, 5)}))})), 0, {L"a"}},
      {"a long block is read up to 192 bytes",
       Chunk("pose    ", Cat({strings, Chunk("joint   ", Cat({JointHeader(1, 0x8000), length200, block200,
                                                              Chunk("anirotqt", rotation)}))})),
       0,
       {L"b"}},
      {"a block cut inside a field keeps the bytes that arrived",
       Chunk("pose    ", Cat({strings, Chunk("joint   ", Cat({JointHeader(0, 0x8000), length100, block100}))})),
       0,
       {L"a"}},
      {"a name index past the table adds nothing",
       Chunk("pose    ", Cat({strings, Chunk("joint   ", Cat({JointHeader(7, 0), JointBlock(112, 1)}))})), 0, {}},
      {"a key count past the chunk is cut to the keys present",
       Chunk("pose    ", Cat({strings, Chunk("joint   ", Cat({JointHeader(2, 0), JointBlock(112, 1),
                                                              Chunk("anirotqt", hugeTrack)}))})),
       0,
       {L"c"}},
      {"a table without strings stops the reading",
       Cat({Chunk("pose    ", Chunk("joint   ", JointHeader(0, 0))), Chunk("metainfo", Bytes(12, 1))}), 1, {}},
      {"a short meta record stops the reading", Chunk("metainfo", Bytes(11, 1)), 1, {}},
      {"unknown records are skipped",
       Cat({Chunk("extra   ", Bytes(5, 9)), Chunk("pose    ", Cat({Chunk("junk    ", {}), strings}))}), 0, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    S3DModelPose pose;
    ASSERT_EQ(Read(pose, Cat({FileHeader(0x03001300), row.body})), row.result);
    // The count is asserted first, which keeps the GetAt calls below within the table.
    ASSERT_EQ(pose.animationTable.GetCount(), row.joints.size());
    for (size_t i = 0; i < row.joints.size(); ++i) {
      EXPECT_EQ(pose.animationTable.GetAt(static_cast<uint32_t>(i))->name.Compare(row.joints[i]), 0);
    }
  }

  // One pose takes several files in turn. Each Read replaces the entries, so a pointer found after
  // one Read is used only until the next.
  S3DModelPose pose;
  ASSERT_EQ(Read(pose, Cat({FileHeader(0x03001300), rows[0].body})), 0);
  const S3DModelPose::AnimationEntry *a = pose.FindAnimationEntry(L"a");
  EXPECT_EQ(a->offset[0], 5.0);
  // The weight and the original matrix lie behind the 112 bytes of this block, so they show the
  // defaults of a new entry, 1 and the identity diagonal, and not zeros.
  EXPECT_EQ(a->physicsBlendWeight, 1.0);
  EXPECT_EQ(a->flags, 0u);
  EXPECT_EQ(a->originalMatrix[0], 1.0f);
  EXPECT_EQ(a->originalMatrix[15], 1.0f);
  ASSERT_EQ(Read(pose, Cat({FileHeader(0x03001300), rows[1].body})), 0);
  const S3DModelPose::AnimationEntry *b = pose.FindAnimationEntry(L"b");
  EXPECT_EQ(b->offset[0], 3.0);
  ASSERT_EQ(b->rotationTrack.size(), 1u);  // the track behind the skipped 8 bytes
  EXPECT_EQ(b->rotationTrack[0][1], 1.0);
  ASSERT_EQ(Read(pose, Cat({FileHeader(0x03001300), rows[2].body})), 0);
  const S3DModelPose::AnimationEntry *cut = pose.FindAnimationEntry(L"a");
  EXPECT_EQ(cut->boneHandle[0], 7.0);
  EXPECT_EQ(cut->boneHandle[1], 8.0);
  EXPECT_EQ(cut->physicsBlendWeight, 1.0);
  ASSERT_EQ(Read(pose, Cat({FileHeader(0x03001300), rows[4].body})), 0);
  EXPECT_EQ(pose.FindAnimationEntry(L"c")->rotationTrack.size(), 1u);

  // Another file id, or no chunk file at all: refused, the pose untouched.
  for (const Bytes &bytes : {Cat({FileHeader(0x03001400), rows[0].body}), Bytes{'x', 'y'}}) {
    // The id 0x03001400 belongs to pose library files. The refusal has to come before the pose is
    // emptied, or the entry added here would be lost.
    S3DModelPose kept;
    kept.AddAnimationEntry(L"kept", {});
    EXPECT_EQ(Read(kept, bytes), 1);
    EXPECT_EQ(kept.animationTable.GetCount(), 1u);
  }
}

// A file that cannot be opened gives an empty result and no error, which is why the test asserts
// that the bytes are not empty before it reads them.
Bytes Seed(const char *name) {
  std::ifstream in(std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/pose_file/gen_" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The seeds come from a separate writer (tools/make_pose_fuzz_seeds.py): ours must read them and,
// where they hold nothing the format leaves open, write the same bytes.
TEST_F(PoseFileTest, FilesOfTheSeedWriterReadAndWriteBackTheSame) {
  for (const char *name : {"empty", "joints", "morphings", "selectors"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = Seed(name);
    ASSERT_FALSE(bytes.empty());
    S3DModelPose pose;
    ASSERT_EQ(Read(pose, bytes), 0);
    EXPECT_EQ(Write(pose), bytes);
  }
  S3DModelPose pose;
  // Equal bytes alone would not reveal a reader and a writer that mix up the same two fields, so a
  // few values are also compared with what the seeds are known to hold.
  ASSERT_EQ(Read(pose, Seed("joints")), 0);
  const S3DModelPose::AnimationEntry *arm = pose.FindAnimationEntry(L"arm");
  ASSERT_NE(arm, nullptr);
  EXPECT_EQ(arm->offset[2], 3.0);
  EXPECT_EQ(arm->rotationTrack.size(), 3u);
  EXPECT_TRUE(pose.FindAnimationEntry(L"hip")->disabled);
  ASSERT_EQ(Read(pose, Seed("morphings")), 0);
  EXPECT_EQ(pose.FindMorphingEntry(L"smile")->weights, (std::vector<float>{0, 0.5f, 1, 0.25f}));
  ASSERT_EQ(Read(pose, Seed("selectors")), 0);
  EXPECT_EQ(pose.materialSelectorTable.GetAt(0)->value.sequence, (std::vector<uint32_t>{2, 0, 1}));
  EXPECT_FALSE(pose.FindMeshSelectorEntry(L"coat")->disabled);
}

}  // namespace
