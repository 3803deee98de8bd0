// The one XML type of the system library: the same class is a document, an element and every
// other node (text, CDATA, comment), told apart by its type. A read document is an element of
// type none whose children are the file's top-level nodes. Attributes are kept sorted by name
// with cached typed values. The class is also a parser-error sink that traces under the name
// "xml parser", so a caller may pass the document itself as the error interface of a read.
//
// Reading is forgiving (errors are reported and the read carries on) but bounded: elements
// nest at most kMaxDepth deep and entity references expand to at most kMaxEntityExpansion
// units per read.
#pragma once

#include <cstdint>

#include "system/object/s_array.h"
#include "system/object/s_object.h"
#include "system/string/s_parser_error_tracer.h"
#include "system/string/s_string.h"

namespace SSystem {

class SFileInterface;
class SOutputStream;
class SStringMap;
class SStringParser;

class SXMLDocument : public SObject, public SParserErrorTracer {
  BSL_DECLARE_RUNTIME_CLASS(SXMLDocument)

 public:
  enum ElementType : int32_t {
    xmlNone = 0,
    xmlTag = 1,
    xmlText = 2,
    xmlCDATA = 3,
    xmlComment = 4,
  };
  enum AttributeFlag : uint32_t {
    attrText = 1,
    attrInteger = 2,
    attrHexInteger = 4,
    attrReal = 8,
  };
  static constexpr uint32_t kMaxDepth = 256;
  static constexpr uint64_t kMaxEntityExpansion = 4u << 20;

  struct AttributeValue {
    uint32_t flags = attrText;
    int64_t integer = 0;
    uint64_t hexInteger = 0;
    double real = 0;
    SString text;
  };

  struct Attribute {
    SString name;
    AttributeValue *value = nullptr;  // owned; may be null
    Attribute() = default;
    Attribute(const Attribute &) = delete;
    Attribute &operator=(const Attribute &) = delete;
    ~Attribute() { delete value; }
  };

  // Sorted by name (UTF-16 units, unit by unit; a prefix comes first); names unique.
  class AttributeTable : public SObjectArray<Attribute> {
   public:
    // Binary search: the index of the name, or -1 with the insertion point in `insertAt`.
    int64_t Find(const wchar_t *name, uint32_t *insertAt = nullptr) const;
    int64_t FindUTF16(const char16_t *name, uint32_t length, uint32_t *insertAt = nullptr) const;
    // Stores the value record (taken over) under the name; an existing entry keeps its place
    // and gets the new record. Returns the index, or -1 when the table cannot grow (the
    // record is then deleted).
    int64_t SetValue(const wchar_t *name, AttributeValue *value);
    int64_t SetValueUTF16(const SString &name, AttributeValue *value);
    // Deletes entries beyond the count, or adds null slots.
    void Resize(uint32_t count);

   private:
    int64_t Insert(uint32_t at, SString &&name, AttributeValue *value);
  };

  // {name, value} rows ended by a row whose name is null.
  struct NameValueEntry {
    const wchar_t *name;
    int64_t value;
  };

  SXMLDocument();
  SXMLDocument(const SXMLDocument &other);
  SXMLDocument &operator=(const SXMLDocument &) = delete;
  ~SXMLDocument() override;

  // A new empty node of the kind this document makes, owned by the caller.
  virtual SXMLDocument *CreateElement();
  const char *GetParserName() const override { return "xml parser"; }

  // Deep copy of type, tag, contents, attributes (with caches) and children; the attached
  // object stays as it was.
  void CopyFrom(const SXMLDocument &source);
  void Clear();
  void RemoveAllAttributes();
  void RemoveAllElements();
  // Type tag and the tag name (null: null tag).
  void SetTag(const wchar_t *tag);

  // Children.
  uint32_t GetChildCount() const { return children.GetLength(); }
  SXMLDocument *GetChildAt(uint32_t index) const {
    return index < children.GetLength() ? children[index] : nullptr;
  }
  // The first child from `start` on with this type and exactly this tag (null: empty tag).
  SXMLDocument *FindElement(int32_t type, const wchar_t *tag, uint32_t start = 0) const;
  // FindElement, or a new child of that type and tag appended at the end.
  SXMLDocument *ProvideElement(int32_t type, const wchar_t *tag, uint32_t start = 0);
  // A new tag element appended at the end of the children; null when the array cannot grow.
  SXMLDocument *AddElement(const wchar_t *tag);
  SXMLDocument *AddTextElement(const wchar_t *text, int32_t type = xmlText);
  // The first tag-less child of the type gets the text; without one a child is added.
  SXMLDocument *SetTextElement(const wchar_t *text, int32_t type = xmlText);
  // Text and CDATA contents, concatenated through tags; comments give nothing.
  SString GetInnerText() const;
  // '\'-separated path: leading parts are child tags; the last names an attribute of the
  // element reached or, failing that, a child tag holding exactly one text or CDATA node.
  // Points into the tree; null when nothing matches.
  SString *FindTagPath(const wchar_t *path);

