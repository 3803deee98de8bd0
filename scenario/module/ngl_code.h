// The node class of a module's code document: every element the reader makes in it is one,
// so any element of a module can be cast to it.
#pragma once

#include <cstdint>

#include "system/xml/s_xml_document.h"

namespace SellundraGL {

class NGLCode : public SSystem::SXMLDocument {
  BSL_DECLARE_RUNTIME_CLASS(NGLCode)

 public:
  NGLCode() { classRecord = &kClassRecord; }
  SSystem::SXMLDocument *CreateElement() override { return new NGLCode; }
};

// The node as a code element, or null.
NGLCode *AsCode(SSystem::SXMLDocument *node);

// The memory a parsed tree takes: each node with its texts, attribute entries and child slots.
uint64_t ParsedBytesOf(const SSystem::SXMLDocument &root);
// The least memory a parse of the bytes could take: one node for each "<" they hold.
uint64_t LeastParsedBytesOf(const uint8_t *bytes, uint64_t count);

}  // namespace SellundraGL
