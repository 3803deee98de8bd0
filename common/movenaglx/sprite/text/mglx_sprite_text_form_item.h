// The basic forms' "text" item: a form sprite item hosting a text sprite in the text style of
// the item's style element. Mouse events pass through it.
#pragma once

namespace MovenaGL {

// Installs the builder of the tag with the form parser (a later call changes nothing).
void mglxRegisterTextFormItem();

}  // namespace MovenaGL