  // Attributes. Getters return the default for a missing attribute or one without a value;
  // the number getters cache a parsed value and return the default on a parse error.
  SString GetAttrString(const wchar_t *name, const wchar_t *defaultText = nullptr) const;
  int64_t GetAttrInteger(const wchar_t *name, int64_t defaultValue) const;
  uint64_t GetAttrHexInteger(const wchar_t *name, uint64_t defaultValue) const;
  double GetAttrReal(const wchar_t *name, double defaultValue) const;
  // C-style literal (0 octal, 0x hexadecimal, radix letters); never cached.
  int64_t GetAttrIntegerLiteral(const wchar_t *name, int64_t defaultValue) const;
  int64_t GetAttrEnum(const wchar_t *name, const NameValueEntry *table, int64_t defaultValue) const;
  int64_t GetAttrFlags(const wchar_t *name, const NameValueEntry *table, int64_t defaultValue,
                       const wchar_t *delimiters) const;
  void SetAttrString(const wchar_t *name, const wchar_t *text);
  void SetAttrInteger(const wchar_t *name, int64_t value);
  void SetAttrHexInteger(const wchar_t *name, uint64_t value);
  void SetAttrReal(const wchar_t *name, double value);
  // True when bits of the value remained that no entry named.
  bool SetAttrFlags(const wchar_t *name, const NameValueEntry *table, int64_t value,
                    const wchar_t *separator);
  void RemoveAttribute(const wchar_t *name);
  // The value record of the attribute, or null.
  AttributeValue *FindAttribute(const wchar_t *name) const;
  // The attribute's text, or null when it is missing or has no value record.
  const SString *FindAttrText(const wchar_t *name) const {
    const AttributeValue *value = FindAttribute(name);
    return value != nullptr ? &value->text : nullptr;
  }

  static int64_t LookUpNameValue(const NameValueEntry *table, const wchar_t *key,
                                 int64_t defaultValue, int64_t *index = nullptr);

  // The object a user hangs on the element; owned and deleted by Clear and the destructor.
  BSLObject *GetAttachedObject() const { return attachedObject_; }
  void SetAttachedObject(BSLObject *object);

  // Reading (code: text encoding, -1 detects; a declaration overrides it). The error
  // interface must not be null. 0 when no error was counted, 1 otherwise; ReadFile gives 1
  // without a message when the file cannot be opened.
  int32_t ReadFile(const wchar_t *path, SParserErrorInterface *errors, int32_t code);
  int32_t ReadDocument(SFileInterface *file, SParserErrorInterface *errors, int32_t code);
  // The steps of the reader; each returns the number of errors it reported.
  int64_t ParseElement(SStringParser &parser, SStringMap &entities, SParserErrorInterface *errors);
  int64_t ParseNode(SStringParser &parser, SStringMap &entities, SParserErrorInterface *errors);
  int64_t ParseAttributes(SStringParser &parser, SStringMap &entities, SParserErrorInterface *errors);
  static int64_t ReadName(SString &name, SStringParser &parser, SParserErrorInterface *errors);
  static int64_t ReadAttributeValue(SString &value, SStringParser &parser, SStringMap &entities,
                                    SParserErrorInterface *errors);
  static int64_t ParseDeclaration(SStringParser &parser, SStringMap &entities,
                                  SParserErrorInterface *errors);
  static void DecodeEntities(SString &text, const SStringMap &entities);

  // Writing: one node per line, tabs for depth, CR LF line ends (code: 0 to 5). Results are
  // 0, or 1 when the file cannot be opened or the stream refused data.
  int32_t WriteFile(const wchar_t *path, int32_t depth, int32_t code);
  int32_t WriteDocument(SFileInterface *file, int32_t depth, int32_t code);
  int32_t WriteElement(SFileInterface *file, int32_t depth, int32_t code);
  int32_t GetXMLText(SString &text, int32_t depth);
  static void EscapeText(SString &out, const SString &text, int32_t depth);

  // The fields, for direct access.
  int32_t type = xmlNone;
  // The 1-based line of the text the node was read from where the node starts (its '<'), for
  // reports that point into a file; 0 for a node not read from text.
  int32_t line = 0;
  SString tag;
  SString contents;
  AttributeTable attributes;
  SObjectArray<SXMLDocument> children;
  const BSLClassRecord *classRecord = &kClassRecord;

 private:
  friend class XMLReader;
  friend class XMLWriter;

  BSLObject *attachedObject_ = nullptr;
};

// True when the node is an element whose tag is exactly `tag` (case counts).
bool IsXmlTag(const SXMLDocument *node, const wchar_t *tag);

}  // namespace SSystem
