// Recording from several threads, as ratios measured in one run.
//
// (a) Independent recorders: N threads, each with a recorder of its own,
//     record and save (XML) 100,000 objects each; total objects per second
//     against one recorder on one thread; beside it the same kind of work
//     without the library, the machine's own ceiling.
// (b) One run fed by N threads that record 1,000,000 objects together,
//     against one thread recording them alone: once through a recorder
//     (which stages each thread's objects), once through one model with a
//     std::mutex taken around every call (the plain lock).
//
// Every object: CreateObject with an OID and a class of two class
// attributes, one CreateAttribute, a CreateNotification under every tenth,
// and a SearchByOid of an object that the same thread recorded before.
// Thread counts 1, 2, 4, 8 and the machine's cores (std::thread's count).
// The table at the end gives each figure as a ratio to its baseline; the
// load average of the machine is printed with it, as the cores are shared.
//
// Each figure is the best of its measurements: three repetitions
// (--repetitions N) at each thread count, the one-thread baselines again
// next to every other thread count. The heap
// keeps the memory it was given and grows 16 MiB at a time (mallopt), so
// that the figures measure the library rather than the kernel's page
// faults.
//
//     bench_threads [--objects-per-recorder N] [--run-objects N] [--repetitions N]

#include <TarvelModel/TarvelModel.h>

#include "TarvelRecorderCore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;
using Node = TarvelBasicNode;

int gObjectsPerRecorder = 100000;
int gRunObjects = 1000000;
int gRepetitions = 3;
std::string gDirectory;

QelString Oid(int thread, int n)
{
    char text[24];
    std::snprintf(text, sizeof text, "%02X%014X", thread, n);
    return QelString(text);
}

QelUnicodeString Number(int value)
{
    QelUnicodeString text;
    text.BuildFromNum(value, "%d");
    return text;
}

// The OIDs a thread records, made before the clock starts.
std::vector<QelString> Oids(int thread, int count)
{
    std::vector<QelString> oids;
    oids.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        oids.push_back(Oid(thread, i));
    return oids;
}

// The OIDs of each of threads threads, gObjectsPerRecorder each.
std::vector<std::vector<QelString>> OidsOfThreads(int threads)
{
    std::vector<std::vector<QelString>> oids;
    for (int t = 0; t < threads; ++t)
        oids.push_back(Oids(t, gObjectsPerRecorder));
    return oids;
}

// The per-object calls, on anything that offers the facade's operations
// (a recorder, or the plain lock around one model).
template <class Recorder>
bool RecordObjects(Recorder& r, TarvelClassObject* partClass, const std::vector<QelString>& oids)
{
    TarvelAttribute* attribute = nullptr;
    TarvelNotification* notification = nullptr;
    QelListPtrTarvelNode found(0);
    bool ok = true;
    for (std::size_t i = 0; i < oids.size(); ++i)
    {
        TarvelObject* object = nullptr;
        ok &= r.CreateObject(TarvelNode::Entity, oids[i], object, partClass) == QEL_S_OK;
        ok &= r.CreateAttribute(object, "Index", Node::IntegerKind, Number(static_cast<int>(i)), 1, attribute) ==
              QEL_S_OK;
        if (i % 10 == 0)
            ok &= r.CreateNotification(object, TarvelNotification::WarningSeverity, "Checked", "Looked at twice",
                                       notification) == QEL_S_OK;
        ok &= r.SearchByOid(Node::ObjectCode, oids[i / 2], found) == QEL_S_OK;
    }
    return ok;
}

// The run's frame: model, execution, a class of two class attributes.
template <class Recorder>
TarvelClassObject* StartRun(Recorder& r)
{
    TarvelExecution* run = nullptr;
    TarvelClassObject* partClass = nullptr;
    TarvelClassAttribute* classAttribute = nullptr;
    r.InitTarvelModel();
    r.CreateExecution("Threads", run);
    r.CreateObjectClass(TarvelNode::Entity, "Part", partClass, nullptr);
    r.CreateAttributeClass(partClass, "Mass", Node::FloatKind, classAttribute);
    r.CreateAttributeClass(partClass, "Material", Node::StringKind, classAttribute);
    return partClass;
}

