// One node of a description tree, the base library's in-memory form of an XML document:
// a tag (element name), a contents text, a table of named text attributes sorted by name,
// and the child nodes it owns. Text nodes have an empty tag, comment nodes the tag "!--".
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "base/e_obj_array.h"
#include "base/e_tag_sort_array.h"
#include "base/e_wide_string.h"

class BSLFileObject;

class EDescription : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(EDescription)

 public:
  class EStreamXMLString;  // the XML reader (e_description_xml_reader.h)

  using AttributeTable = EWStrTagArray<EWideString>;

  EDescription() = default;
  ~EDescription() override;
  EDescription(const EDescription&) = delete;
  EDescription& operator=(const EDescription&) = delete;

  // A new empty node, not attached. The XML reader makes every element and text node
  // through this, so a derived tree can create nodes of its own class.
  virtual EDescription* CreateDescription();
  // Hooks of the XML reader, called once per syntax error and per tolerated fault with a
  // UTF-8 message. The base class ignores them and returns 0.
  virtual int ReportError(const char* message);
  virtual int ReportWarning(const char* message);

  // Attribute readers; names are zero-terminated wide texts, null meaning the empty name.
  // The text read as an integer with an optional radix letter (H, O); default when
  // missing, empty or not a number.
  virtual std::int32_t GetAttrInteger(const wchar_t* name, std::int32_t defaultValue);
  // The text read as hexadecimal digits; default only when the attribute is missing.
  virtual std::int32_t GetAttrHexInteger(const wchar_t* name, std::int32_t defaultValue);
  virtual double GetAttrReal(const wchar_t* name, double defaultValue);
  // A copy of the text (also when empty), else of the default (null: empty).
  virtual EWideString GetAttrString(const wchar_t* name, const wchar_t* defaultValue);

  // Attribute writers: an existing value is replaced, a new name inserted in order.
  // Decimal for -32768..32768, else eight hex digits with a radix letter ("00008001H").
  virtual void SetAttrInteger(const wchar_t* name, std::int32_t value);
  // Exactly eight upper-case hexadecimal digits.
  virtual void SetAttrHexInteger(const wchar_t* name, std::int32_t value);
  virtual void SetAttrReal(const wchar_t* name, double value);
  virtual void SetAttrString(const wchar_t* name, const wchar_t* text);

  // The first child from index start on whose tag equals tag (ASCII letters without case;
  // null matches an empty tag), or a new child with that tag appended.
  EDescription* GetOrCreateDescription(int start, const wchar_t* tag);

  // Writes this node and its subtree as XML lines (e_description_xml_writer.cpp).
  // Modes: 0 entity-escaped attribute values, 1 backslash-escaped ones, 2 an XML
  // declaration and then mode 0. Returns 0.
  int WriteXML(BSLFileObject* file, int depth, int mode, std::uint32_t encoding);

  // Removes every attribute and child.
  void ClearAttributesAndChildren();
  // Appends a child it then owns; sets its parent. False when it could not be stored (the
  // child is then deleted).
  bool AppendChild(EDescription* child);

  EDescription* GetParent() const { return parent_; }
  void SetParent(EDescription* parent) { parent_ = parent; }
  EWideString& GetTag() { return tag_; }
  const EWideString& GetTag() const { return tag_; }
  EWideString& GetContents() { return contents_; }
  const EWideString& GetContents() const { return contents_; }
  AttributeTable& GetAttributes() { return attributes_; }
  const AttributeTable& GetAttributes() const { return attributes_; }
  EObjArray<EDescription>& GetChildren() { return children_; }
  const EObjArray<EDescription>& GetChildren() const { return children_; }

  // The value of an attribute, or null.
  const EWideString* FindAttribute(const wchar_t* name) const;

 protected:
  void StoreAttribute(const wchar_t* name, const EWideString& value);

  EDescription* parent_ = nullptr;
  EWideString tag_;
  EWideString contents_;
  AttributeTable attributes_;
  EObjArray<EDescription> children_;
};
