// Fuzz target of the formula parser: any bytes, read as UTF-8 and as Latin-1, evaluated in
// degree and in radian mode. The code must be one of the parser's own and the value 0 with
// any error.
#include "analysis/formulaparser.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

void evaluate(const QString &formula)
{
    CFormulaParser *parser = CFormulaParser::instance();
    for (bool radians : { false, true }) {
        parser->m_radians = radians;
        int code = 1;
        const double value = parser->calc(formula, &code);
        if (code < -18 || code > 0 || (code != 0 && value != 0.0))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = [] {
        CFormulaParser::instance()->init();
        return true;
    }();
    Q_UNUSED(ready);
    const char *bytes = reinterpret_cast<const char *>(data);
    const int length = int(qMin<size_t>(size, 1 << 16));
    evaluate(QString::fromUtf8(bytes, length));
    evaluate(QString::fromLatin1(bytes, length));
    return 0;
}
