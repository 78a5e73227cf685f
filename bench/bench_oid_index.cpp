// Cost of the OID index of an execution (a hash table that starts with 2003
// buckets and grows with what it holds) as the number of objects grows:
// entering an OID, finding an OID that is there and one that is not,
// deleting the execution with its objects, deleting the object set while the
// index stays, and moving an object set with its objects to another
// execution.
//
// Each figure is reported per object ("per_object"), for 100,000 and
// 1,000,000 objects with distinct OIDs.

#include <TarvelModel/QelHashTableMultiple.h>
#include <TarvelModel/TarvelExecution.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelSet.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace
{

// How many look-ups a search benchmark makes per run, spread over the OIDs.
const int kLookups = 20000;

QelString OidOf(int i)
{
    char text[32];
    std::snprintf(text, sizeof text, "OID-%09d", i);
    return QelString(text);
}

// root > execution > object set > count objects, with OIDs when asked.
struct Model
{
    Model(int count, bool withOids)
    {
        root = new TarvelNode();
        execution = new TarvelExecution(root);
        set = new TarvelSet(execution);
        objects.reserve(count);
        for (int i = 0; i < count; ++i)
        {
            TarvelObject* object = new TarvelObject(set);
            if (withOids)
                object->SetOid(OidOf(i), 1);
            objects.push_back(object);
        }
    }
    ~Model()
    {
        if (root)
            root->Delete();
    }

    TarvelNode* root = nullptr;
    TarvelExecution* execution = nullptr;
    TarvelSet* set = nullptr;
    std::vector<TarvelObject*> objects;
};

void PerObject(benchmark::State& state, double count)
{
    state.counters["per_object"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SetOidInsertion(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        Model* model = new Model(count, false);
        state.ResumeTiming();
        for (int i = 0; i < count; ++i)
            model->objects[i]->SetOid(OidOf(i), 1);
        state.PauseTiming();
        delete model;
        state.ResumeTiming();
    }
    PerObject(state, count);
}

void BM_SearchByOidHit(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Model model(count, true);
    std::vector<QelString> oids;
    for (int k = 0; k < kLookups; ++k)
        oids.push_back(OidOf(static_cast<int>((static_cast<long long>(k) * 7919) % count)));
    for (auto _ : state)
        for (const QelString& oid : oids)
            benchmark::DoNotOptimize(model.execution->SearchByOid(oid));
    PerObject(state, kLookups);
}

void BM_SearchByOidMiss(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Model model(count, true);
    std::vector<QelString> oids;
    for (int k = 0; k < kLookups; ++k)
        oids.push_back(OidOf(count + k));
    for (auto _ : state)
        for (const QelString& oid : oids)
            benchmark::DoNotOptimize(model.execution->SearchByOid(oid));
    PerObject(state, kLookups);
}

void BM_DeleteExecution(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        Model* model = new Model(count, true);
        state.ResumeTiming();
        model->execution->Delete();
        state.PauseTiming();
        delete model;
        state.ResumeTiming();
    }
    PerObject(state, count);
}

// The object set alone is deleted while the execution and its index stay:
// here every object does leave the index, one removal each. (Deleting the
// execution destroys its index first, so its objects find none to leave.)
void BM_DeleteObjectSet(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        Model* model = new Model(count, true);
        state.ResumeTiming();
        model->set->Delete();
        state.PauseTiming();
        delete model;
        state.ResumeTiming();
    }
    PerObject(state, count);
}

// The set leaves one execution's index for another's: every object's entry
// is removed from the first and entered into the second.
void BM_MoveSetToAnotherExecution(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Model model(count, true);
    TarvelExecution* other = new TarvelExecution(model.root);
    TarvelExecution* targets[2] = {other, model.execution};
    int turn = 0;
    for (auto _ : state)
    {
        targets[turn]->Append(model.set);
        turn = 1 - turn;
    }
    PerObject(state, count);
}

}  // namespace

BENCHMARK(BM_SetOidInsertion)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchByOidHit)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchByOidMiss)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteExecution)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteObjectSet)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveSetToAnotherExecution)->Arg(100000)->Arg(1000000)->Iterations(2)->Unit(benchmark::kMillisecond);