// One model with a std::mutex taken around every call.
class LockedModel
{
public:
    LockedModel() : _core("LockedModel", _root, _set, _source)
    {
    }
    ~LockedModel()
    {
        _core.Release();
    }
    long InitTarvelModel()
    {
        std::lock_guard<std::mutex> hold(_mutex);
        return _core.InitTarvelModel();
    }
    long CreateExecution(const QelUnicodeString& name, TarvelExecution*& execution)
    {
        std::lock_guard<std::mutex> hold(_mutex);
        return _core.CreateExecution(name, execution);
    }
    long CreateObjectClass(TarvelNode::TarvelObjectType type, const QelUnicodeString& name, TarvelClassObject*& c,
                           TarvelDataSource* source)
    {
        std::lock_guard<std::mutex> hold(_mutex);
        return _core.CreateObjectClass(type, name, c, source);
    }
    long CreateAttributeClass(TarvelClassObject* c, const QelUnicodeString& name, int kind, TarvelClassAttribute*& a)
    {
        std::lock_guard<std::mutex> hold(_mutex);
        return _core.CreateAttributeClass(c, name, kind, a);
    }
    long CreateObject(TarvelNode::TarvelObjectType type, const QelString& oid, TarvelObject*& o, TarvelClassObject* c)
    {
        std::lock_guard<std::mutex> hold(_mutex);
        return _core.CreateObject(type, oid, o, c);
    }
    long CreateAttribute(TarvelNode* father, const QelUnicodeString& name, int kind, const QelUnicodeString& value,
                         int setValue, TarvelAttribute*& a)
    {
        std::lock_guard<std::mutex> hold(_mutex);
        return _core.CreateAttribute(father, name, kind, value, setValue, a);
    }
    long CreateNotification(TarvelNode* father, int severity, const QelUnicodeString& name,
                            const QelUnicodeString& message, TarvelNotification*& n)
    {
        std::lock_guard<std::mutex> hold(_mutex);
        return _core.CreateNotification(father, severity, name, message, n);
    }
    long SearchByOid(int type, const QelString& oid, QelListPtrTarvelNode& found)
    {
        std::lock_guard<std::mutex> hold(_mutex);
        return _core.SearchByOid(type, oid, found);
    }

private:
    TarvelNode* _root = nullptr;
    TarvelSet* _set = nullptr;
    TarvelDataSource* _source = nullptr;
    TarvelRecorderCore _core;
    std::mutex _mutex;
};

// The static facade, as an object for the templates above.
struct Facade
{
    using S = TarvelReportService;
    ~Facade()
    {
        S::CloseTarvelModel();
    }
    long InitTarvelModel() { return S::InitTarvelModel(); }
    long CreateExecution(const QelUnicodeString& name, TarvelExecution*& e) { return S::CreateExecution(name, e); }
    long CreateObjectClass(TarvelNode::TarvelObjectType type, const QelUnicodeString& name, TarvelClassObject*& c,
                           TarvelDataSource* source)
    {
        return S::CreateObjectClass(type, name, c, source);
    }
    long CreateAttributeClass(TarvelClassObject* c, const QelUnicodeString& name, int kind, TarvelClassAttribute*& a)
    {
        return S::CreateAttributeClass(c, name, kind, a);
    }
    long CreateObject(TarvelNode::TarvelObjectType type, const QelString& oid, TarvelObject*& o, TarvelClassObject* c)
    {
        return S::CreateObject(type, oid, o, c);
    }
    long CreateAttribute(TarvelNode* father, const QelUnicodeString& name, int kind, const QelUnicodeString& value,
                         int setValue, TarvelAttribute*& a)
    {
        return S::CreateAttribute(father, name, kind, value, setValue, a);
    }
    long CreateNotification(TarvelNode* father, int severity, const QelUnicodeString& name,
                            const QelUnicodeString& message, TarvelNotification*& n)
    {
        return S::CreateNotification(father, severity, name, message, n);
    }
    long SearchByOid(int type, const QelString& oid, QelListPtrTarvelNode& found)
    {
        return S::SearchByOid(type, oid, found);
    }
};

// Objects per second of each measurement, by name and thread count.
std::map<std::string, std::map<int, double>> gRates;
std::vector<int> gThreadCounts;

// Each figure is the best of its repetitions: the machine is shared, and
// what others run only ever slows a measurement down.
void Record(benchmark::State& state, const char* name, int threads, int objects, double seconds, bool ok)
{
    if (!ok)
        state.SkipWithError("a call failed");
    state.SetIterationTime(seconds);
    const double rate = objects / seconds;
    state.counters["objects_per_s"] = rate;
    double& best = gRates[name][threads];
    best = std::max(best, rate);
}

