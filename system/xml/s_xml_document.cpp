/*
 * Implements a node of an XML tree, with a type, a tag, contents, attributes sorted by name and
 * child nodes that it owns. Attribute lookups bisect the sorted table, while children are scanned
 * in document order. The numeric getters parse an attribute's text on first use and cache the
 * number beside it under a flag. The setters build a fresh value and hand it to the table, which
 * replaces the old one or inserts it in order.
 */
#include "system/xml/s_xml_document.h"

#include <string>

#include "system/string/s_string_parser.h"
#include "system/string/wide_name_order.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SXMLDocument, "SSystem::SXMLDocument", SSystem::SObject)

namespace SSystem {

namespace {

// Stored UTF-16 name against a wide key, in the units the key is stored as.
int32_t CompareName(const SString &stored, const wchar_t *key) { return CompareStoredName(stored, key); }

// Orders by UTF-16 unit, then the shorter name first, so "ab" comes before "abc". It must agree
// with the order CompareStoredName gives, since both are used to search the same sorted table.
int32_t CompareNameUTF16(const SString &stored, const char16_t *key, uint32_t length) {
  const char16_t *a = stored.GetText();
  const uint32_t n = stored.GetLength();
  const uint32_t m = n < length ? n : length;
  for (uint32_t i = 0; i < m; ++i) {
    if (a[i] != key[i]) return a[i] < key[i] ? -1 : 1;
  }
  return n == length ? 0 : (n < length ? -1 : 1);
}

// Exact equality of a stored text and a wide text (null counts as empty).
bool SameText(const SString &stored, const wchar_t *key) { return CompareName(stored, key) == 0; }

bool SameWide(const wchar_t *a, const char16_t *b, uint32_t length) {
  return CompareStoredName(b, length, a) == 0;
}

// Bisects the sorted entries and returns the index of a match, or -1 with insertAt set to the
// place that keeps the order. With names a, c, e and the key d, middle 1 is too small and low
// becomes 2, then middle 2 is too large and high becomes 1; the loop ends with insertAt 2. The
// indexes are signed because high falls to -1 in an empty table or before the first entry.
template <class Compare>
int64_t Search(const SXMLDocument::AttributeTable &table, Compare compare, uint32_t *insertAt) {
  int64_t low = 0;
  int64_t high = static_cast<int64_t>(table.GetLength()) - 1;
  while (low <= high) {
    const int64_t middle = (low + high) / 2;
    const SXMLDocument::Attribute *entry = table[static_cast<uint32_t>(middle)];
    // A null slot (left by Resize) sorts as an empty name.
    const int32_t order = entry != nullptr ? compare(entry->name) : compare(SString());
    if (order == 0) {
      if (insertAt != nullptr) *insertAt = static_cast<uint32_t>(middle);
      return middle;
    }
    if (order > 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  if (insertAt != nullptr) *insertAt = static_cast<uint32_t>(low);
  return -1;
}

SString Wide(const wchar_t *text) {
  SString out;
  if (text != nullptr) out.AssignWide(text);
  return out;
}

}  // namespace

// Attribute table.

int64_t SXMLDocument::AttributeTable::Find(const wchar_t *name, uint32_t *insertAt) const {
  return Search(*this, [name](const SString &stored) { return CompareName(stored, name); }, insertAt);
}

int64_t SXMLDocument::AttributeTable::FindUTF16(const char16_t *name, uint32_t length,
                                                 uint32_t *insertAt) const {
  return Search(*this, [name, length](const SString &stored) { return CompareNameUTF16(stored, name, length); },
                insertAt);
}

// The position must come from a search for the same name. Nothing here checks it, and a wrong one
// breaks the order that later searches depend on.
int64_t SXMLDocument::AttributeTable::Insert(uint32_t at, SString &&name, AttributeValue *value) {
  auto *entry = new Attribute;
  entry->name = std::move(name);
  entry->value = value;
  if (!InsertAt(at, entry)) {
    delete entry;
    return -1;
  }
  return at;
}

// Takes ownership of value on every path, so callers neither free it nor need to look at the
// result, which is the entry's index or -1.
int64_t SXMLDocument::AttributeTable::SetValue(const wchar_t *name, AttributeValue *value) {
  uint32_t at = 0;
  const int64_t found = Find(name, &at);
  if (found >= 0 && items[found] != nullptr) {
    delete items[found]->value;
    // Swapping the whole value also drops the numbers cached from the old text.
    items[found]->value = value;
    return found;
  }
  SString stored = Wide(name);
  // A null name is stored as an empty one, which is also how FindAttribute looks it up.
  if (stored.IsNull()) stored.AssignUTF16(u"", 0);
  if (found >= 0) {  // a null slot under this name
    auto *entry = new Attribute;
    entry->name = std::move(stored);
    entry->value = value;
    items[found] = entry;
    return found;
  }
  const int64_t index = Insert(at, std::move(stored), value);
  if (index < 0) delete value;
  return index;
}

int64_t SXMLDocument::AttributeTable::SetValueUTF16(const SString &name, AttributeValue *value) {
  uint32_t at = 0;
  const int64_t found = FindUTF16(name.GetText(), name.GetLength(), &at);
  if (found >= 0 && items[found] != nullptr) {
    delete items[found]->value;
    items[found]->value = value;
    return found;
  }
  SString stored(name);
  // A null slot compares as an empty name, so only an empty name can be found in one.
  if (found >= 0) {
    auto *entry = new Attribute;
    entry->name = std::move(stored);
    entry->value = value;
    items[found] = entry;
    return found;
  }
  const int64_t index = Insert(at, std::move(stored), value);
  if (index < 0) delete value;
  return index;
}

void SXMLDocument::AttributeTable::Resize(uint32_t n) { SetLength(n); }

// Construction and reset.

SXMLDocument::SXMLDocument() = default;

SXMLDocument::SXMLDocument(const SXMLDocument &other) : SObject(), SParserErrorTracer() { CopyFrom(other); }

SXMLDocument::~SXMLDocument() {
  delete attachedObject_;
  attachedObject_ = nullptr;
  children.DeleteAll();
  attributes.DeleteAll();
}

SXMLDocument *SXMLDocument::CreateElement() { return new SXMLDocument; }

void SXMLDocument::SetAttachedObject(BSLObject *object) {
  // Tested before the delete: storing the same object again would otherwise leave a pointer to
  // freed memory.
  if (object == attachedObject_) return;
  delete attachedObject_;
  attachedObject_ = object;
}

void SXMLDocument::Clear() {
  type = xmlNone;
  line = 0;
  tag.SetNull();
  contents.SetNull();
  attributes.DeleteAll();
  children.DeleteAll();
  SetAttachedObject(nullptr);
}

void SXMLDocument::RemoveAllAttributes() { attributes.DeleteAll(); }
void SXMLDocument::RemoveAllElements() { children.DeleteAll(); }

// Also turns the node into a tag, whatever type it had before.
void SXMLDocument::SetTag(const wchar_t *text) {
  type = xmlTag;
  tag = Wide(text);
}

// Makes a deep copy, calling itself for each child, so the depth of the calls is the depth of the
// tree. The attached object is not copied and this node keeps its own: a node deletes its attached
// object, so two nodes holding the same one would free it twice.
void SXMLDocument::CopyFrom(const SXMLDocument &source) {
  if (&source == this) return;
  type = source.type;
  line = source.line;
  tag = source.tag;
  contents = source.contents;
  attributes.Resize(source.attributes.GetLength());
  for (uint32_t i = 0; i < source.attributes.GetLength(); ++i) {
    const Attribute *from = source.attributes[i];
    if (from == nullptr) continue;
    auto *entry = new Attribute;
    entry->name = from->name;
    if (from->value != nullptr) {
      entry->value = new AttributeValue;
      // The flags travel with the cached numbers they vouch for, so the copy need not parse its
      // text again.
      entry->value->flags = from->value->flags;
      entry->value->integer = from->value->integer;
      entry->value->hexInteger = from->value->hexInteger;
      entry->value->real = from->value->real;
      entry->value->text = from->value->text;
    }
    delete attributes[i];
    attributes[i] = entry;
  }
  classRecord = source.classRecord;
  children.SetLength(source.children.GetLength());
  for (uint32_t j = 0; j < source.children.GetLength(); ++j) {
    SXMLDocument *copy = nullptr;
    if (const SXMLDocument *from = source.children[j]) {
      copy = CreateElement();
      copy->CopyFrom(*from);
    }
    delete children[j];
    children[j] = copy;
  }
}

// Children.

SXMLDocument *SXMLDocument::FindElement(int32_t elementType, const wchar_t *name, uint32_t start) const {
  for (uint32_t i = start; i < children.GetLength(); ++i) {
    SXMLDocument *child = children[i];
    if (child != nullptr && child->type == elementType && SameText(child->tag, name)) return child;
  }
  return nullptr;
}

// Returns the first match from start on, or appends a new node. Null means the array refused the
// node, which has then been freed.
SXMLDocument *SXMLDocument::ProvideElement(int32_t elementType, const wchar_t *name, uint32_t start) {
  if (SXMLDocument *found = FindElement(elementType, name, start)) return found;
  SXMLDocument *node = CreateElement();
  node->type = elementType;
  node->tag = Wide(name);
  if (children.Add(node) < 0) {
    delete node;
    return nullptr;
  }
  return node;
}

SXMLDocument *SXMLDocument::AddElement(const wchar_t *name) {
  // A search that starts past the last child finds nothing, so this appends a new element even
  // when one of the same name exists.
  return ProvideElement(xmlTag, name, children.GetLength());
}

SXMLDocument *SXMLDocument::AddTextElement(const wchar_t *text, int32_t elementType) {
  SXMLDocument *node = CreateElement();
  node->type = elementType;
  node->contents = Wide(text);
  if (children.Add(node) < 0) {
    delete node;
    return nullptr;
  }
  return node;
}

SXMLDocument *SXMLDocument::SetTextElement(const wchar_t *text, int32_t elementType) {
  // Only the first untagged child of this type is rewritten; further ones keep their contents.
  for (uint32_t i = 0; i < children.GetLength(); ++i) {
    SXMLDocument *child = children[i];
    if (child != nullptr && child->type == elementType && child->tag.GetLength() == 0) {
      child->contents = Wide(text);
      return child;
    }
  }
  return AddTextElement(text, elementType);
}

namespace {

// Appends text and CDATA in document order. An element holding the text "x", a child element with
// the text "y" and then the text "z" gives "xyz".
void CollectInnerText(const SXMLDocument &node, std::u16string &out) {
  if (node.type == SXMLDocument::xmlText || node.type == SXMLDocument::xmlCDATA) {
    if (node.contents.GetLength() != 0) out.append(node.contents.GetText(), node.contents.GetLength());
    return;
  }
  // Descends through tags and through xmlNone, the type a cleared document has; nodes of other
  // types add nothing.
  if (node.type != SXMLDocument::xmlTag && node.type != SXMLDocument::xmlNone) return;
  for (uint32_t i = 0; i < node.children.GetLength(); ++i) {
    if (const SXMLDocument *child = node.children[i]) CollectInnerText(*child, out);
  }
}

}  // namespace

SString SXMLDocument::GetInnerText() const {
  std::u16string text;
  CollectInnerText(*this, text);
  SString out;
  if (!text.empty()) out.AssignUTF16(text.data(), static_cast<int64_t>(text.size()));
  return out;
}

// Follows a path of names separated by backslashes. For "setup\directory\path" it enters the first
// setup child, then that node's first directory child, and there returns the text of the attribute
// path. Only the first element of each name is tried, without turning back. The pointer leads into
// the tree, so it is valid only until that attribute or node is replaced or removed.
SString *SXMLDocument::FindTagPath(const wchar_t *path) {
  SXMLDocument *element = this;
  const wchar_t *part = path != nullptr ? path : L"";
  for (;;) {
    const wchar_t *end = part;
    while (*end != 0 && *end != L'\\') ++end;
    const auto length = static_cast<uint32_t>(end - part);
    std::wstring name(part, length);
    if (*end == 0) {
      // For the last name an attribute wins over a child element of the same name.
      if (AttributeValue *value = element->FindAttribute(name.c_str())) return &value->text;
      SXMLDocument *child = element->FindElement(xmlTag, name.c_str());
      // A child element counts only when a single text or CDATA node is all it holds; an empty or
      // mixed one gives null.
      if (child == nullptr || child->children.GetLength() != 1) return nullptr;
      SXMLDocument *only = child->children[0];
      if (only == nullptr || (only->type != xmlText && only->type != xmlCDATA)) return nullptr;
      return &only->contents;
    }
    element = element->FindElement(xmlTag, name.c_str());
    if (element == nullptr) return nullptr;
    part = end + 1;
  }
}

// Attributes.

SXMLDocument::AttributeValue *SXMLDocument::FindAttribute(const wchar_t *name) const {
  const int64_t index = attributes.Find(name != nullptr ? name : L"");
  if (index < 0) return nullptr;
  const Attribute *entry = attributes[static_cast<uint32_t>(index)];
  return entry != nullptr ? entry->value : nullptr;
}

SString SXMLDocument::GetAttrString(const wchar_t *name, const wchar_t *defaultText) const {
  if (const AttributeValue *value = FindAttribute(name)) return value->text;
  return Wide(defaultText);
}

int64_t SXMLDocument::GetAttrInteger(const wchar_t *name, int64_t defaultValue) const {
  AttributeValue *value = FindAttribute(name);
  if (value == nullptr) return defaultValue;
  // The flag means that integer already matches the text, either from SetAttrInteger or from an
  // earlier read. The first read fills the cache, so it writes to the value although the method is
  // const.
  if ((value->flags & attrInteger) != 0) return value->integer;
  bool error = false;
  const int64_t parsed = value->text.AsInteger(10, true, &error);
  // A text that does not parse is not cached, so the next call tries again and returns its own
  // default.
  if (error) return defaultValue;
  value->integer = parsed;
  value->flags |= attrInteger;
  return parsed;
}

uint64_t SXMLDocument::GetAttrHexInteger(const wchar_t *name, uint64_t defaultValue) const {
  AttributeValue *value = FindAttribute(name);
  if (value == nullptr) return defaultValue;
  // Kept apart from the decimal cache because the same text has two readings: "10" is 10 to
  // GetAttrInteger and 16 here.
  if ((value->flags & attrHexInteger) != 0) return value->hexInteger;
  bool error = false;
  const auto parsed = static_cast<uint64_t>(value->text.AsInteger(16, false, &error));
  if (error) return defaultValue;
  value->hexInteger = parsed;
  value->flags |= attrHexInteger;
  return parsed;
}

double SXMLDocument::GetAttrReal(const wchar_t *name, double defaultValue) const {
  AttributeValue *value = FindAttribute(name);
  if (value == nullptr) return defaultValue;
  if ((value->flags & attrReal) != 0) return value->real;
  bool error = false;
  const double parsed = value->text.AsReal(10, &error);
  if (error) return defaultValue;
  value->real = parsed;
  value->flags |= attrReal;
  return parsed;
}

// Lets a prefix in the text choose the number's base. The result is not cached: integer holds the
// plain decimal reading, and storing this one there would change what GetAttrInteger returns.
int64_t SXMLDocument::GetAttrIntegerLiteral(const wchar_t *name, int64_t defaultValue) const {
  const AttributeValue *value = FindAttribute(name);
  if (value == nullptr) return defaultValue;
  SStringParser parser;
  parser.AttachText(value->text.GetText(), value->text.GetLength());
  const int32_t numberType = parser.ParseNumberPrefix(SStringParser::ctrlCStyleNumber);
  if (numberType == SStringParser::numberInvalid) return defaultValue;
  return parser.ParseIntegerDigits(numberType);
}

int64_t SXMLDocument::GetAttrEnum(const wchar_t *name, const NameValueEntry *table,
                                  int64_t defaultValue) const {
  const AttributeValue *value = FindAttribute(name);
  if (value == nullptr || table == nullptr) return defaultValue;
  // The table ends at the entry with a null name. Names must match exactly, and an unknown one
  // gives the default.
  for (const NameValueEntry *entry = table; entry->name != nullptr; ++entry) {
    if (SameWide(entry->name, value->text.GetText(), value->text.GetLength())) return entry->value;
  }
  return defaultValue;
}

// Combines the values of the names listed in the text: with A as 1 and B as 4, "A | B" and the
// delimiter "|" give 5. A name missing from the table adds nothing and is not reported. An absent
// attribute gives the default, but an empty one gives 0.
int64_t SXMLDocument::GetAttrFlags(const wchar_t *name, const NameValueEntry *table,
                                   int64_t defaultValue, const wchar_t *delimiters) const {
  const AttributeValue *value = FindAttribute(name);
  if (value == nullptr) return defaultValue;
  if (value->text.GetLength() == 0) return 0;
  int64_t result = 0;
  SStringParser parser;
  parser.AttachText(value->text.GetText(), value->text.GetLength());
  while (parser.PassSpace()) {
    const uint64_t start = parser.GetPosition();
    parser.PassToken();
    const char16_t *token = parser.GetText() + start;
    const auto n = static_cast<uint32_t>(parser.GetPosition() - start);
    for (const NameValueEntry *entry = table; entry != nullptr && entry->name != nullptr; ++entry) {
      if (SameWide(entry->name, token, n)) {
        result |= entry->value;
        break;
      }
    }
    // Passes at most one delimiter after a token; a second one is left for the next round.
    if (delimiters != nullptr && parser.PassSpace()) {
      const uint32_t u = parser.CurrentChar();
      for (const wchar_t *d = delimiters; *d != 0; ++d) {
        if (static_cast<uint32_t>(*d) == u) {
          parser.SetPosition(parser.GetPosition() + 1);
          break;
        }
      }
    }
  }
  return result;
}

void SXMLDocument::SetAttrString(const wchar_t *name, const wchar_t *text) {
  auto *value = new AttributeValue;
  value->flags = attrText;
  value->text = Wide(text);
  attributes.SetValue(name, value);
}

void SXMLDocument::SetAttrInteger(const wchar_t *name, int64_t number) {
  auto *value = new AttributeValue;
  // Both flags are set because text and number are filled together, so GetAttrInteger need not
  // parse. GetAttrHexInteger still reads the text: after setting 16 it returns 22.
  value->flags = attrText | attrInteger;
  value->integer = number;
  value->text.SetInteger(number, 0, 10);
  attributes.SetValue(name, value);
}

void SXMLDocument::SetAttrHexInteger(const wchar_t *name, uint64_t number) {
  auto *value = new AttributeValue;
  value->flags = attrText | attrHexInteger;
  value->hexInteger = number;
  char16_t digits[16];
  int n = 0;
  // Fills the buffer from its end, lowest digit first. For 47 it puts F at index 15 and 2 at index
  // 14, so n is 2 and the text "2F" starts at index 14. The loop runs once even for 0, which gives
  // "0", and 64 bits need no more than the 16 places.
  do {
    digits[15 - n++] = static_cast<char16_t>("0123456789ABCDEF"[number & 15]);
    number >>= 4;
  } while (number != 0);
  value->text.AssignUTF16(digits + 16 - n, n);
  attributes.SetValue(name, value);
}

void SXMLDocument::SetAttrReal(const wchar_t *name, double number) {
  auto *value = new AttributeValue;
  value->flags = attrText | attrReal;
  // The number is kept as given, so reading it back does not depend on how the text was rounded.
  value->real = number;
  value->text.SetRealNumber(number, 0);
  attributes.SetValue(name, value);
}

// Names the bits in table order, each taken by the first entry that fits. With RW as 3 placed
// before R as 1 and W as 2, the number 3 is written as "RW"; with R first it becomes R and W. A
// combined value must therefore stand before its parts to be used. Returns true when some bits
// have no name; the attribute is set even then, with the names that were found.
bool SXMLDocument::SetAttrFlags(const wchar_t *name, const NameValueEntry *table, int64_t number,
                                const wchar_t *separator) {
  std::u16string text;
  auto remaining = static_cast<uint64_t>(number);
  for (const NameValueEntry *entry = table; entry != nullptr && entry->name != nullptr; ++entry) {
    const auto bits = static_cast<uint64_t>(entry->value);
    if (bits == 0) {
      // An entry of value 0 names only the number 0: for any other number the loop ends as soon as
      // remaining reaches 0.
      if (remaining != 0) continue;
      text.clear();
      for (const wchar_t *p = entry->name; *p != 0; ++p) text.push_back(static_cast<char16_t>(*p));
      break;
    }
    // An entry is used only if all its bits are still waiting for a name, so no bit is written
    // twice.
    if ((bits & ~remaining) != 0) continue;
    if (!text.empty() && separator != nullptr) {
      for (const wchar_t *p = separator; *p != 0; ++p) text.push_back(static_cast<char16_t>(*p));
    }
    for (const wchar_t *p = entry->name; *p != 0; ++p) text.push_back(static_cast<char16_t>(*p));
    remaining &= ~bits;
    if (remaining == 0) break;
  }
  auto *value = new AttributeValue;
  value->flags = attrText;
  value->text.AssignUTF16(text.data(), static_cast<int64_t>(text.size()));
  attributes.SetValue(name, value);
  return remaining != 0;
}

void SXMLDocument::RemoveAttribute(const wchar_t *name) {
  const int64_t index = attributes.Find(name != nullptr ? name : L"");
  if (index >= 0) attributes.RemoveBetween(static_cast<uint32_t>(index), 1);
}

int64_t SXMLDocument::LookUpNameValue(const NameValueEntry *table, const wchar_t *key,
                                      int64_t defaultValue, int64_t *index) {
  if (table != nullptr && key != nullptr) {
    for (int64_t i = 0; table[i].name != nullptr; ++i) {
      if (CompareWideText(table[i].name, key) == 0) {
        if (index != nullptr) *index = i;
        return table[i].value;
      }
    }
  }
  // The index -1 lets a caller tell a missing key from an entry whose value equals the default. A
  // null table or key ends here too.
  if (index != nullptr) *index = -1;
  return defaultValue;
}

// Accepts a null node, so loops over children can pass on what they get without a test of their
// own.
bool IsXmlTag(const SXMLDocument *node, const wchar_t *tag) {
  return node != nullptr && node->type == SXMLDocument::xmlTag && SameText(node->tag, tag);
}

}  // namespace SSystem
