// The natives behind the script classes XMLDocParser and XMLDocument, which game data declares
// with bodiless native members. Each is registered under its fixed name at start-up, the
// parser's fifteen first, in the order of the script interface.
#include <algorithm>
#include <cstring>
#include <memory>

#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/stdlib/file/l_buffered_file.h"
#include "sorvath/stdlib/stream/l_output_stream.h"
#include "sorvath/stdlib/xml/l_xml_doc_parser_obj.h"
#include "sorvath/stdlib/xml/l_xml_document.h"
#include "sorvath/text/l_directory.h"
#include "sorvath/text/l_pure_file.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

// Raised both for a null argument and for one whose native object is of another class, so a script
// cannot tell the two apart by the message.
constexpr const char32_t *kNullMessage = U"null ポインタを参照しています";
constexpr const char32_t *kNullException = U"NullPointerException";

using NodePtr = LXMLDocument::Ptr;

// Takes the next argument as a T. The result is null, with no exception, when the argument holds
// no native object or one of another class. A native that accepts null calls this directly; the
// others go through Need.
template <typename T>
std::shared_ptr<T> NextAs(LArgumentReader &args) {
  // The cast pointer shares ownership, so the object lives at least until the native lets go of
  // it, whatever the script drops meanwhile.
  return std::dynamic_pointer_cast<T>(args.NextNativeObject());
}

// this (or a marked object argument) of the class the native needs; null after the exception.
template <typename T>
std::shared_ptr<T> Need(LContext &context, LArgumentReader &args) {
  // The argument is consumed even when the cast fails. Callers must return on null, since the
  // exception is already raised and there is no object to work on.
  std::shared_ptr<T> object = NextAs<T>(args);
  if (!object) context.ThrowException(kNullMessage, kNullException);
  return object;
}

// Keeps the low 32 bits: a script value of 4294967312 (2^32 + 16) arrives as 16, while -1 stays
// -1.
int32_t NextInt(LArgumentReader &args) { return static_cast<int32_t>(args.NextInteger()); }

void ResultText(LContext &context, LString text) {
  // The local pointer holds the new string object until the result has been set.
  LObjPtr made = LObjPtr::Adopt(new LStringObj(context.m_pVM->m_pStringClass, std::move(text)));
  context.SetResultObject(made.Get());
}

// A node in a new XMLDocument object; no node (or no declared class) gives null.
void ResultNode(LContext &context, NodePtr node) {
  // A null node skips the lookup and takes the same path as a missing class, so callers may pass
  // on whatever a search returned without testing it.
  LClass *cls = node ? context.m_pVM->GetClassPathAs(U"XMLDocument") : nullptr;
  if (cls == nullptr) {
    context.SetResultObject(nullptr);
    return;
  }
  // Each call wraps the node in a fresh script object. Asking twice for child 0 gives two objects
  // over one node: a change through either shows in both, yet the script objects differ.
  // findElementPtr therefore has to compare the nodes inside.
  LObjPtr made = LObjPtr::Adopt(new LNativeObj(cls));
  static_cast<LNativeObj *>(made.Get())->SetNativeObject(std::move(node));
  context.SetResultObject(made.Get());
}

// Gives an assignment its left side as the value. A second reader is opened because the native's
// own has already moved past the first argument. The script object itself is returned, not a new
// wrapper of the kind ResultNode makes.
void ResultThis(LContext &context) {
  LArgumentReader args(context);
  LObjPtr self = args.NextObject();
  context.SetResultObject(self.Get());
}

// The constructors attach the new object first, then read this back.
template <typename T>
std::shared_ptr<T> Construct(LContext &context, LArgumentReader &args, std::shared_ptr<T> made) {
  // Read as a plain script object and not through Need: a new object has no native object attached
  // yet, so Need would raise the exception here.
  LObjPtr self = args.NextObject();
  if (auto *native = dynamic_cast<LNativeObj *>(self.Get())) native->SetNativeObject(made);
  std::shared_ptr<Object> held;
  // Reading back checks that the attachment worked. If this is not an LNativeObj, nothing was
  // attached, held stays empty and the caller gets null with the exception raised.
  if (auto *native = dynamic_cast<LNativeObj *>(self.Get())) held = native->GetNativeObject();
  std::shared_ptr<T> back = std::dynamic_pointer_cast<T>(held);
  if (!back) context.ThrowException(kNullMessage, kNullException);
  return back;
}

