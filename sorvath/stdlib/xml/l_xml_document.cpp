/*
 * Holds a tree of XML nodes and charges their memory to the script heap, if there is one. Setters
 * that can fail make their change first and then call Recharge, which books the difference to the
 * previous charge; when the heap refuses, they put the old content back and return false.
 * m_nAttrTextBytes has to follow changes of attributes and attrOrder, because Footprint reads it
 * instead of walking them. Children are held by shared pointers, so a node can sit in several
 * trees, and CanHoldChild is the test that keeps a node from becoming its own descendant.
 */
#include "sorvath/stdlib/xml/l_xml_document.h"

#include <string_view>
#include <unordered_set>

#include "sorvath/objects/sorvath_heap.h"

namespace Sorvath {

namespace {

// A node's record with the block its shared owners count in, and the map entry of an attribute.
constexpr uint64_t kNodeBytes = sizeof(LXMLDocument) + 32;
constexpr uint64_t kAttributeEntryBytes = 64 + sizeof(std::u32string) + sizeof(LString);

// Capacity is counted, not length, because that is the memory held.
uint64_t TextBytes(const LString &text) { return text.Text().capacity() * sizeof(char32_t); }
uint64_t TextBytes(const std::u32string &text) { return text.capacity() * sizeof(char32_t); }

// A value starts, after white space and a sign, with a digit of the radix.
bool StartsWithDigit(const std::u32string &text, int radix) {
  size_t i = 0;
  while (i < text.size() && (text[i] <= 32 || text[i] == 0xA0 || text[i] == 0xFEFF)) ++i;
  if (i < text.size() && (text[i] == U'+' || text[i] == U'-')) ++i;
  if (i >= text.size()) return false;
  const char32_t c = text[i];
  // 'f' has the value 15, so "ff" passes with radix 16 and fails with 10.
  int digit = -1;
  if (c >= U'0' && c <= U'9') digit = static_cast<int>(c - U'0');
  else if (c >= U'a' && c <= U'z') digit = static_cast<int>(c - U'a') + 10;
  else if (c >= U'A' && c <= U'Z') digit = static_cast<int>(c - U'A') + 10;
  return digit >= 0 && digit < radix;
}

}  // namespace

LXMLDocument::~LXMLDocument() {
  // Scripts can build trees deeper than the stack: a child whose last holder this is hands its
  // own children to the list before it goes, so no destructor recurses.
  std::vector<Ptr> pending = std::move(elements);
  while (!pending.empty()) {
    Ptr node = std::move(pending.back());
    pending.pop_back();
    // A count of 1 means only this local pointer is left, so the node dies at the end of the
    // round, with its children already on the list. A node held elsewhere keeps its children.
    if (node && node.use_count() == 1) {
      for (Ptr &child : node->elements) pending.push_back(std::move(child));
      node->elements.clear();
    }
  }
  if (m_pHeap != nullptr) {
    // The charge goes back first, because the heap may not outlive the reference dropped next.
    m_pHeap->GiveBack(m_nCharged);
    m_pHeap->Release();
  }
}

// Copies shallowly: both nodes then share the same children. attrOrder is left as it was and
// nothing is charged, so the caller has to call Recharge. The byte total is summed anew because
// copied strings may have other capacities than their sources.
LXMLDocument &LXMLDocument::operator=(const LXMLDocument &other) {
  if (this == &other) return *this;
  type = other.type;
  tag = other.tag;
  text = other.text;
  attributes = other.attributes;
  elements = other.elements;
  m_nAttrTextBytes = 0;
  for (const auto &[name, value] : attributes) m_nAttrTextBytes += TextBytes(name) + TextBytes(value);
  for (const LString &name : attrOrder) m_nAttrTextBytes += TextBytes(name);
  return *this;
}

// Asking for room first avoids allocating a node the heap could not take. Null means a refusal,
// either here or when the charge is made.
LXMLDocument::Ptr LXMLDocument::Make() {
  if (!SorvathHeapHasRoom(kNodeBytes)) return nullptr;
  auto made = std::make_shared<LXMLDocument>();
  return made->Recharge() ? made : nullptr;
}

uint64_t LXMLDocument::Footprint() const {
  return kNodeBytes + TextBytes(tag) + TextBytes(text) + m_nAttrTextBytes +
         attributes.size() * kAttributeEntryBytes + attrOrder.capacity() * sizeof(LString) +
         elements.capacity() * sizeof(Ptr);
}

// Charges only the growth: going from 200 to 260 bytes charges 60, and shrinking to 150 then gives
// back 110. After a refusal m_nCharged still states what the heap has booked.
bool LXMLDocument::Recharge() {
  const uint64_t now = Footprint();
  if (now <= m_nCharged) {
    if (m_pHeap != nullptr) m_pHeap->GiveBack(m_nCharged - now);
    m_nCharged = now;
    return true;
  }
  if (m_pHeap == nullptr) {
    // The first heap found stays the node's heap for life, and the reference taken on it is held
    // until the destructor.
    m_pHeap = CurrentSorvathHeap();
    if (m_pHeap == nullptr) return true;  // made outside a machine: nothing to charge
    m_pHeap->AddRef();
  }
  if (!m_pHeap->Charge(now - m_nCharged)) {
    RaiseHeapRefusal();
    return false;
  }
  m_nCharged = now;
  return true;
}

bool LXMLDocument::AssignFrom(const LXMLDocument &other) {
  if (this == &other) return true;
  // The children are shared, so one that holds this node would make it its own descendant, as
  // an insertion is refused for.
  for (const Ptr &child : other.elements) {
    if (!CanHoldChild(child.get())) return false;
  }
  // The old content is parked here in case of a refusal. It also keeps the old children alive
  // during the copy, which matters when other is one of them.
  LXMLDocument before;
  before.type = type;
  before.tag = std::move(tag);
  before.text = std::move(text);
  before.attributes = std::move(attributes);
  before.elements = std::move(elements);
  before.m_nAttrTextBytes = m_nAttrTextBytes;
  *this = other;
  if (Recharge()) return true;
  type = before.type;
  tag = std::move(before.tag);
  text = std::move(before.text);
  attributes = std::move(before.attributes);
  elements = std::move(before.elements);
  m_nAttrTextBytes = before.m_nAttrTextBytes;
  Recharge();
  return false;
}

// field selects the string to replace. After the swap value holds the old string, so a second swap
// undoes the change; type is set only once the charge has gone through.
bool LXMLDocument::SetStringAs(LString LXMLDocument::*field, uint32_t newType, LString value) {
  std::swap(this->*field, value);
  if (Recharge()) {
    type = newType;
    return true;
  }
  std::swap(this->*field, value);
  Recharge();
  return false;
}

// A position past the end appends: with 3 children, 9 becomes 3. Cycles are not checked here, so
// an element that is not new needs CanHoldChild first.
bool LXMLDocument::InsertElement(size_t at, Ptr element) {
  at = std::min(at, elements.size());
  elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(at), std::move(element));
  if (Recharge()) return true;
  elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(at));
  return false;
}

