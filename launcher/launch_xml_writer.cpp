#include "launcher/launch_xml_writer.h"

namespace ruxal::launcher {

namespace {

void AppendEscaped(const std::string &value, std::string &out) {
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c; break;
    }
  }
}

}  // namespace

void WriteXmlElement(const XmlElement &element, std::string &out) {
  if (element.name.empty()) {
    for (const auto &child : element.children) WriteXmlElement(*child, out);
    return;
  }
  out += '<';
  out += element.name;
  for (const auto &[name, value] : element.attributes) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendEscaped(value, out);
    out += '"';
  }
  if (element.children.empty()) {
    out += "/>\n";
    return;
  }
  out += ">\n";
  for (const auto &child : element.children) WriteXmlElement(*child, out);
  out += "</";
  out += element.name;
  out += ">\n";
}

}  // namespace ruxal::launcher
