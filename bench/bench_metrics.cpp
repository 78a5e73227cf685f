// Cost of storing values in metrics: appending values one by one to one
// metric (growth by doubling), and one single-value store on each of many
// metrics. Each reports the time per stored value.

#include <TarvelModel/TarvelBasicMetric.h>
#include <TarvelModel/TarvelNode.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

const int kValues = 1000000;

void ReportPerValue(benchmark::State& state, int perIteration)
{
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(perIteration));
    state.counters["per_value"] = benchmark::Counter(static_cast<double>(state.iterations()) * perIteration,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One million integers appended with the positioned setter at -1; with
// argument 1 the tree's transaction is open and records the metric's event.
void BM_AppendIntegersToOneMetric(benchmark::State& state)
{
    const bool recording = state.range(0) != 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        TarvelNode* root = new TarvelNode();
        TarvelBasicMetric* metric = new TarvelBasicMetric(root);
        metric->SetValueType(2);
        if (recording)
            root->OpenTransaction();
        state.ResumeTiming();

        for (int i = 0; i < kValues; ++i)
            metric->SetValue(-1, i);
        benchmark::DoNotOptimize(metric->GetNumberOfValues());

        state.PauseTiming();
        if (recording)
            root->CloseTransaction(0);
        root->Delete();
        state.ResumeTiming();
    }
    ReportPerValue(state, kValues);
}
BENCHMARK(BM_AppendIntegersToOneMetric)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One SetValue(double) on each of one million metrics of one tree. The
// metrics are built once; every iteration overwrites their single value.
void BM_SetDoubleOnManyMetrics(benchmark::State& state)
{
    TarvelNode* root = new TarvelNode();
    std::vector<TarvelBasicMetric*> metrics;
    metrics.reserve(kValues);
    for (int i = 0; i < kValues; ++i)
        metrics.push_back(new TarvelBasicMetric(root));

    double value = 0.5;
    for (auto _ : state)
    {
        for (TarvelBasicMetric* metric : metrics)
            metric->SetValue(value);
        value += 1.0;
    }
    ReportPerValue(state, kValues);
    root->Delete();
}
BENCHMARK(BM_SetDoubleOnManyMetrics)->Unit(benchmark::kMillisecond);

}  // namespace
