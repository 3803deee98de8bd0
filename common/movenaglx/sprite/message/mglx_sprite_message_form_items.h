// The basic forms' "message" and "rich_text" items: a form sprite item hosting a message
// sprite or a smart text view built from the item's style element.
#pragma once

namespace MovenaGL {

// Installs the builders of both tags with the form parser (a later call changes nothing).
void mglxRegisterMessageFormItems();

}  // namespace MovenaGL
