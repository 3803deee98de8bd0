// Where runtime objects live: blocks the thread let go of, kept by size class, else the heap;
// under the address checker each object its own heap block.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/object.h"
#include "sorvath/vm/l_array_buf_storage.h"

#if defined(__SANITIZE_ADDRESS__)
#define OBJECT_BLOCKS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OBJECT_BLOCKS_FROM_HEAP 1
#endif
#endif

// The thread checker brings an allocator of its own, whose chunks are not glibc's.
#if defined(__SANITIZE_THREAD__)
#define OBJECT_BLOCKS_OTHER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OBJECT_BLOCKS_OTHER_HEAP 1
#endif
#endif

namespace Sorvath {
namespace {

#if defined(OBJECT_BLOCKS_FROM_HEAP)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

// An object whose whole body is written, so that a block too small for it shows.
template <size_t kBytes>
struct Sized : Object {
  unsigned char body[kBytes];
  explicit Sized(unsigned char fill) { std::memset(body, fill, kBytes); }
  bool Intact(unsigned char fill) const {
    for (unsigned char b : body) {
      if (b != fill) return false;
    }
    return true;
  }
};

// Each size made, filled and let go through the root (the virtual destructor passes the
// object's own size): every block holds its object, a block let go of serves the next object
// of its size, and objects alive together never share one.
template <size_t kBytes>
void CheckSize() {
  SCOPED_TRACE(kBytes);
  std::vector<Object *> live;
  for (int i = 0; i < 64; ++i) {
    auto *made = new Sized<kBytes>(static_cast<unsigned char>(i));
    ASSERT_GE(malloc_usable_size(made), sizeof(Sized<kBytes>));
    live.push_back(made);
  }
  for (int i = 0; i < 64; ++i) {
    EXPECT_TRUE(static_cast<Sized<kBytes> *>(live[static_cast<size_t>(i)])->Intact(static_cast<unsigned char>(i)));
  }
  Object *last = live.back();
  for (Object *object : live) delete object;
  auto *again = new Sized<kBytes>(0x5A);
  ASSERT_GE(malloc_usable_size(again), sizeof(Sized<kBytes>));
  // The pool hands back the block let go of last; the heap gives no such promise.
  if (kPooled && sizeof(Sized<kBytes>) <= 512) {
    EXPECT_EQ(static_cast<Object *>(again), last);
  }
  EXPECT_TRUE(again->Intact(0x5A));
  delete static_cast<Object *>(again);
}

TEST(ObjectBlocks, EachSizeGetsABlockThatHoldsItAndReusesItsOwnClassOnly) {
  CheckSize<1>();
  CheckSize<8>();
  CheckSize<9>();
  CheckSize<40>();
  CheckSize<56>();
  CheckSize<120>();
  CheckSize<300>();
  CheckSize<496>();
  CheckSize<504>();
  CheckSize<600>();
  CheckSize<5000>();
}

// A block made for an object takes the chunk the heap gives the object's own size, no larger
// (blocks rounded past it moved where objects made in bulk land), but for the 33-40-byte band,
// which takes the chunk of a 48-byte request. What earlier code left behind must not decide it:
// a block the thread kept may be one the heap once gave a larger chunk (a best fit it could not
// split), and so may any single request. So the thread's blocks of the size are taken first
// (held, more than it keeps of one size), and the heap's own chunk for the request is the least
// of several held together; let go of, they are what the heap hands the next such request.
template <size_t kBytes>
void CheckChunk(size_t request = sizeof(Sized<kBytes>)) {
  SCOPED_TRACE(kBytes);
  std::vector<std::unique_ptr<Sized<kBytes>>> kept;
  for (int i = 0; i < 100; ++i) kept.push_back(std::make_unique<Sized<kBytes>>(1));
  std::vector<void *> plain;
  size_t expected = SIZE_MAX;
  for (int i = 0; i < 16; ++i) {
    plain.push_back(std::malloc(request));
    ASSERT_NE(plain.back(), nullptr);
    expected = std::min(expected, malloc_usable_size(plain.back()));
  }
  for (void *p : plain) std::free(p);
  auto *made = new Sized<kBytes>(1);
  EXPECT_EQ(malloc_usable_size(made), expected);
  delete made;
}

TEST(ObjectBlocks, ABlockTakesTheChunkItsObjectsOwnSizeWould) {
#if defined(OBJECT_BLOCKS_OTHER_HEAP)
  GTEST_SKIP() << "the thread checker's heap has chunk sizes of its own";
#endif
  // Sizes on either side of the heap's 16-byte steps (its chunks hold 8 bytes less than their
  // size), the smallest, and the largest kept.
  CheckChunk<1>();
  CheckChunk<16>();
  CheckChunk<17>();
  CheckChunk<24>();
  CheckChunk<32>(kPooled ? 48 : sizeof(Sized<32>));
  CheckChunk<33>();
  CheckChunk<40>();
  CheckChunk<128>();
  CheckChunk<496>();
  CheckChunk<512>();
}

TEST(ObjectBlocks, ABigObjectLetGoOfThroughTheRootDoesNotServeASmallerOrLargerClass) {
  // A release that filed the block by the root's size instead of the object's would hand a
  // small block to the next large object.
  auto *large = new Sized<200>(1);
  Object *root = large;
  delete root;
  auto *small = new Sized<8>(2);
  auto *next = new Sized<200>(3);
  EXPECT_NE(static_cast<Object *>(small), root);
  if (kPooled) {
    EXPECT_EQ(static_cast<Object *>(next), root);
  }
  EXPECT_GE(malloc_usable_size(next), sizeof(Sized<200>));
  EXPECT_TRUE(next->Intact(3));
  delete small;
  delete next;
}

TEST(ObjectBlocks, ObjectsMadeOnOneThreadAreLetGoOfOnAnotherAndItsBlocksServeIt) {
  std::vector<Object *> made;
  std::thread maker([&] {
    for (int i = 0; i < 3000; ++i) made.push_back(new Sized<48>(static_cast<unsigned char>(i)));
  });
  maker.join();
  std::thread other([&] {
    for (size_t i = 0; i < made.size(); ++i) {
      EXPECT_TRUE(static_cast<Sized<48> *>(made[i])->Intact(static_cast<unsigned char>(i)));
    }
    for (Object *object : made) delete object;
    // The releasing thread keeps the first blocks it let go of (the rest went back to the
    // heap) and makes its own objects in them, the last kept first.
    auto *mine = new Sized<48>(7);
    if (kPooled) {
      EXPECT_EQ(static_cast<Object *>(mine), made[63]);
    }
    EXPECT_TRUE(mine->Intact(7));
    delete mine;
  });
  other.join();
}

// A buffer's bytes (an instance's data members) and its record take blocks of the thread's
// lists, which objects of those sizes let go of; grown, shrunk or let go of on another thread,
// the bytes stay what was written.
TEST(ObjectBlocks, BufferBytesAndRecordsTakeTheBlocksObjectsLetGoOf) {
  Object *bytesBlock = new Sized<8>(1);  // a 16-byte request's class, as the bytes' below
  delete bytesBlock;
  const uint8_t initial[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::shared_ptr<LArrayBufStorage> copy = LArrayBufStorage::MakeCopy(initial, sizeof(initial));
  if (kPooled) {
    EXPECT_EQ(static_cast<void *>(copy->data()), static_cast<void *>(bytesBlock));
  }
  EXPECT_EQ(std::memcmp(copy->data(), initial, sizeof(initial)), 0);
  // The record with its control block: the block let go of last of its class.
  LArrayBufStorage *record = copy.get();
  copy.reset();
  std::shared_ptr<LArrayBufStorage> next = LArrayBufStorage::Make(16);
  if (kPooled) {
    EXPECT_EQ(next.get(), record);
  }
  EXPECT_EQ(std::count(next->begin(), next->end(), 0), 16);

  // Grown far past the kept sizes and back, the bytes written stay.
  for (size_t i = 0; i < next->size(); ++i) (*next)[i] = static_cast<uint8_t>(i + 1);
  ASSERT_TRUE(next->Resize(6000));
  ASSERT_TRUE(next->Resize(40));
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ((*next)[i], i + 1) << i;
  EXPECT_EQ(std::count(next->begin() + 16, next->end(), 0), 24);

  std::vector<std::shared_ptr<LArrayBufStorage>> made;
  for (int i = 0; i < 200; ++i) made.push_back(LArrayBufStorage::MakeCopy(initial, 1 + i % 16));
  std::thread other([&] {
    for (size_t i = 0; i < made.size(); ++i) {
      ASSERT_EQ(made[i]->size(), 1 + i % 16);
      EXPECT_EQ(std::memcmp(made[i]->data(), initial, made[i]->size()), 0) << i;
    }
    made.clear();
    std::shared_ptr<LArrayBufStorage> mine = LArrayBufStorage::MakeCopy(initial, 16);
    EXPECT_EQ(std::memcmp(mine->data(), initial, 16), 0);
  });
  other.join();
}

// An array's element storage takes the thread's kept blocks too; grown, copied and let go of,
// its elements stay what was stored and each is let go of once.
TEST(ObjectBlocks, ElementStorageTakesTheBlocksObjectsLetGoOf) {
  LObjPtr first = LObjPtr::Adopt(new LObject(nullptr));
  Object *slotBlock = new Sized<8>(1);  // one element's storage is of its class
  delete slotBlock;
  LArrayObj array(nullptr);
  first->AddRef();  // the array's own count
  EXPECT_EQ(array.SetElementAt(0, first.Get()), nullptr);
  if (kPooled) {
    EXPECT_EQ(static_cast<void *>(array.m_vecElements.data()), static_cast<void *>(slotBlock));
  }
  std::vector<LObjPtr> more;
  for (int i = 0; i < 100; ++i) {
    more.push_back(LObjPtr::Adopt(new LObject(nullptr)));
    more.back()->AddRef();
    EXPECT_EQ(array.SetElementAt(static_cast<uint64_t>(i + 1), more.back().Get()), nullptr);
  }
  LObjPtr copy = LObjPtr::Adopt(array.Duplicate());
  auto *duplicate = static_cast<LArrayObj *>(copy.Get());
  ASSERT_EQ(duplicate->GetElementCount(), 101u);
  for (int i = 0; i < 100; ++i) {
    LObjPtr read = LObjPtr::Adopt(duplicate->GetElementAt(static_cast<uint64_t>(i + 1)));
    EXPECT_EQ(read.Get(), more[static_cast<size_t>(i)].Get()) << i;
  }
  EXPECT_EQ(first->GetRefCount(), 3);  // ours, the array's and the copy's
  copy = LObjPtr();
  EXPECT_EQ(first->GetRefCount(), 2);
  for (const LObjPtr &object : more) EXPECT_EQ(object->GetRefCount(), 2);
}

}  // namespace
}  // namespace Sorvath
