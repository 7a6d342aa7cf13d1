// One chronon at the default settings in the steady state, for the plain form of the
// rules and for the model's Ocean, in one run; the last line gives the ratio.
#include <benchmark/benchmark.h>

#include "Ocean.h"
#include "PlainOcean.h"
#include "RatioReporter.h"
#include "SettledChronon.h"

namespace {

using kelvane::Ocean;
using kelvane::PlainOcean;
using kelvane::bench::Chronon;
using kelvane::bench::SettledSeed;

BENCHMARK_TEMPLATE(Chronon, PlainOcean)
    ->Name("Chronon/plain")
    ->Arg(SettledSeed)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Chronon, Ocean)
    ->Name("Chronon/fast")
    ->Arg(SettledSeed)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return kelvane::bench::RunWithRatios(argc, argv);
}
