/*
 * Moves plain values between script objects and engine records, reading script members by name
 * with a default for a missing number or text. Paint and input records are filled from script
 * objects, while XML goes the other way, built node by node through a recursive helper. Paint data
 * the engine record points at sits in the caller's storage, so that storage must outlive the
 * record.
 */
#include "bindings/sorvath/hosting/converters/record_converters.h"

#include <cstring>

#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_object.h"
#include "sorvath/stdlib/xml/l_xml_document.h"
#include "system/xml/s_xml_document.h"

namespace Sorvath {

namespace {

constexpr int kMaxXMLDepth = 256;

LString TextOf(const SSystem::SString &text) {
  LString out;
  if (!text.IsNull()) out.FromUtf16(reinterpret_cast<const uint16_t *>(text.GetText()), text.GetLength());
  return out;
}

// Starts as a document node, and an engine type outside the four cases stays one. Tag names are
// taken from tags alone, and contents from text, CDATA and comment nodes alone.
std::shared_ptr<LXMLDocument> Convert(const SSystem::SXMLDocument &e, int depth) {
  auto node = std::make_shared<LXMLDocument>();
  node->type = LXMLDocument::typeDocument;
  switch (e.type) {
    case SSystem::SXMLDocument::xmlTag:
      node->type = LXMLDocument::typeTag;
      node->tag = TextOf(e.tag);
      break;
    case SSystem::SXMLDocument::xmlText: node->type = LXMLDocument::typeText; break;
    case SSystem::SXMLDocument::xmlCDATA: node->type = LXMLDocument::typeCDATA; break;
    case SSystem::SXMLDocument::xmlComment: node->type = LXMLDocument::typeComment; break;
    default: break;
  }
  if (node->type == LXMLDocument::typeText || node->type == LXMLDocument::typeCDATA ||
      node->type == LXMLDocument::typeComment) {
    node->text = TextOf(e.contents);
  }
  for (uint32_t i = 0; i < e.attributes.GetLength(); ++i) {
    const SSystem::SXMLDocument::Attribute *attribute = e.attributes[i];
    // An entry with no value object is left out, not stored as empty text.
    if (attribute == nullptr || attribute->value == nullptr) continue;
    node->SetAttrString(TextOf(attribute->name), TextOf(attribute->value->text));
  }
  // The root has depth 0, so a node at depth 256 still keeps its type, text and attributes but
  // gets no children. This bounds the recursion.
  if (depth >= kMaxXMLDepth) return node;
  for (uint32_t i = 0; i < e.GetChildCount(); ++i) {
    if (const SSystem::SXMLDocument *child = e.GetChildAt(i)) node->elements.push_back(Convert(*child, depth + 1));
  }
  return node;
}

}  // namespace

void ConvertPaintParam(MovenaGL::MGLPaintParam &out, LPaintStorage &storage, LObject *paintParam) {
  out = MovenaGL::MGLPaintParam{};
  if (paintParam == nullptr) return;
  LObjPtr hold(paintParam);
  out.nFlags = static_cast<uint32_t>(paintParam->GetIntegerAs(U"nFlags", 0));
  out.ptPaintX = static_cast<int32_t>(paintParam->GetIntegerAs(U"xPaint", 0));
  out.ptPaintY = static_cast<int32_t>(paintParam->GetIntegerAs(U"yPaint", 0));
  out.nTransparency = static_cast<int32_t>(paintParam->GetIntegerAs(U"nTransparency", 0));
  out.zOrder = static_cast<float>(paintParam->GetDoubleAs(U"zOrder", 0.0));
  out.rgbColorParam = static_cast<uint32_t>(paintParam->GetIntegerAs(U"rgbColorParam", 0));
  // Six floats take 24 bytes. Script values 1 2 3 4 5 6 are stored as 1 4 2 5 3 6.
  if (const auto *a = static_cast<const float *>(paintParam->GetPointerAs(U"pAffine", 24))) {
    // The script keeps a11 a12 a13 a21 a22 a23; the engine a11 a21 a12 a22 a13 a23.
    storage.affine = {a[0], a[3], a[1], a[4], a[2], a[5]};
    out.pAffine = &storage.affine;
  }
  const int64_t count = paintParam->GetIntegerAs(U"countVertex", 0);
  // The limit keeps the byte size, 8 for each vertex, within 32 bits. Three vertices need 24 bytes
  // and copy six floats.
  if (count > 0 && count <= static_cast<int64_t>(UINT32_MAX / 8)) {
    out.countVertex = static_cast<uint32_t>(count);
    const uint64_t bytes = static_cast<uint64_t>(count) * 8;
    if (const auto *v = static_cast<const float *>(paintParam->GetPointerAs(U"pVertices", bytes))) {
      // Refilling the same storage may move the vector's buffer, which leaves an earlier record's
      // vertex pointer dangling.
      storage.vertices.assign(v, v + count * 2);
      out.pVertices = storage.vertices.data();
    }
  }
}

// Unlike the paint conversion, a null object leaves the record as it was.
void ConvertInputEvent(MovenaGL::MGLVirtualInput::InputEvent &out, LObject *event) {
  if (event == nullptr) return;
  LObjPtr hold(event);
  out.typeDevice = static_cast<int32_t>(event->GetIntegerAs(U"type", 0));
  out.numDevice = event->GetIntegerAs(U"device", 0);
  out.codeKey = event->GetIntegerAs(U"key", 0);
  // The named local keeps the characters alive until they are assigned below.
  const LString command = event->GetStringAs(U"command", U"");
  out.strCommand.AssignWide(reinterpret_cast<const wchar_t *>(command.c_str()));
}

std::shared_ptr<LXMLDocument> ConvertXMLTree(const SSystem::SXMLDocument &element) { return Convert(element, 0); }

}  // namespace Sorvath