// Strict text is written as it is; otherwise the writer indents.
const char32_t *IndentOf(const LXMLDocParser &parser) { return parser.strictText ? nullptr : U""; }

// --- XMLDocParser ---

void Parser_init(LContext &context) {
  LArgumentReader args(context);
  // The parser starts on an empty text; a script can give it one later by assigning a string.
  Construct(context, args, std::make_shared<LXMLDocParserObj>(LString()));
}

void Parser_init_1(LContext &context) {
  LArgumentReader args(context);
  auto parser = Construct(context, args, std::make_shared<LXMLDocParserObj>(LString()));
  // Construct has consumed this, so NextString yields the first declared argument. The text is
  // read only when the parser was attached.
  if (parser) parser->AssignText(args.NextString());
}

void Parser_assignParser(LContext &context) {
  LArgumentReader args(context);
  // Both sides are checked, in argument order, before anything is assigned, so a null source
  // leaves the target parser as it was.
  auto parser = Need<LXMLDocParserObj>(context, args);
  if (!parser) return;
  auto source = Need<LXMLDocParserObj>(context, args);
  if (!source) return;
  parser->AssignParserObj(*source);
  ResultThis(context);
}

void Parser_assignText(LContext &context) {
  LArgumentReader args(context);
  auto parser = Need<LXMLDocParserObj>(context, args);
  if (!parser) return;
  // The same call the constructor with a text makes, so one parser object can be given another
  // text.
  parser->AssignText(args.NextString());
  ResultThis(context);
}

void Parser_parseDocument(LContext &context) {
  LArgumentReader args(context);
  // When the parser returns no node the script receives null, not an exception; the error count
  // and message are asked for through their own natives.
  if (auto parser = Need<LXMLDocParser>(context, args)) ResultNode(context, parser->ParseDocument());
}

void Parser_parseElement(LContext &context) {
  LArgumentReader args(context);
  if (auto parser = Need<LXMLDocParser>(context, args)) ResultNode(context, parser->ParseElement());
}

void Parser_getErrorCount(LContext &context) {
  LArgumentReader args(context);
  if (auto parser = Need<LXMLDocParser>(context, args)) context.SetResultInteger(static_cast<int64_t>(parser->errorCount));
}

void Parser_getErrorMessage(LContext &context) {
  LArgumentReader args(context);
  // This needs LXMLDocParserObj, the class the constructors attach, because the message is read
  // through it; the error count is read through LXMLDocParser.
  if (auto parser = Need<LXMLDocParserObj>(context, args)) ResultText(context, parser->errorMessage);
}

void Parser_saveToFile(LContext &context) {
  LArgumentReader args(context);
  auto parser = Need<LXMLDocParser>(context, args);
  if (!parser) return;
  // Arguments must be read in their declared order, here path, document, width. All of them are
  // read before any output is made, so a null document leaves the file untouched.
  const LString path = args.NextString();
  auto document = Need<LXMLDocument>(context, args);
  if (!document) return;
  // The width is unsigned from here on: a script's -1 becomes 18446744073709551615, not a value
  // below zero.
  const auto width = static_cast<uint64_t>(args.NextInteger());
  // A tree the reader could not take back is not saved; the old file stays.
  if (LXMLDocParser::IsDeeperThanReadable(*document)) {
    // The script sees the same false here as when replacing the file fails, and no exception in
    // this case.
    context.SetResultBoolean(false);
    return;
  }
  // The whole text is made in memory, then replaces the file at once.
  auto bytes = LArrayBufStorage::Make(0);
  {
    // The file object writes into the storage that this function also holds, so the text outlives
    // the stream. The inner block destroys the stream before the bytes are read below, so anything
    // its destructor still writes is included.
    LOutputUTF8Stream stream(std::make_shared<LBufferedFile>(LPureFile::modeReadWrite, bytes, nullptr, U"", nullptr));
    LXMLDocParser::Serialize(stream, *document, width, IndentOf(*parser));
  }
  context.SetResultBoolean(ReplaceFileGlobal(path.c_str(), bytes->data(), bytes->size()));
}

