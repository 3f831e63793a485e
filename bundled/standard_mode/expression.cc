/*
 * Evaluates a frame expression with muParser, with in, out, current and fps bound to a local copy
 * of the variables; a parse error, any other exception or a non-finite result gives false with a
 * message.
 */
#include "expression.h"

#include <muParser.h>

#include <cmath>

namespace standard_mode {

bool EvaluateExpression(const std::string& text, const FrameVariables& variables, double* value,
                        std::string* error) {
  FrameVariables v = variables;  // the parser binds variables by address
  try {
    mu::Parser parser;
    parser.DefineVar("in", &v.in);
    parser.DefineVar("out", &v.out);
    parser.DefineVar("current", &v.current);
    parser.DefineVar("fps", &v.fps);
    parser.SetExpr(text);
    double result = parser.Eval();
    // Division by zero yields infinity or NaN rather than throwing, so it is caught here; `value`
    // is left unchanged.
    if (!std::isfinite(result)) {
      *error = "the result is not a finite number";
      return false;
    }
    *value = result;
    return true;
  } catch (const mu::Parser::exception_type& e) {
    *error = e.GetMsg();
  } catch (...) {
    *error = "the expression cannot be evaluated";
  }
  // Reached only after an exception, with `value` untouched.
  return false;
}

}  // namespace standard_mode
