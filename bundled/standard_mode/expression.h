// Frame expressions typed into the time fields: arithmetic with the variables in, out, current
// and fps ("24*2+1", "out-12", "current+fps/2").
#pragma once

#include <string>

namespace standard_mode {

struct FrameVariables {
  double in = 0.0;
  double out = 0.0;
  double current = 0.0;
  double fps = 0.0;
};

// The value of `text`, or false with the reason in `error`.
bool EvaluateExpression(const std::string& text, const FrameVariables& variables, double* value,
                        std::string* error);

}  // namespace standard_mode
