#include "sorvath/objects/l_object.h"

#include <gtest/gtest.h>

#include <vector>

#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/text/l_string.h"

namespace {

using Sorvath::LObject;
using Sorvath::LObjPtr;

class RecordingObject : public LObject {
 public:
  RecordingObject(int *released, int *deleted) : m_pReleased(released), m_pDeleted(deleted) {}
  ~RecordingObject() override { ++*m_pDeleted; }
  void OnRelease() noexcept override {
    ++*m_pReleased;
    if (m_pKeep != nullptr) *m_pKeep = LObjPtr(this);
  }
  int *m_pReleased;
  int *m_pDeleted;
  LObjPtr *m_pKeep = nullptr;
};

TEST(SorvathObject, TheLastReleaseFinalisesOnceAndDeletes) {
  int released = 0;
  int deleted = 0;
  {
    LObjPtr first = LObjPtr::Adopt(new RecordingObject(&released, &deleted));
    EXPECT_EQ(first->GetRefCount(), 1);
    LObjPtr second = first;
    EXPECT_EQ(first->GetRefCount(), 2);
  }
  EXPECT_EQ(released, 1);
  EXPECT_EQ(deleted, 1);
}

TEST(SorvathObject, AFinaliserKeepingTheObjectDelaysItsDeletion) {
  int released = 0;
  int deleted = 0;
  LObjPtr kept;
  auto *object = new RecordingObject(&released, &deleted);
  object->m_pKeep = &kept;
  LObject::ReleaseRef(reinterpret_cast<LObject *const *>(&object));
  EXPECT_EQ(released, 1);
  EXPECT_EQ(deleted, 0);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->GetRefCount(), 1);
  kept = LObjPtr();
  EXPECT_EQ(released, 1);  // finalised once only
  EXPECT_EQ(deleted, 1);
}

// A chain of objects each holding the next, as a script's linked list is: releasing its head
// deletes every node, each finalised once, without nesting a destructor per node (a million
// nested destructors ran the stack out).
class ChainLink : public LObject {
 public:
  explicit ChainLink(LObject *next) : m_next(LObjPtr::Adopt(next)) {}
  ~ChainLink() override {
    ++depth;
    if (depth > deepest) deepest = depth;
    m_next = LObjPtr();
    ++deleted;
    --depth;
  }
  void OnRelease() noexcept override { ++finalised; }
  LObjPtr m_next;
  static inline int depth = 0, deepest = 0;
  static inline int64_t deleted = 0, finalised = 0;
};

TEST(SorvathObject, AChainOfObjectsIsDeletedOneAfterAnother) {
  constexpr int64_t kLinks = 1000000;
  LObject *head = nullptr;
  for (int64_t i = 0; i < kLinks; ++i) head = new ChainLink(head);
  LObject::ReleaseRef(&head);
  EXPECT_EQ(ChainLink::finalised, kLinks);
  EXPECT_EQ(ChainLink::deleted, kLinks);
  EXPECT_LE(ChainLink::deepest, 128);
  // The thread deletes at once again afterwards.
  int released = 0, deleted = 0;
  { LObjPtr single = LObjPtr::Adopt(new RecordingObject(&released, &deleted)); }
  EXPECT_EQ(deleted, 1);
}

// Past the depth, the deletions still begin in the order nested ones would: a node's next
// node and everything after it, then the leaf it held beside it.
class OrderedLink : public LObject {
 public:
  OrderedLink(int id, LObject *next, LObject *leaf, std::vector<int> *order)
      : m_id(id), m_next(LObjPtr::Adopt(next)), m_leaf(LObjPtr::Adopt(leaf)), m_order(order) {}
  ~OrderedLink() override {
    m_order->push_back(m_id);
    m_next = LObjPtr();
    m_leaf = LObjPtr();
  }
  int m_id;
  LObjPtr m_next, m_leaf;
  std::vector<int> *m_order;
};

TEST(SorvathObject, DeletionsPastTheDepthBeginInTheNestedOrder) {
  constexpr int kNodes = 400;
  std::vector<int> order;
  LObject *head = nullptr;
  for (int i = kNodes - 1; i >= 0; --i) {
    head = new OrderedLink(i, head, new OrderedLink(-1 - i, nullptr, nullptr, &order), &order);
  }
  LObject::ReleaseRef(&head);
  std::vector<int> nested;
  for (int i = 0; i < kNodes; ++i) nested.push_back(i);
  for (int i = kNodes - 1; i >= 0; --i) nested.push_back(-1 - i);
  EXPECT_EQ(order, nested);
}

// One element, of a class of its own.
class HolderObject : public LObject {
 public:
  explicit HolderObject(LObject *element) : m_element(element) {}
  LObject *GetElementAt(uint64_t index) override {
    if (index != 0) return nullptr;
    m_element->AddRef();
    return m_element.Get();
  }
  LObjPtr m_element;
};

TEST(SorvathObject, ElementTypesComeFromTheElementsClass) {
  auto *cls = reinterpret_cast<Sorvath::LClass *>(0x1000);  // never dereferenced
  LObjPtr element = LObjPtr::Adopt(new LObject(cls));
  LObjPtr holder = LObjPtr::Adopt(new HolderObject(element.Get()));
  EXPECT_EQ(holder->GetElementTypeAt(0), Sorvath::LType(Sorvath::LType::typeObject, 0, cls));
  EXPECT_EQ(holder->GetElementTypeAt(1), Sorvath::LType());
  EXPECT_EQ(holder->GetElementTypeAs(U"x"), Sorvath::LType());
  EXPECT_EQ(element->GetRefCount(), 2);  // the look-ups released what they took
}

TEST(SorvathObject, DefaultsReadAsAnEmptyObject) {
  LObjPtr object = LObjPtr::Adopt(new LObject(nullptr));
  EXPECT_EQ(object->GetElementCount(), 0u);
  EXPECT_EQ(object->GetElementAt(0), nullptr);
  EXPECT_EQ(object->FindElementAs(U"x"), -1);
  int64_t i = 5;
  EXPECT_FALSE(object->AsInteger(i));
  Sorvath::LString text(U"old");
  EXPECT_TRUE(object->ToExpression(text, 0));
  EXPECT_TRUE(text.IsEmpty());
  // A store that cannot keep the object hands it back for the caller to release.
  LObject *other = new LObject(nullptr);
  LObjPtr back = LObjPtr::Adopt(object->SetElementAt(0, other));
  EXPECT_EQ(back.Get(), other);
  LObjPtr copy = LObjPtr::Adopt(object->Duplicate());
  EXPECT_NE(copy.Get(), object.Get());
  EXPECT_EQ(copy->GetRefCount(), 1);
}

}  // namespace