bool LXMLDocument::RemoveAttribute(const LString &name) {
  auto found = attributes.find(name.Text());
  if (found == attributes.end()) return false;
  // Counted before the erase, which destroys the strings. The name may stay in attrOrder;
  // MakeStartTag passes over names without an attribute.
  m_nAttrTextBytes -= TextBytes(found->first) + TextBytes(found->second);
  attributes.erase(found);
  Recharge();
  return true;
}

void LXMLDocument::RemoveAllAttributes() {
  attributes.clear();
  attrOrder.clear();
  m_nAttrTextBytes = 0;
  Recharge();
}

void LXMLDocument::SetCDATA(const LString &value) {
  type = typeCDATA;
  text = value;
  Recharge();
}

// made tells a new entry from a replaced one, and that decides the undo: erase the entry or move
// the old value back. Replacing 40 bytes of value by 100 raises the total by 60, as the name's
// bytes are taken off and added again.
bool LXMLDocument::SetAttrString(const LString &name, const LString &value) {
  auto [at, made] = attributes.try_emplace(name.Text());
  LString old = std::move(at->second);
  const uint64_t oldBytes = made ? 0 : TextBytes(at->first) + TextBytes(old);
  at->second = value;
  m_nAttrTextBytes = m_nAttrTextBytes - oldBytes + TextBytes(at->first) + TextBytes(at->second);
  if (Recharge()) return true;
  m_nAttrTextBytes = m_nAttrTextBytes - TextBytes(at->first) - TextBytes(at->second) + oldBytes;
  if (made) {
    attributes.erase(at);
  } else {
    at->second = std::move(old);
  }
  Recharge();
  return false;
}

bool LXMLDocument::AddAttrOrder(const LString &name) {
  attrOrder.push_back(name);
  // Measured on the stored copy, whose capacity may differ from that of name.
  m_nAttrTextBytes += TextBytes(attrOrder.back());
  if (Recharge()) return true;
  m_nAttrTextBytes -= TextBytes(attrOrder.back());
  attrOrder.pop_back();
  Recharge();
  return false;
}

