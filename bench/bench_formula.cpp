// The formula parser. Targets (read from the output, not gated): a 255-character formula with
// nested brackets, functions and all three precedence levels at >= 500 evaluations/s; the time
// from 64 to 255 characters grows at most 16x.

#include "analysis/formulaparser.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Units mixing nested brackets, functions and "^", "*" "/", "+" "-", padded to length.
QString formulaOfLength(int length)
{
    static const QString unit = QStringLiteral("(SIN(30)+2^3*(4-1))/2-");
    QString formula;
    while (formula.size() + unit.size() + 1 <= length)
        formula += unit;
    while (formula.size() + 3 <= length)
        formula += QStringLiteral("1+");
    formula += QLatin1Char('1');
    return formula;
}

void BM_Formula(benchmark::State &state)
{
    CFormulaParser *parser = CFormulaParser::instance();
    parser->init();
    const QString formula = formulaOfLength(int(state.range(0)));
    int code = 0;
    parser->calc(formula, &code);
    if (code != 0) {
        state.SkipWithError("formula does not evaluate");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(parser->calc(formula, &code));
    }
    state.SetLabel(std::to_string(formula.size()) + " characters");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Formula)->Arg(64)->Arg(128)->Arg(255)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