void Parser_serialize(LContext &context) {
  LArgumentReader args(context);
  auto parser = Need<LXMLDocParser>(context, args);
  if (!parser) return;
  // The stream belongs to the script and is not closed here, so several documents can be written
  // to it in turn. No result is set.
  auto out = Need<LOutputStream>(context, args);
  if (!out) return;
  auto document = Need<LXMLDocument>(context, args);
  if (!document) return;
  const auto width = static_cast<uint64_t>(args.NextInteger());
  LXMLDocParser::Serialize(*out, *document, width, IndentOf(*parser));
}

void Parser_serializeToString(LContext &context) {
  LArgumentReader args(context);
  auto parser = Need<LXMLDocParser>(context, args);
  if (!parser) return;
  auto document = Need<LXMLDocument>(context, args);
  if (!document) return;
  const auto width = static_cast<uint64_t>(args.NextInteger());
  auto store = LArrayBufStorage::Make(0);
  // Sets aside room before writing starts. It does not decide the length of the result, which is
  // taken from the file afterwards.
  store->reserve(256);
  // Kept in a local, unlike in saveToFile, because its length is asked for after the stream is
  // gone.
  auto file = std::make_shared<LBufferedFile>(LPureFile::modeWrite, store, nullptr, U"", nullptr);
  {
    LOutputUTF8Stream stream(file);
    LXMLDocParser::Serialize(stream, *document, width, IndentOf(*parser));
  }
  const int64_t length = file->GetLength();
  // The smaller of file length and store size keeps FromUtf8 inside the store: a length of 300
  // over a store of 256 gives 256. The negative test must come before the cast, since -1 as size_t
  // would be huge and min would then pick the whole store instead of 0.
  const size_t bytes = length < 0 ? 0 : std::min(store->size(), static_cast<size_t>(length));
  LString text;
  text.FromUtf8(store->data(), bytes);
  ResultText(context, std::move(text));
}

void Parser_isStrictText(LContext &context) {
  LArgumentReader args(context);
  if (auto parser = Need<LXMLDocParser>(context, args)) context.SetResultBoolean(parser->strictText);
}

void Parser_setStrictText(LContext &context) {
  LArgumentReader args(context);
  // The flag stays with the parser and affects its later calls: the serializing natives stop
  // passing an indent, and encoding and decoding follow it too.
  if (auto parser = Need<LXMLDocParser>(context, args)) parser->strictText = args.NextBoolean();
}

void Parser_encodeXMLString(LContext &context) {
  LArgumentReader args(context);
  auto parser = Need<LXMLDocParser>(context, args);
  if (!parser) return;
  const LString text = args.NextString();
  // Read even when strict text leaves it unused. Each read has its own statement because C++ does
  // not fix the order in which the arguments of one call are evaluated.
  const LString indent = args.NextString();
  ResultText(context, LXMLDocParser::EncodeXMLString(text.Text(), parser->strictText ? nullptr : indent.c_str()));
}

void Parser_decodeXMLString(LContext &context) {
  LArgumentReader args(context);
  auto parser = Need<LXMLDocParser>(context, args);
  if (!parser) return;
  const LString text = args.NextString();
  // The parser's own entities go into the decoding, so the same text can decode differently on two
  // parsers.
  ResultText(context, LXMLDocParser::DecodeXMLString(text.Text(), parser->strictText, &parser->entities));
}

// --- XMLDocument ---

void Doc_init(LContext &context) {
  LArgumentReader args(context);
  // A default node is of type typeDocument, with no tag, text, attributes or children.
  Construct(context, args, std::make_shared<LXMLDocument>());
}

void Doc_init_1(LContext &context) {
  LArgumentReader args(context);
  // The node is attached before the source is checked, so a null source raises the exception but
  // leaves this holding an empty document node.
  auto node = Construct(context, args, std::make_shared<LXMLDocument>());
  if (!node) return;
  auto source = Need<LXMLDocument>(context, args);
  // Children are shared, not cloned: a tag set on child 0 of one node shows in the other. The
  // child lists themselves are separate, so adding a child to one does not add it to the other.
  if (source) *node = *source;
}

