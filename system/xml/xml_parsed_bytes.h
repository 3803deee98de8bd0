// What a parsed XML tree takes in memory, and reading a document of untrusted size within a
// bound on it: the file is read whole up to its own bound, a file whose start tags alone would
// pass the tree's bound is refused before its parse, and the parsed tree is measured after it.
#pragma once

#include <cstdint>

#include "system/xml/s_xml_document.h"

namespace SSystem {

class SFileInterface;

// The memory a parsed tree takes: each node with its texts, attribute entries and child slots.
uint64_t ParsedBytesOf(const SXMLDocument &root);
// The least memory a parse of the bytes could take: one node for each "<" they hold that opens
// an element.
uint64_t LeastParsedBytesOf(const uint8_t *bytes, uint64_t count);

// Reads the rest of the file into the document (with the document as its error sink and
// encoding code -1) when the file holds at most maxFileBytes from its position and the parsed
// tree takes at most maxParsedBytes. 0 and the tree's parsed bytes in *parsedBytes (when given),
// or 1: the file could not be read, was too large, did not parse, or its tree too large.
int32_t ReadDocumentWithin(SXMLDocument &document, SFileInterface *file, uint64_t maxFileBytes,
                           uint64_t maxParsedBytes, uint64_t *parsedBytes = nullptr);

}  // namespace SSystem
