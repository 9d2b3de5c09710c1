#pragma once
// A blocking message box, for the few failures the user must see before the
// program ends.

#include <string_view>

namespace platform {

enum class DialogKind { Error, Warning, Information };

// Shows caption and text (UTF-8) with one OK button and returns when it is pressed.
void show_message_box(std::string_view caption, std::string_view text, DialogKind kind);

}  // namespace platform