void Doc_assign(LContext &context) {
  LArgumentReader args(context);
  auto node = Need<LXMLDocument>(context, args);
  if (!node) return;
  auto source = Need<LXMLDocument>(context, args);
  if (!source) return;
  *node = *source;
  ResultThis(context);
}

void Doc_getType(LContext &context) {
  LArgumentReader args(context);
  if (auto node = Need<LXMLDocument>(context, args)) context.SetResultInteger(static_cast<int64_t>(node->type));
}

void Doc_setType(LContext &context) {
  LArgumentReader args(context);
  // The number is stored as unsigned, -1 becoming 4294967295. findElement converts its type
  // argument the same way, so a search for -1 still matches such a node.
  if (auto node = Need<LXMLDocument>(context, args)) node->type = static_cast<uint32_t>(NextInt(args));
}

void Doc_getTag(LContext &context) {
  LArgumentReader args(context);
  if (auto node = Need<LXMLDocument>(context, args)) ResultText(context, node->tag);
}

void Doc_setTag(LContext &context) {
  LArgumentReader args(context);
  auto node = Need<LXMLDocument>(context, args);
  if (!node) return;
  // The tag comes before the type in the argument list, so it is read into a local first. The
  // node's text is left alone: a text node turned into a tag still returns its old text from
  // getText.
  LString tag = args.NextString();
  node->type = static_cast<uint32_t>(NextInt(args));
  node->tag = std::move(tag);
}

void Doc_getText(LContext &context) {
  LArgumentReader args(context);
  if (auto node = Need<LXMLDocument>(context, args)) ResultText(context, node->text);
}

void Doc_setText(LContext &context) {
  LArgumentReader args(context);
  auto node = Need<LXMLDocument>(context, args);
  if (!node) return;
  // Mirrors setTag, with the text read first and the tag left as it was.
  LString text = args.NextString();
  node->type = static_cast<uint32_t>(NextInt(args));
  node->text = std::move(text);
}

void Doc_hasAttribute(LContext &context) {
  LArgumentReader args(context);
  auto node = Need<LXMLDocument>(context, args);
  if (!node) return;
  const LString name = args.NextString();
  // Tells an absent attribute from one whose value happens to equal the default passed to
  // getAttrString.
  context.SetResultBoolean(node->attributes.count(name.Text()) != 0);
}

void Doc_removeAttribute(LContext &context) {
  LArgumentReader args(context);
  auto node = Need<LXMLDocument>(context, args);
  if (!node) return;
  const LString name = args.NextString();
  // A map holds a name at most once, so erase returns 1 or 0, and the script gets true only if the
  // attribute was there.
  context.SetResultBoolean(node->attributes.erase(name.Text()) != 0);
}

void Doc_removeAllAttributes(LContext &context) {
  LArgumentReader args(context);
  if (auto node = Need<LXMLDocument>(context, args)) {
    // The values and the order list are separate containers. Both are emptied, so names ordered
    // earlier do not carry over to attributes set later.
    node->attributes.clear();
    node->attrOrder.clear();
  }
}

void Doc_getAttrString(LContext &context) {
  LArgumentReader args(context);
  auto node = Need<LXMLDocument>(context, args);
  if (!node) return;
  const LString name = args.NextString();
  const LString byDefault = args.NextString();
  ResultText(context, node->GetAttrString(name, byDefault));
}

void Doc_getAttrInteger(LContext &context) {
  LArgumentReader args(context);
  auto node = Need<LXMLDocument>(context, args);
  if (!node) return;
  // Three locals fix the order of the reads as name, default, radix; reading them inside the call
  // below would leave that order to the compiler.
  const LString name = args.NextString();
  const int64_t byDefault = args.NextInteger();
  const int radix = NextInt(args);
  context.SetResultInteger(node->GetAttrInteger(name, byDefault, radix));
}

void Doc_getAttrNumber(LContext &context) {
  LArgumentReader args(context);
  auto node = Need<LXMLDocument>(context, args);
  if (!node) return;
  const LString name = args.NextString();
  // The name has already been read, so the one read left inside the call cannot change places with
  // another.
  context.SetResultDouble(node->GetAttrNumber(name, args.NextDouble()));
}

