// The parser behind a script XMLDocParser: it also keeps every message it reported.
#pragma once

#include "sorvath/stdlib/xml/l_xml_doc_parser.h"

namespace Sorvath {

class LXMLDocParserObj : public LXMLDocParser {
 public:
  using LXMLDocParser::LXMLDocParser;

  void OnError(const LString &message) override;
  void AssignParserObj(const LXMLDocParserObj &other);

  // Each message followed by "\n", since the object was made.
  LString errorMessage;
};

}  // namespace Sorvath
