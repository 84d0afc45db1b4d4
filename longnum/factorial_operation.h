#pragma once
#include <string>

namespace Module1 {

// The factorial button: reads n from the text, warns before a long computation, then
// shows n! in a box titled n followed by "!=", or writes it to "factorial.txt".
void factorialOperation(const std::string& text4);

}  // namespace Module1