void Doc_setAttrString(LContext &context) {
  LArgumentReader args(context);
  auto node = Need<LXMLDocument>(context, args);
  if (!node) return;
  const LString name = args.NextString();
  node->SetAttrString(name, args.NextString());
}

void Doc_setAttrInteger(LContext &context) {
  LArgumentReader args(context);
  auto node = Need<LXMLDocument>(context, args);
  if (!node) return;
  const LString name = args.NextString();
  const int64_t value = args.NextInteger();
  // An unusable radix is replaced, not refused: with 0, 1 or 40 the value 255 is stored in decimal
  // as 255.
  int radix = NextInt(args);
  // The digits exist for radixes 2 to 36 only.
  if (radix < 2 || radix > 36) radix = 10;
  // Attributes hold only text, and the radix is not kept with it. A value written in radix 16 must
  // be read by getAttrInteger with 16 again to come back the same.
  node->SetAttrString(name, LString::IntegerOf(value, 0, radix));
}

void Doc_setAttrNumber(LContext &context) {
  LArgumentReader args(context);
  auto node = Need<LXMLDocument>(context, args);
  if (!node) return;
  const LString name = args.NextString();
  // The number is turned into text before it is stored, so getAttrString can read it as well as
  // getAttrNumber.
  node->SetAttrString(name, LString::NumberOf(16, true, args.NextDouble()));
}

void Doc_addAttrOrder(LContext &context) {
  LArgumentReader args(context);
  if (auto node = Need<LXMLDocument>(context, args)) node->AddAttrOrder(args.NextString());
}

void Doc_getElementCount(LContext &context) {
  LArgumentReader args(context);
  // Counts children of every type, not just tags, and so gives the bound for the indexes that
  // getElementAt and removeElementAt accept.
  if (auto node = Need<LXMLDocument>(context, args)) context.SetResultInteger(static_cast<int64_t>(node->elements.size()));
}

void Doc_getElementAt(LContext &context) {
  LArgumentReader args(context);
  auto node = Need<LXMLDocument>(context, args);
  if (!node) return;
  // As unsigned, one comparison covers both ends: -1 becomes the largest 64-bit value, fails the
  // test and gives null, as an index past the end does.
  const auto index = static_cast<uint64_t>(args.NextInteger());
  ResultNode(context, index < node->elements.size() ? node->elements[index] : nullptr);
}

void Doc_getTagAs(LContext &context) {
  LArgumentReader args(context);
  auto node = Need<LXMLDocument>(context, args);
  if (!node) return;
  const LString tag = args.NextString();
  ResultNode(context, node->GetTagAs(tag, static_cast<size_t>(args.NextInteger())));
}

void Doc_getTextElement(LContext &context) {
  LArgumentReader args(context);
  if (auto node = Need<LXMLDocument>(context, args)) {
    ResultText(context, node->GetTextElement(static_cast<size_t>(args.NextInteger())));
  }
}

void Doc_findElement(LContext &context) {
  LArgumentReader args(context);
  auto node = Need<LXMLDocument>(context, args);
  if (!node) return;
  const auto type = static_cast<uint32_t>(NextInt(args));
  const LString tag = args.NextString();
  // The search starts here, so passing the last result plus one continues it. With children tag a,
  // text, tag b, tag a, looking for tag a from 1 passes over 1 and 2 and returns 3. A negative
  // start becomes huge, the loop never runs and the result is -1.
  const auto first = static_cast<uint64_t>(args.NextInteger());
  int64_t found = -1;
  for (uint64_t i = first; i < node->elements.size(); ++i) {
    const NodePtr &child = node->elements[i];
    // Type and tag must both match, so a search for nodes that are not tags must still pass the
    // tag text they carry.
    if (child && child->type == type && child->tag.Text() == tag.Text()) {
      found = static_cast<int64_t>(i);
      break;
    }
  }
  context.SetResultInteger(found);
}