// Runs body(thread number) on threads threads at once: the seconds from the
// first start to the last end; ok tells whether every body answered true.
double RunThreads(int threads, bool& ok, const std::function<bool(int)>& body)
{
    std::vector<char> done(static_cast<std::size_t>(threads), 0);
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t, &done, &body] { done[static_cast<std::size_t>(t)] = body(t) ? 1 : 0; });
    for (std::thread& w : workers)
        w.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ok = std::all_of(done.begin(), done.end(), [](char c) { return c != 0; });
    return seconds;
}

// (a) N recorders, each recording and saving gObjectsPerRecorder objects.
void BM_IndependentRecorders(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const std::vector<std::vector<QelString>> oids = OidsOfThreads(threads);
    for (auto _ : state)
    {
        bool ok = false;
        const double seconds = RunThreads(threads, ok, [&oids](int t) {
            TarvelReportRecorder recorder;
            TarvelClassObject* partClass = StartRun(recorder);
            const std::string path = gDirectory + "/independent_" + std::to_string(t) + ".xml";
            return RecordObjects(recorder, partClass, oids[static_cast<std::size_t>(t)]) &&
                   recorder.SaveReport(path.c_str(), 30, Node::XmlFormat) == QEL_S_OK &&
                   recorder.CloseTarvelModel() == QEL_S_OK;
        });
        Record(state, "independent recorders", threads, threads * gObjectsPerRecorder, seconds, ok);
    }
}

// The machine's own ceiling for (a): N threads, each doing work of the
// same kind without the library (per object a few small heap blocks held in
// a hash map, then a text file of them written and everything freed), so
// that the ratios of (a) can be read against what the cores, the allocator
// and the file system give to any program.
void BM_MachineBaseline(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const std::vector<std::vector<QelString>> oids = OidsOfThreads(threads);
    for (auto _ : state)
    {
        bool ok = false;
        const double seconds = RunThreads(threads, ok, [&oids](int t) {
            std::unordered_map<std::string, std::vector<std::string>> objects;
            const std::vector<QelString>& mine = oids[static_cast<std::size_t>(t)];
            bool found = false;
            for (std::size_t i = 0; i < mine.size(); ++i)
            {
                std::vector<std::string>& parts = objects[std::string(mine[i].CastToCharPtr())];
                parts.emplace_back("Index");
                parts.emplace_back(std::to_string(i));
                if (i % 10 == 0)
                    parts.emplace_back("Checked: looked at twice, a message long enough for the heap");
                found |= objects.count(std::string(mine[i / 2].CastToCharPtr())) != 0;
            }
            const std::string path = gDirectory + "/machine_" + std::to_string(t) + ".txt";
            FILE* file = std::fopen(path.c_str(), "w");
            if (!file)
                return false;
            for (const auto& object : objects)
            {
                std::fputs(object.first.c_str(), file);
                for (const std::string& part : object.second)
                {
                    std::fputc(' ', file);
                    std::fputs(part.c_str(), file);
                }
                std::fputc('\n', file);
            }
            return std::fclose(file) == 0 && found;
        });
        Record(state, "machine, no library", threads, threads * gObjectsPerRecorder, seconds, ok);
    }
}

// (b) One run of gRunObjects objects, shared out among N threads.
template <class Recorder>
void RunTogether(benchmark::State& state, const char* name)
{
    const int threads = static_cast<int>(state.range(0));
    std::vector<std::vector<QelString>> oids;
    for (int t = 0; t < threads; ++t)
        oids.push_back(Oids(t, gRunObjects / threads + (t < gRunObjects % threads ? 1 : 0)));
    for (auto _ : state)
    {
        Recorder recorder;
        // Alone, the one thread makes the frame too, so that a recorder sees
        // one thread only; with several, the frame is made before they start.
        TarvelClassObject* partClass = threads > 1 ? StartRun(recorder) : nullptr;
        std::vector<char> ok(static_cast<std::size_t>(threads), 0);
        const Clock::time_point start = Clock::now();
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([t, &oids, &ok, &recorder, partClass] {
                TarvelClassObject* objectClass = partClass ? partClass : StartRun(recorder);
                ok[static_cast<std::size_t>(t)] = RecordObjects(recorder, objectClass, oids[static_cast<std::size_t>(t)]);
            });
        for (std::thread& w : workers)
            w.join();
        // Everything in the run: for a recorder, taking its lock moves the
        // batches still staged.
        if constexpr (std::is_same_v<Recorder, TarvelReportRecorder>)
        {
            std::lock_guard<TarvelReportRecorder> hold(recorder);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        Record(state, name, threads, gRunObjects, seconds,
               std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; }));
    }
}

void BM_OneRunRecorder(benchmark::State& state)
{
    RunTogether<TarvelReportRecorder>(state, "one run, recorder");
}

