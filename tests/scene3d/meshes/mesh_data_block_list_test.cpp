/*
 * Builds small block lists, writes them in their binary or Base64 form and checks the bytes, the
 * blocks read back and the vertex buffer filled from them. Sizes and offsets are compared with
 * hand-computed numbers, since the form is little-endian with offsets counted from the start of
 * the payload or of the block. Forms with a single field damaged are derived from one good form,
 * and each must fail to read while its original content is still written back. The helpers share
 * no state; each test makes its own lists.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "scene3d/items/meshes/data/s3d_mesh_data_block_list.h"
#include "system/string/base64.h"

namespace {

using MovenaGL::S3DMeshDataBlockList;
using Block = MovenaGL::S3DMeshDataBlockList::Block;
using Bytes = std::vector<uint8_t>;

// Reads a little-endian word. The top byte is cast before its shift because a byte of 0x80 or
// more, promoted to int, would be shifted into the sign bit.
uint32_t U32(const Bytes &b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
// The inverse of U32: writes v low byte first over four existing bytes. The vector is not grown,
// so at + 4 must lie within it.
void Put(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The record has exactly the string's bytes, without a terminator, so its count equals the text
// length the tests compare.
std::unique_ptr<SSystem::SByteArray> Record(const std::string &bytes) {
  auto r = std::make_unique<SSystem::SByteArray>();
  r->SetLength(static_cast<uint32_t>(bytes.size()));
  std::memcpy(r->items, bytes.data(), bytes.size());
  return r;
}

// A triangle: positions (i, 2i, 3i, 1), indices 0 1 2, one-character name.
std::unique_ptr<Block> Triangle(const wchar_t *name = L"a") {
  // The counts are set by hand beside the arrays and must agree with them; tests that want an
  // incomplete block resize an array afterwards and leave the counts alone.
  auto b = std::make_unique<Block>();
  b->name.AssignWide(name);
  b->typePrimitive = 4;
  b->countPrimitive = 1;
  b->countVertex = 3;
  b->countIndex = 3;
  b->positions.Resize(3);
  b->indices.Resize(3);
  for (uint32_t i = 0; i < 3; ++i) {
    b->positions[i] = {{float(i), float(2 * i), float(3 * i), 1}};
    b->indices[i] = i;
  }
  return b;
}

// Measuring comes first: it gives both the buffer's size and the value d, which WriteBinary takes
// back.
Bytes Write(S3DMeshDataBlockList &list) {
  uint32_t d = 0;
  Bytes out(list.MeasureBinary(&d));
  EXPECT_TRUE(list.WriteBinary(out.data(), out.size(), d));
  return out;
}

// A null string becomes an empty one, so a list without text can be compared like any other.
std::u16string TextOf(const S3DMeshDataBlockList &list) {
  const SSystem::SString &t = list.GetText();
  return t.IsNull() ? std::u16string() : std::u16string(t.GetText(), t.GetLength());
}

std::wstring Base64(const Bytes &b) {
  SSystem::SString s;
  s.EncodeBase64(b.data(), static_cast<uint32_t>(b.size()));
  return s.GetWideCharArray();
}

// Base64 text is plain ASCII, so widening each UTF-16 unit loses nothing. The length of -1 goes
// with a terminated string.
Bytes Decode(const std::u16string &text) {
  std::wstring wide(text.begin(), text.end());
  SSystem::SByteArray out;
  EXPECT_EQ(SSystem::DecodeBase64(out, wide.c_str(), -1), 0);
  return Bytes(out.items, out.items + out.count);
}

// 32 bytes make 11 Base64 groups of up to three bytes, hence 44 characters. The word at 8 is the
// payload size, which leaves out the 16-byte header: 32 - 16 = 16.
TEST(MeshDataBlockList, AnEmptyListSerialisesToItsThirtyTwoByteForm) {
  S3DMeshDataBlockList list;
  const std::u16string text = TextOf(list.Serialize());
  EXPECT_EQ(text.size(), 44u);
  Bytes expected(32, 0);
  Put(expected, 0, 0x200);
  Put(expected, 8, 16);
  EXPECT_EQ(Decode(text), expected);
}

// The block's 112 bytes add up as 28 of fixed fields, 16 for one array entry, 4 for the name "a"
// with its two-byte terminator, 48 for three positions and 12 for three indices, which makes 108,
// then 4 of padding.
TEST(MeshDataBlockList, ABlockIsLaidOutWithItsNameArraysAndIndicesWhereTheFormPutsThem) {
  S3DMeshDataBlockList list;
  list.AppendBlock(Triangle());
  const Bytes form = Write(list);
  ASSERT_EQ(form.size(), 16u + 16 + 112);
  EXPECT_EQ(U32(form, 8), form.size() - 16);
  EXPECT_EQ(U32(form, 16), 1u);   // N
  EXPECT_EQ(U32(form, 20), 16u);  // block 0 at D
  EXPECT_EQ(U32(form, 24), 112u);
  // Block offsets count from the payload, which starts at 16, so offset 16 puts the block at byte
  // 32 of the form.
  const size_t e = 32;
  EXPECT_EQ(U32(form, e + 4), 44u);  // name
  EXPECT_EQ(U32(form, e + 20), 96u);  // index list
  EXPECT_EQ(U32(form, e + 24), 1u);   // S
  EXPECT_EQ(U32(form, e + 28), 0u);   // kind 0 ...
  EXPECT_EQ(U32(form, e + 36), 48u);  // ... its data at C
  EXPECT_EQ(U32(form, e + 40), 48u);
  EXPECT_EQ(form[e + 44], 'a');
  // Vertex 1 is (1, 2, 3, 1); 0x40000000 is the bit pattern of 2.0f.
  EXPECT_EQ(U32(form, e + 48 + 16 + 4), 2.0f == 2.0f ? 0x40000000u : 0u);  // vertex 1, y
  EXPECT_EQ(U32(form, e + 96 + 8), 2u);

  // Arrays of another count than the vertices' are not part of the form.
  list.GetBlock(0)->normals.Resize(2);
  // The block was edited in place through GetBlock, so it is marked dirty before the list is
  // written again.
  list.GetBlock(0)->dirty = true;
  EXPECT_EQ(Write(list).size(), form.size());
  list.GetBlock(0)->normals.Resize(3);
  list.GetBlock(0)->texCoords.Resize(3);
  list.GetBlock(0)->dirty = true;
  const Bytes wider = Write(list);
  EXPECT_EQ(U32(wider, e + 24), 3u);
  // Three entries end at 28 + 48 = 76 and the name at 80. Positions and normals take 48 bytes each
  // and texture coordinates 24, so the indices start at 200.
  EXPECT_EQ(U32(wider, e + 20), 80u + 48 + 48 + 24);
}

TEST(MeshDataBlockList, AFormReadsBackToTheSameBlocksAndTheSameBytes) {
  S3DMeshDataBlockList list;
  list.AppendBlock(Triangle(L"first"));
  // The first character lies outside the 16-bit range, so the name must survive as a surrogate
  // pair plus 'x', three UTF-16 units.
  auto second = Triangle(L"\U0001F600x");
  second->colours.Resize(3);
  second->colours[2] = {{0xFF102030, 0x00010203}};
  second->namedData.Set(L"weight_maps", Record("wxyz1"));
  second->namedData.Set(L"face_maps", Record("f"));
  list.AppendBlock(std::move(second));
  list.headerTag = 0x210;
  list.headerWord = 77;
  const std::u16string text = TextOf(list.Serialize());

  S3DMeshDataBlockList back;
  ASSERT_TRUE(back.ReadBase64Text(std::wstring(text.begin(), text.end()).c_str()));
  ASSERT_EQ(back.GetBlockCount(), 2u);
  const Block &b = *back.GetBlock(1);
  EXPECT_EQ(std::u16string(b.name.GetText(), b.name.GetLength()), u"\U0001F600x");
  EXPECT_EQ(b.colours.GetCount(), 3u);
  EXPECT_EQ(b.colours[2].v[0], 0xFF102030u);
  EXPECT_EQ(b.normals.GetCount(), 0u);
  EXPECT_EQ(b.positions[2].v[2], 6.0f);
  ASSERT_EQ(b.namedData.GetCount(), 2u);
  // Its single byte is the "f" of face_maps, although weight_maps was set first.
  EXPECT_EQ(b.namedData.GetEntry(0).record->count, 1u);  // "face_maps" sorts first
  EXPECT_EQ(back.headerTag, 0x210u) << "a mesh-editor form stays one";
  EXPECT_EQ(back.headerWord, 77u);
  EXPECT_EQ(TextOf(back.Serialize()), text);
}

// A block with three named records written by hand: "b", "a", then "b" again.
Bytes NamedRecordsForm(uint32_t extraKind) {
  // The 160 bytes hold 28 of fixed fields, four 16-byte entries up to 92, the names, then record
  // contents from 112 in steps of 8. The vertex and index counts stay zero.
  Bytes block(160, 0);
  Put(block, 0, 4);
  Put(block, 4, 28 + 16 * 4);  // block name: empty, at the end of the entries
  Put(block, 24, 4);
  // The extra 2 steps over the terminator of the empty block name at 92, so "b" is at 94 and "a"
  // at 98.
  const uint32_t names = 28 + 16 * 4 + 2;  // "b\0" then "a\0"
  block[names] = 'b';
  block[names + 4] = 'a';
  const uint32_t data = 112;
  const char *contents[] = {"old", "aa", "new!"};
  const uint32_t nameAt[] = {names, names + 4, names};
  for (uint32_t j = 0; j < 3; ++j) {
    // An entry is four words: kind, name offset, data offset and byte length, both offsets counted
    // from the block's start.
    const size_t at = 28 + 16 * j;
    Put(block, at, 4);
    Put(block, at + 4, nameAt[j]);
    Put(block, at + 8, data + 8 * j);
    Put(block, at + 12, static_cast<uint32_t>(std::strlen(contents[j])));
    std::memcpy(&block[data + 8 * j], contents[j], std::strlen(contents[j]));
  }
  Put(block, 28 + 48, extraKind);  // a fourth entry of a later kind
  Put(block, 28 + 48 + 8, data);
  Put(block, 28 + 48 + 12, 4);
  Put(block, 20, 150);  // no indices
  Bytes form(16 + 16, 0);
  Put(form, 0, 0x200);
  Put(form, 8, static_cast<uint32_t>(16 + block.size()));
  Put(form, 16, 1);
  Put(form, 20, 16);
  Put(form, 24, static_cast<uint32_t>(block.size()));
  form.insert(form.end(), block.begin(), block.end());
  return form;
}

TEST(MeshDataBlockList, NamedRecordsKeepTheLaterOfOneNameAndAreWrittenInNameOrder) {
  const Bytes form = NamedRecordsForm(5);
  S3DMeshDataBlockList list;
  ASSERT_TRUE(list.ReadBinary(form.data(), form.size()));
  ASSERT_EQ(list.GetBlockCount(), 1u);
  const auto &table = list.GetBlock(0)->namedData;
  ASSERT_EQ(table.GetCount(), 2u);
  EXPECT_EQ(std::u16string(table.GetEntry(0).name.GetText(), 1), u"a");
  const auto *b = table.GetEntry(1).record.get();
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(b->items), b->count), "new!");

  const Bytes written = Write(list);
  const size_t e = 32;
  // No vertices: the four arrays of zero elements, then a and b; the unknown kind is not kept.
  ASSERT_EQ(U32(written, e + 24), 6u);
  // The four array entries come before the named ones, so the first record's entry is the fifth.
  const size_t a = e + 28 + 16 * 4, bEntry = a + 16;
  EXPECT_EQ(U32(written, a), 4u);
  EXPECT_EQ(written[e + U32(written, a + 4)], 'a');
  EXPECT_EQ(written[e + U32(written, bEntry + 4)], 'b');
  const uint32_t newAt = U32(written, bEntry + 8);
  EXPECT_EQ(newAt % 4, 0u);
  EXPECT_EQ(newAt, U32(written, a + 8) + 4) << "\"aa\" padded to four";
  EXPECT_EQ(std::memcmp(&written[e + newAt], "new!", 4), 0);

  // Records that overlap copy more than the block holds: the block is refused.
  Bytes overlapping = form;
  // Each record now claims bytes 16 to 160 of the 160-byte block. Each fits alone, but the three
  // together would copy 432 bytes.
  for (uint32_t j = 0; j < 3; ++j) {
    Put(overlapping, 32 + 28 + 16 * j + 8, 16);
    Put(overlapping, 32 + 28 + 16 * j + 12, 144);
  }
  S3DMeshDataBlockList refused;
  EXPECT_FALSE(refused.ReadBinary(overlapping.data(), overlapping.size()));
  EXPECT_EQ(refused.GetBlockCount(), 0u);
}

TEST(MeshDataBlockList, AFormThatDoesNotReadKeepsItsTextAndOnlyTheBlocksThatRead) {
  S3DMeshDataBlockList source;
  source.AppendBlock(Triangle());
  auto withNormals = Triangle(L"b");
  withNormals->normals.Resize(3);
  source.AppendBlock(std::move(withNormals));
  const Bytes good = Write(source);
  // Directory entries are pairs of offset and size, so block 1's offset is at 28 and its size at
  // 32.
  const size_t b0 = 16 + U32(good, 20), b1 = 16 + U32(good, 28);
  ASSERT_EQ(U32(good, b1 + 24), 2u);

  struct Case {
    const char *name;
    Bytes bytes;
    uint32_t blocksKept;
  };
  std::vector<Case> cases;
  // Each case changes its own copy of the good form; kept is the number of blocks that must still
  // be readable. A bad header or directory keeps none, a bad block costs only itself.
  auto patched = [&](const char *name, uint32_t kept, auto change) {
    Bytes b = good;
    change(b);
    cases.push_back({name, b, kept});
  };
  patched("27 bytes", 0, [](Bytes &b) { b.resize(27); });
  patched("20 bytes of no blocks, their sizes right", 0, [](Bytes &b) {
    b.resize(20);
    Put(b, 8, 4);
    Put(b, 16, 0);
  });
  patched("tag 0x300", 0, [](Bytes &b) { Put(b, 0, 0x300); });
  // One byte more than the size - 16 bytes that follow the header.
  patched("payload beyond the buffer", 0, [](Bytes &b) { Put(b, 8, static_cast<uint32_t>(b.size() - 15)); });
  patched("directory beyond the payload", 0, [](Bytes &b) { Put(b, 16, 0x10000000); });
  patched("block beyond the payload", 1, [](Bytes &b) { Put(b, 32, 0xFFFFFFF0); });
  // Block 1's entry now starts at block 0 and runs to the payload's end. It stays inside the
  // payload, but the two sizes together exceed it.
  patched("a block repeated past the payload's size", 1, [&](Bytes &b) {
    Put(b, 28, U32(b, 20));
    Put(b, 32, U32(b, 8) - U32(b, 20));
  });
  patched("two kind-0 entries", 1, [&](Bytes &b) { Put(b, b1 + 28 + 16, 0); });
  // Bytes 108 to 111 are the last of block 0, so a name starting there meets the block's end
  // before any terminator.
  patched("a name without terminator", 1, [&](Bytes &b) {
    for (size_t i = b0 + 108; i < b0 + 112; ++i) b[i] = 'A';
    Put(b, b0 + 4, 108);
  });
  patched("a name offset past the block", 1, [&](Bytes &b) { Put(b, b0 + 4, 0xFFFFFFFF); });
  patched("0xFFFFFFFF vertices", 1, [&](Bytes &b) { Put(b, b0 + 12, 0xFFFFFFFF); });
  // The list needs 12 bytes, and 0xFFFFFFFE + 12 wraps to 10 in 32 bits, so a narrow sum would
  // seem to fit.
  patched("an index list past the block", 1, [&](Bytes &b) { Put(b, b0 + 20, 0xFFFFFFFE); });
  // At 16 bytes an entry, 0x40000000 entries wrap to a size of 0 in 32 bits.
  patched("entries past the block", 1, [&](Bytes &b) { Put(b, b1 + 24, 0x40000000); });
  patched("no positions", 1, [&](Bytes &b) { Put(b, b1 + 28, 7); });

  // Both ways in are checked: text must come back character for character, and raw bytes must come
  // back as Base64 that decodes to the same bytes.
  for (const Case &c : cases) {
    const std::wstring given = Base64(c.bytes);
    S3DMeshDataBlockList list;
    EXPECT_FALSE(list.ReadBase64Text(given.c_str())) << c.name;
    EXPECT_EQ(list.GetBlockCount(), c.blocksKept) << c.name;
    const std::u16string kept = TextOf(list.Serialize());
    EXPECT_EQ(std::wstring(kept.begin(), kept.end()), given) << c.name << ": written back unchanged";

    S3DMeshDataBlockList bytes;
    EXPECT_FALSE(bytes.ReadBinary(c.bytes.data(), c.bytes.size())) << c.name;
    EXPECT_EQ(Decode(TextOf(bytes.Serialize())), c.bytes) << c.name;
  }
  S3DMeshDataBlockList list;
  EXPECT_FALSE(list.ReadBase64Text(L"AAAA*"));
  EXPECT_EQ(TextOf(list.Serialize()), u"AAAA*");
}

TEST(MeshDataBlockList, CompleteBlocksGoToTheVertexBufferAsPrimitiveLists) {
  S3DMeshDataBlockList list;
  auto lit = Triangle();
  lit->normals.Resize(3);
  lit->normals[1] = {{0, -1, 0, 0}};
  list.AppendBlock(std::move(lit));
  auto partial = Triangle();
  partial->positions.Resize(2);  // incomplete: skipped
  list.AppendBlock(std::move(partial));
  auto strange = Triangle();
  strange->typePrimitive = 99;  // the vertex buffer refuses it
  list.AppendBlock(std::move(strange));
  auto second = Triangle();
  second->positions[0] = {{9, 8, 7, 1}};
  list.AppendBlock(std::move(second));

  MovenaGL::S3DVertexBuffer buffer;
  // Of four blocks only the first and last are taken, and they become meshes 0 and 1 with no gap
  // for those left out.
  EXPECT_EQ(list.AddToVertexBuffer(&buffer), 2u);
  ASSERT_EQ(buffer.GetMeshCount(), 2u);
  MovenaGL::MeshInfo info{};
  float positions[12] = {}, normals[12] = {};
  info.pvVertex = positions;
  info.pvNormal = normals;
  ASSERT_EQ(buffer.GetMeshInfoAt(&info, 0, 3, 0, 0), 0);
  EXPECT_EQ(info.countVertex, 3u);
  EXPECT_EQ(positions[8], 2.0f);
  EXPECT_EQ(normals[5], -1.0f);
  // Room for one vertex is enough here: only the first position tells the last block from the
  // others.
  ASSERT_EQ(buffer.GetMeshInfoAt(&info, 1, 1, 0, 0), 0);
  EXPECT_EQ(positions[0], 9.0f);
}

}  // namespace