void Doc_findElementPtr(LContext &context) {
  LArgumentReader args(context);
  auto node = Need<LXMLDocument>(context, args);
  if (!node) return;
  // NextAs and not Need: a null element is a fair question here and is answered with -1.
  auto element = NextAs<LXMLDocument>(args);
  int64_t found = -1;
  for (size_t i = 0; element && i < node->elements.size(); ++i) {
    // Compares node identity, not content, so an equal copy is not found. The loop's test of
    // element keeps a null argument from matching an empty slot.
    if (node->elements[i] == element) {
      found = static_cast<int64_t>(i);
      break;
    }
  }
  context.SetResultInteger(found);
}

// A node placed below itself would make the tree a cycle: the writer would never end and the
// nodes never be freed, so such an insertion is refused.
void Doc_addElement(LContext &context) {
  LArgumentReader args(context);
  auto node = Need<LXMLDocument>(context, args);
  if (!node) return;
  auto element = Need<LXMLDocument>(context, args);
  // The node is shared with the script object that was passed in, not copied, and may be listed
  // more than once. A null element raises the exception, while one refused by CanHoldChild is
  // ignored silently.
  if (element && node->CanHoldChild(element.get())) node->elements.push_back(element);
}

void Doc_insertElement(LContext &context) {
  LArgumentReader args(context);
  auto node = Need<LXMLDocument>(context, args);
  if (!node) return;
  const auto index = static_cast<uint64_t>(args.NextInteger());
  auto element = Need<LXMLDocument>(context, args);
  if (!element || !node->CanHoldChild(element.get())) return;
  // An index outside the list appends. With three children, 1 inserts before the second, while 3,
  // 7 and -1 (huge as unsigned) all insert at the end.
  const size_t at = index < node->elements.size() ? static_cast<size_t>(index) : node->elements.size();
  node->elements.insert(node->elements.begin() + static_cast<std::ptrdiff_t>(at), element);
}

void Doc_createTagAs(LContext &context) {
  LArgumentReader args(context);
  auto node = Need<LXMLDocument>(context, args);
  if (!node) return;
  const LString tag = args.NextString();
  ResultNode(context, node->CreateTagAs(tag, static_cast<size_t>(args.NextInteger())));
}

void Doc_removeElementAt(LContext &context) {
  LArgumentReader args(context);
  auto node = Need<LXMLDocument>(context, args);
  if (!node) return;
  const auto index = static_cast<uint64_t>(args.NextInteger());
  // An index outside the list changes nothing and raises nothing. Later children move down by one:
  // after removing 1, the former child 2 is at 1, so a loop that removes several should run from
  // the end.
  if (index < node->elements.size()) node->elements.erase(node->elements.begin() + static_cast<std::ptrdiff_t>(index));
}

void Doc_removeAllElements(LContext &context) {
  LArgumentReader args(context);
  // Gives up this node's shares only; a child still held by a script object or another parent
  // lives on.
  if (auto node = Need<LXMLDocument>(context, args)) node->elements.clear();
}

void Doc_getTagPathAs(LContext &context) {
  LArgumentReader args(context);
  auto node = Need<LXMLDocument>(context, args);
  if (!node) return;
  // The local owns the characters that c_str points to and must last until the path has been
  // walked.
  const LString path = args.NextString();
  ResultNode(context, node->GetTagPathAs(path.c_str()));
}

void Doc_createTagPathAs(LContext &context) {
  LArgumentReader args(context);
  auto node = Need<LXMLDocument>(context, args);
  if (!node) return;
  const LString path = args.NextString();
  ResultNode(context, node->CreateTagPathAs(path.c_str()));
}

