// The expression evaluator on any text: a value or the evaluator's own message, never a crash, and a
// value is always finite.
#include "FuzzSupport.h"
#include "LanhengError.h"
#include "calc/ExpressionEvaluator.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ExpressionEvaluator evaluator;
    try {
        const double value = evaluator.Calc(QString::fromUtf8(FuzzInput(data, size)));
        if (!std::isfinite(value))
            FuzzFail("the evaluator returned a value that is not finite");
    } catch (const LanhengError &error) {
        if (error.message().isEmpty())
            FuzzFail("an error without a message");
    }
    return 0;
}
