// The error of the colour scheme's numbers; the class owns its text.
#pragma once

#include <string>

#include "runtime/exception.h"

namespace gradient {

// A text that should hold a decimal integer holds something else.
class EConvertError : public runtime::Exception {
public:
    explicit EConvertError(const std::string& text) : Exception("'", text, "' is not a valid integer value") {}
};

}  // namespace gradient