void BM_OneRunPlainLock(benchmark::State& state)
{
    RunTogether<LockedModel>(state, "one run, plain lock");
}

// The same run through the static facade on one thread: what a recorder
// costs a program that records from one thread.
void BM_OneRunFacade(benchmark::State& state)
{
    RunTogether<Facade>(state, "one run, facade");
}

double LoadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

void PrintTable(double loadBefore)
{
    std::printf("\ncores %u, load average %.2f before and %.2f after; objects per recorder %d, run objects %d\n",
                std::thread::hardware_concurrency(), loadBefore, LoadAverage(), gObjectsPerRecorder, gRunObjects);
    std::printf("throughput against one thread (the same measurement at 1 thread)\n%-26s", "threads");
    for (int n : gThreadCounts)
        std::printf(" | %6d", n);
    std::printf("\n");
    for (const auto& row : gRates)
    {
        std::printf("%-26s", row.first.c_str());
        const auto one = row.second.find(1);
        for (int n : gThreadCounts)
        {
            const auto at = row.second.find(n);
            if (one == row.second.end() || at == row.second.end())
                std::printf(" | %6s", "-");
            else
                std::printf(" | %6.2f", at->second / one->second);
        }
        std::printf("\n");
    }
    const auto facade = gRates["one run, facade"].find(1);
    if (facade != gRates["one run, facade"].end() && gRates["one run, recorder"].count(1))
        std::printf("one thread: recorder / facade %.2f\n", gRates["one run, recorder"][1] / facade->second);
    const auto alone = gRates["one run, recorder"].find(1);
    const auto locked = gRates.find("one run, plain lock");
    if (alone != gRates["one run, recorder"].end() && locked != gRates.end())
    {
        std::printf("%-26s", "plain lock / recorder at 1");
        for (int n : gThreadCounts)
        {
            const auto at = locked->second.find(n);
            if (at == locked->second.end())
                std::printf(" | %6s", "-");
            else
                std::printf(" | %6.2f", at->second / alone->second);
        }
        std::printf("\n");
    }
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--objects-per-recorder") == 0 && i + 1 < argc)
            gObjectsPerRecorder = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--run-objects") == 0 && i + 1 < argc)
            gRunObjects = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--repetitions") == 0 && i + 1 < argc)
            gRepetitions = std::max(1, std::atoi(argv[++i]));
        else
            args.push_back(argv[i]);
    }
    char pattern[] = "/tmp/tarvel-bench-threads-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir)
    {
        std::fprintf(stderr, "bench_threads: no temporary directory\n");
        return 1;
    }
    gDirectory = dir;
    gThreadCounts = {1, 2, 4, 8};
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    if (cores > 8)
        gThreadCounts.push_back(cores);
    const double loadBefore = LoadAverage();
    // The heap keeps what it got from the system and grows in large steps:
    // otherwise every run pays for fresh pages in the heaps of its threads,
    // and the threads wait for each other in the kernel, which changes the
    // address space for one of them at a time.
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);

    // Each thread count is measured next to its one-thread baseline, so that
    // a burst of load from elsewhere meets both; every figure is the best
    // of all its measurements.
    const auto add = [](const char* name, void (*run)(benchmark::State&), int threads) {
        benchmark::RegisterBenchmark(name, run)
            ->Arg(threads)
            ->Iterations(1)
            ->Repetitions(gRepetitions)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    add("BM_OneRunFacade", BM_OneRunFacade, 1);
    for (int n : gThreadCounts)
    {
        add("BM_IndependentRecorders", BM_IndependentRecorders, 1);
        if (n > 1)
            add("BM_IndependentRecorders", BM_IndependentRecorders, n);
        add("BM_MachineBaseline", BM_MachineBaseline, 1);
        if (n > 1)
            add("BM_MachineBaseline", BM_MachineBaseline, n);
        add("BM_OneRunRecorder", BM_OneRunRecorder, 1);
        if (n > 1)
            add("BM_OneRunRecorder", BM_OneRunRecorder, n);
        add("BM_OneRunPlainLock", BM_OneRunPlainLock, 1);
        if (n > 1)
            add("BM_OneRunPlainLock", BM_OneRunPlainLock, n);
        add("BM_OneRunFacade", BM_OneRunFacade, 1);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable(loadBefore);
    for (int t = 0; t < 256; ++t)
    {
        std::remove((gDirectory + "/independent_" + std::to_string(t) + ".xml").c_str());
        std::remove((gDirectory + "/machine_" + std::to_string(t) + ".txt").c_str());
    }
    rmdir(dir);
    return 0;
}
