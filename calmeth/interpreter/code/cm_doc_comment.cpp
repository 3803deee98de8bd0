/*
 * Turns a comment's text into an XML tree on the first request and keeps that tree until the
 * record is destroyed, so callers share one document and must not delete it.
 */
#include "calmeth/interpreter/code/cm_doc_comment.h"

#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string_map.h"
#include "system/string/s_string_parser.h"
#include "system/xml/s_xml_document.h"

namespace Calmeth {

CMDocComment::~CMDocComment() { delete document_; }

SSystem::SXMLDocument *CMDocComment::GetXMLDocument() {
  if (document_ != nullptr) return document_;
  document_ = new SSystem::SXMLDocument();
  SSystem::SStringParser parser;
  parser.AttachText(text_.GetText(), text_.GetLength());
  SSystem::SStringMap entities;
  SSystem::SParserErrorInterface dropped;
  // Top-level content: node after node until the text ends or stops moving.
  while (!parser.IsEnd()) {
    uint64_t before = parser.GetPosition();
    auto *child = new SSystem::SXMLDocument();
    child->ParseNode(parser, entities, &dropped);
    // A node without tag, contents and children is dropped.
    bool kept = child->tag.GetLength() != 0 || child->contents.GetLength() != 0 ||
                child->GetChildCount() != 0;
    // A negative result from Add means the list did not take the child, so it is deleted here.
    if (!kept || document_->children.Add(child) < 0) delete child;
    // Without this check, a node read that consumes nothing would repeat for ever.
    if (parser.GetPosition() == before) break;
  }
  return document_;
}

}  // namespace Calmeth