LString LXMLDocument::GetAttrString(const LString &name, const LString &byDefault) const {
  auto found = attributes.find(name.Text());
  return found == attributes.end() ? byDefault : found->second;
}

int64_t LXMLDocument::GetAttrInteger(const LString &name, int64_t byDefault, int radix) const {
  auto found = attributes.find(name.Text());
  // A value such as "auto" read in base 10, or a radix outside 2 to 36, gives the default.
  if (found == attributes.end() || radix < 2 || radix > 36 || !StartsWithDigit(found->second.Text(), radix)) {
    return byDefault;
  }
  bool valid = false;
  return found->second.AsInteger(&valid, radix);
}

double LXMLDocument::GetAttrNumber(const LString &name, double byDefault) const {
  auto found = attributes.find(name.Text());
  if (found == attributes.end() || !StartsWithDigit(found->second.Text(), 10)) return byDefault;
  bool valid = false;
  return found->second.AsNumber(&valid);
}

LXMLDocument::Ptr LXMLDocument::GetTagAs(const LString &name, size_t start) const {
  for (size_t i = start; i < elements.size(); ++i) {
    if (elements[i]->type == typeTag && elements[i]->tag.Text() == name.Text()) return elements[i];
  }
  return nullptr;
}

LString LXMLDocument::GetTextElement(size_t start) const {
  for (size_t i = start; i < elements.size(); ++i) {
    if (elements[i]->type == typeText || elements[i]->type == typeCDATA) return elements[i]->text;
  }
  return LString();
}

// An existing tag is searched for from start on, but a new one goes at the very end. Null means
// the heap refused.
LXMLDocument::Ptr LXMLDocument::CreateTagAs(const LString &name, size_t start) {
  if (Ptr found = GetTagAs(name, start)) return found;
  Ptr made = Make();
  if (!made || !made->SetTagAs(typeTag, name) || !InsertElement(elements.size(), made)) return nullptr;
  return made;
}

// Paths are walked step by step, not by recursion: a script's path may have as many steps as
// its text has characters, and copying the rest of it at every step would cost its square.
LXMLDocument::Ptr LXMLDocument::GetTagPathAs(const char32_t *path) const {
  if (path == nullptr || *path == 0) return nullptr;
  const std::u32string_view text(path);
  const LXMLDocument *node = this;
  Ptr step;
  size_t from = 0;
  for (;;) {
    // For "a>b" the first round finds '>' at 1, looks up a and sets from to 2; the second finds
    // none and looks up b inside a.
    const size_t at = text.find(U'>', from);
    if (at == std::u32string_view::npos) return node->GetTagAs(LString(std::u32string(text.substr(from))), 0);
    step = node->GetTagAs(LString(std::u32string(text.substr(from, at - from))), 0);
    from = at + 1;
    if (!step || from == text.size()) return nullptr;
    node = step.get();
  }
}

// Same walk as GetTagPathAs, creating what is missing. Tags made before a step is refused stay in
// the tree.
LXMLDocument::Ptr LXMLDocument::CreateTagPathAs(const char32_t *path) {
  if (path == nullptr || *path == 0) return nullptr;
  const std::u32string_view text(path);
  LXMLDocument *node = this;
  Ptr step;
  size_t from = 0;
  for (;;) {
    const size_t at = text.find(U'>', from);
    if (at == std::u32string_view::npos) return node->CreateTagAs(LString(std::u32string(text.substr(from))), 0);
    step = node->CreateTagAs(LString(std::u32string(text.substr(from, at - from))), 0);
    from = at + 1;
    if (!step || from == text.size()) return nullptr;
    node = step.get();
  }
}

// Searches the child's subtree for this node. If a holds b, b cannot hold a, because b is found
// below a.
bool LXMLDocument::CanHoldChild(const LXMLDocument *child) const {
  if (child == nullptr) return false;
  // Iterative walk: the subtree may be deep.
  std::vector<const LXMLDocument *> todo{child};
  std::unordered_set<const LXMLDocument *> seen;
  while (!todo.empty()) {
    const LXMLDocument *node = todo.back();
    todo.pop_back();
    if (node == this) return false;
    // A subtree shared by several parents is walked once, which keeps the work from multiplying.
    if (!seen.insert(node).second) continue;
    for (const Ptr &e : node->elements) todo.push_back(e.get());
  }
  return true;
}

}  // namespace Sorvath
