// The structured text and binary forms of Arrays and Dictionaries, and the object writers that
// let each write the other when nested.
#include <algorithm>

#include "rxs2/classes/rxs_array.h"
#include "rxs2/classes/rxs_dictionary.h"
#include "rxs2/classes/rxs_member_walk.h"
#include "rxs2/classes/rxs_structured_binary.h"
#include "rxs2/core/rxs_streams.h"
#include "rxs2/core/rxs_text_format.h"

namespace RXS {

namespace {

void Put(TextWriteStream *stream, const char16_t *text) { stream->Write(tRXSString(text)); }

bool OnStack(const std::vector<iRXSDispatch2 *> &stack, iRXSDispatch2 *o) {
  return std::find(stack.begin(), stack.end(), o) != stack.end();
}

// Pops on every path, an error passing through included.
class tPushed {
 public:
  tPushed(std::vector<iRXSDispatch2 *> &stack, iRXSDispatch2 *o) : stack_(stack) { stack_.push_back(o); }
  ~tPushed() { stack_.pop_back(); }

 private:
  std::vector<iRXSDispatch2 *> &stack_;
};

// The object a value writes as: its context when set, else its object.
iRXSDispatch2 *Written(const tRXSVariant &v) { return v.Context() ? v.Context() : v.Object(); }

void WriteValueText(const tRXSVariant &v, std::vector<iRXSDispatch2 *> &stack, TextWriteStream *stream,
                    const tRXSString &indent) {
  if (v.Type() == tRXSVariant::kObject)
    tRXSArrayNI::WriteObjectText(Written(v), stack, stream, indent);
  else
    stream->Write(v.AsExpressionText());
}

void WriteValueBinary(const tRXSVariant &v, std::vector<iRXSDispatch2 *> &stack, BinaryStream *stream) {
  if (v.Type() == tRXSVariant::kObject)
    tRXSArrayNI::WriteObjectBinary(Written(v), stack, stream);
  else
    WriteStructuredValue(stream, v);
}

}  // namespace

void tRXSArrayNI::WriteObjectText(iRXSDispatch2 *object, std::vector<iRXSDispatch2 *> &stack,
                                  TextWriteStream *stream, const tRXSString &indent) {
  if (object && OnStack(stack, object)) {
    Put(stream, u"null /* object recursion detected */");
    return;
  }
  if (!object) {
    Put(stream, u"null");
    return;
  }
  if (tRXSDictionaryNI *dictionary = GetDictionaryNI(object)) {
    tPushed pushed(stack, object);
    dictionary->SaveStructuredData(stack, stream, indent);
    return;
  }
  if (tRXSArrayNI *array = GetArrayNI(object)) {
    tPushed pushed(stack, object);
    array->SaveStructuredData(stack, stream, indent);
    return;
  }
  tRXSVariant v;
  v.SetObject(object, object);
  tRXSString text(u"null /* (object) \"");
  text.Append(EscapeString(v.ObjectAsString()));
  text.Append(u"\" */", 4);
  stream->Write(text);
}

void tRXSArrayNI::WriteObjectBinary(iRXSDispatch2 *object, std::vector<iRXSDispatch2 *> &stack,
                                    BinaryStream *stream) {
  if (!object || OnStack(stack, object)) {
    WriteStructuredNull(stream);
    return;
  }
  tRXSSaveStructuredDataCallback *form = GetDictionaryNI(object);
  if (!form) form = GetArrayNI(object);
  if (!form) {
    WriteStructuredNull(stream);
    return;
  }
  tPushed pushed(stack, object);
  form->SaveStructuredBinary(stack, stream);
}

void tRXSArrayNI::SaveStructuredData(std::vector<iRXSDispatch2 *> &stack, TextWriteStream *stream,
                                     const tRXSString &indent) {
  Put(stream, u"(const) [\n");
  tRXSString inner(indent);
  inner.Append(u" ", 1);
  // Read by index: writing an object's text may run script that changes this Array.
  for (size_t i = 0; i < Items.size(); ++i) {
    tRXSVariant element(Items[i]);
    stream->Write(inner);
    WriteValueText(element, stack, stream, inner);
    Put(stream, i + 1 < Items.size() ? u",\n" : u"\n");
  }
  stream->Write(indent);
  Put(stream, u"]");
}

void tRXSArrayNI::SaveStructuredBinary(std::vector<iRXSDispatch2 *> &stack, BinaryStream *stream) {
  WriteStructuredArrayHeader(stream, uint32_t(Items.size()));
  // The header announced this many: a changed Array still writes that many records.
  size_t announced = Items.size();
  for (size_t i = 0; i < announced; ++i) {
    tRXSVariant element = i < Items.size() ? Items[i] : tRXSVariant();
    WriteValueBinary(element, stack, stream);
  }
}

void tRXSDictionaryNI::SaveStructuredData(std::vector<iRXSDispatch2 *> &stack, TextWriteStream *stream,
                                          const tRXSString &indent) {
  Put(stream, u"(const) %[\n");
  tRXSString inner(indent);
  inner.Append(u" ", 1);
  bool first = true;
  if (Owner) {
    WalkVisibleMembers(Owner, [&](const tRXSVariant &name, const tRXSVariant &, const tRXSVariant &value) {
      if (!first) Put(stream, u",\n");
      first = false;
      stream->Write(inner);
      Put(stream, u"\"");
      stream->Write(EscapeString(name.AsStringValue()));
      Put(stream, u"\" => ");
      WriteValueText(value, stack, stream, inner);
    });
  }
  if (!first) Put(stream, u"\n");
  stream->Write(indent);
  Put(stream, u"]");
}

void tRXSDictionaryNI::SaveStructuredBinary(std::vector<iRXSDispatch2 *> &stack, BinaryStream *stream) {
  if (!Owner) {
    WriteStructuredMapHeader(stream, 0);
    return;
  }
  uint32_t count = 0;
  WalkVisibleMembers(Owner, [&](const tRXSVariant &, const tRXSVariant &, const tRXSVariant &) { ++count; });
  WriteStructuredMapHeader(stream, count);
  // A script run by a value's text cannot reach here; still, never write more entries than the
  // header announced.
  uint32_t written = 0;
  WalkVisibleMembers(Owner, [&](const tRXSVariant &name, const tRXSVariant &, const tRXSVariant &value) {
    if (written == count) return;
    ++written;
    tRXSVariant key(name);
    if (key.Type() != tRXSVariant::kString) key.SetString(u"");
    WriteStructuredValue(stream, key);
    WriteValueBinary(value, stack, stream);
  });
}

}  // namespace RXS
