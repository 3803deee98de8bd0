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

// Parsed modules are measured as the system's nodes (SSystem::ParsedBytesOf).
static_assert(sizeof(NGLCode) == sizeof(SSystem::SXMLDocument));

// The node as a code element, or null.
NGLCode *AsCode(SSystem::SXMLDocument *node);

}  // namespace SellundraGL
