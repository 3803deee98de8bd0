/*
 * Adds a running message log to the parser: OnError appends to it after the base class has counted
 * the error.
 */
#include "sorvath/stdlib/xml/l_xml_doc_parser_obj.h"

namespace Sorvath {

void LXMLDocParserObj::OnError(const LString &message) {
  LXMLDocParser::OnError(message);
  errorMessage.Append(message);
  errorMessage.Append(LString(U"\n"));
}

void LXMLDocParserObj::AssignParserObj(const LXMLDocParserObj &other) {
  if (&other == this) return;
  AssignParser(other);
  errorMessage = other.errorMessage;
}

}  // namespace Sorvath