// Each name joins the script class, the member and, for some overloads, a number, as in the two
// constructors. It must match the script's name exactly, so a renamed native needs its entry
// changed too. The array is not const because registration takes each entry by non-const
// reference.
LNativeFuncEntry g_xmlNatives[] = {
    {U"XMLDocParser_<init>", &Parser_init, nullptr},
    {U"XMLDocParser_<init>_1", &Parser_init_1, nullptr},
    {U"XMLDocParser_operator_smov_2", &Parser_assignParser, nullptr},
    {U"XMLDocParser_operator_smov_3", &Parser_assignText, nullptr},
    {U"XMLDocParser_parseDocument", &Parser_parseDocument, nullptr},
    {U"XMLDocParser_parseElement", &Parser_parseElement, nullptr},
    {U"XMLDocParser_getErrorCount", &Parser_getErrorCount, nullptr},
    {U"XMLDocParser_getErrorMessage", &Parser_getErrorMessage, nullptr},
    {U"XMLDocParser_saveToFile", &Parser_saveToFile, nullptr},
    {U"XMLDocParser_serialize", &Parser_serialize, nullptr},
    {U"XMLDocParser_serializeToString", &Parser_serializeToString, nullptr},
    {U"XMLDocParser_isStrictText", &Parser_isStrictText, nullptr},
    {U"XMLDocParser_setStrictText", &Parser_setStrictText, nullptr},
    {U"XMLDocParser_encodeXMLString", &Parser_encodeXMLString, nullptr},
    {U"XMLDocParser_decodeXMLString", &Parser_decodeXMLString, nullptr},
    {U"XMLDocument_<init>", &Doc_init, nullptr},
    {U"XMLDocument_<init>_1", &Doc_init_1, nullptr},
    {U"XMLDocument_operator_smov", &Doc_assign, nullptr},
    {U"XMLDocument_getType", &Doc_getType, nullptr},
    {U"XMLDocument_setType", &Doc_setType, nullptr},
    {U"XMLDocument_getTag", &Doc_getTag, nullptr},
    {U"XMLDocument_setTag", &Doc_setTag, nullptr},
    {U"XMLDocument_getText", &Doc_getText, nullptr},
    {U"XMLDocument_setText", &Doc_setText, nullptr},
    {U"XMLDocument_hasAttribute", &Doc_hasAttribute, nullptr},
    {U"XMLDocument_removeAttribute", &Doc_removeAttribute, nullptr},
    {U"XMLDocument_removeAllAttributes", &Doc_removeAllAttributes, nullptr},
    {U"XMLDocument_getAttrString", &Doc_getAttrString, nullptr},
    {U"XMLDocument_getAttrInteger", &Doc_getAttrInteger, nullptr},
    {U"XMLDocument_getAttrNumber", &Doc_getAttrNumber, nullptr},
    {U"XMLDocument_setAttrString", &Doc_setAttrString, nullptr},
    {U"XMLDocument_setAttrInteger", &Doc_setAttrInteger, nullptr},
    {U"XMLDocument_setAttrNumber", &Doc_setAttrNumber, nullptr},
    {U"XMLDocument_addAttrOrder", &Doc_addAttrOrder, nullptr},
    {U"XMLDocument_getElementCount", &Doc_getElementCount, nullptr},
    {U"XMLDocument_getElementAt", &Doc_getElementAt, nullptr},
    {U"XMLDocument_getTagAs", &Doc_getTagAs, nullptr},
    {U"XMLDocument_getTextElement", &Doc_getTextElement, nullptr},
    {U"XMLDocument_findElement", &Doc_findElement, nullptr},
    {U"XMLDocument_findElementPtr", &Doc_findElementPtr, nullptr},
    {U"XMLDocument_addElement", &Doc_addElement, nullptr},
    {U"XMLDocument_insertElement", &Doc_insertElement, nullptr},
    {U"XMLDocument_createTagAs", &Doc_createTagAs, nullptr},
    {U"XMLDocument_removeElementAt", &Doc_removeElementAt, nullptr},
    {U"XMLDocument_removeAllElements", &Doc_removeAllElements, nullptr},
    {U"XMLDocument_getTagPathAs", &Doc_getTagPathAs, nullptr},
    {U"XMLDocument_createTagPathAs", &Doc_createTagPathAs, nullptr},
};

// The constructor of the one static object below does the registering. Objects in one source file
// are initialised in order of definition, so the table must stay above it.
struct RegisterXMLNatives {
  RegisterXMLNatives() {
    // Each turn builds a temporary whose constructor is given the entry itself, not a copy,
    // because the loop variable is a reference into the static table.
    for (LNativeFuncEntry &entry : g_xmlNatives) LNativeFuncRegistration{entry};
  }
} g_registerXMLNatives;

}  // namespace

}  // namespace Sorvath
