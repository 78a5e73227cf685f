// The life of one report through the facade at growing sizes: build, the
// first search by OID (the OID index grows to what it holds), searches by
// OID, save XML, save JSON, close, load the XML report back, delete the
// loaded model. Each object has a class of two class attributes, an OID, one
// attribute, and every tenth a notification.
//
//   bench_scale                    100,000 and 1,000,000 objects
//   bench_scale --ten-million      10,000,000 as well (minutes, ~10 GiB)
//   bench_scale --benchmark_filter=BM_ReportLife   the life only
//
// Each size runs once (one iteration). Besides Google Benchmark's lines, the
// program ends with a table: per phase the cost per object at each size and
// the ratio between sizes (1.0 is flat), the raw expat parse of the same XML
// file (empty callbacks) as the baseline of the load, the heap in use per
// object at the end of the build and of the load (the peaks of the life),
// and the pages each of them touched first (the memory an earlier, deleted
// model gave back to the system is faulted in again).

#include <TarvelModel/TarvelModel.h>

#include <benchmark/benchmark.h>

#include <expat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
using Service = TarvelReportService;
using Clock = std::chrono::steady_clock;

const char* const cPhases[] = {"build",     "first search (growth)", "search by OID", "save XML",
                               "save JSON", "close",                 "raw expat parse", "load",
                               "delete loaded"};
constexpr int cPhaseCount = sizeof cPhases / sizeof cPhases[0];
constexpr int cMask = 2 | 4 | 8 | 16;
// Searches made at every size, spread over the objects.
constexpr int cSearches = 100000;

struct Figures
{
    double NsPerObject[cPhaseCount] = {};
    double BuildHeapPerObject = 0;
    double LoadHeapPerObject = 0;
    // Pages the build and the load touched for the first time (minor page
    // faults): memory that an earlier model's deletion gave back to the
    // system costs its faults again.
    double BuildFaultsPerObject = 0;
    double LoadFaultsPerObject = 0;
};
std::map<int, Figures> _figures;

double MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

double HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

QelString OidOf(int n)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(n) * 0x9E3779B97F4A7C15ull);
    return QelString(text);
}

std::string ScratchPath(const char* suffix)
{
    return "/tmp/bench_scale_" + std::to_string(static_cast<long>(getpid())) + suffix;
}

// Parses path with expat and empty callbacks, in 64 KiB chunks.
bool RawExpatParse(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetElementHandler(
        parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
    bool ok = true;
    for (;;)
    {
        void* buffer = XML_GetBuffer(parser, 65536);
        const std::size_t n = std::fread(buffer, 1, 65536, file);
        if (XML_ParseBuffer(parser, static_cast<int>(n), n == 0) == XML_STATUS_ERROR)
        {
            ok = false;
            break;
        }
        if (n == 0)
            break;
    }
    XML_ParserFree(parser);
    std::fclose(file);
    return ok;
}

void BM_ReportLife(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    Figures figures;
    const std::string xml = ScratchPath(".xml");
    const std::string json = ScratchPath(".json");
    for (auto _ : state)
    {
        const double heapBefore = HeapInUse();
        const double faultsBefore = MinorFaults();
        Clock::time_point start = Clock::now();
        auto phaseDone = [&](int phase) {
            const Clock::time_point now = Clock::now();
            figures.NsPerObject[phase] = std::chrono::duration<double, std::nano>(now - start).count() / objects;
            start = now;
        };

        // Build.
        TarvelExecution* run = nullptr;
        TarvelClassObject* objectClass = nullptr;
        TarvelClassAttribute* classAttribute = nullptr;
        Service::InitTarvelModel();
        Service::CreateExecution("Scale", run);
        Service::CreateObjectClass(TarvelNode::Entity, "Part", objectClass, nullptr);
        Service::CreateAttributeClass(objectClass, "Mass", 4, classAttribute);
        Service::CreateAttributeClass(objectClass, "Material", 8, classAttribute);
        TarvelAttribute* attribute = nullptr;
        TarvelNotification* notification = nullptr;
        for (int i = 0; i < objects; ++i)
        {
            TarvelObject* object = nullptr;
            if (Service::CreateObject(TarvelNode::Entity, OidOf(i), object, objectClass) != 0)
            {
                state.SkipWithError("CreateObject failed");
                return;
            }
            Service::CreateAttribute(object, "Index", 2, "17", 1, attribute);
            if (i % 10 == 0)
                Service::CreateNotification(object, 8, "Checked", "Looked at twice", notification);
        }
        phaseDone(0);
        figures.BuildHeapPerObject = (HeapInUse() - heapBefore) / objects;
        figures.BuildFaultsPerObject = (MinorFaults() - faultsBefore) / objects;

        // The first search grows the OID index to the objects it holds (a
        // cost per object), then the same number of searches at every size.
        QelListPtrTarvelNode found;
        int missing = Service::SearchByOid(TarvelBasicNode::ObjectCode, OidOf(objects - 1), found) != 0;
        phaseDone(1);
        const int step = objects / cSearches > 0 ? objects / cSearches : 1;
        int searches = 0;
        for (int i = 0; i < objects && searches < cSearches; i += step, ++searches)
            if (Service::SearchByOid(TarvelBasicNode::ObjectCode, OidOf(i), found) != 0)
                ++missing;
        figures.NsPerObject[2] =
            std::chrono::duration<double, std::nano>(Clock::now() - start).count() / searches;
        start = Clock::now();
        if (missing)
        {
            state.SkipWithError("an object was not found by its OID");
            return;
        }

        Service::SaveReport(xml.c_str(), "", cMask, 1);
        phaseDone(3);
        Service::SaveReport(json.c_str(), "", cMask, 2);
        phaseDone(4);
        Service::CloseTarvelModel();
        phaseDone(5);

        RawExpatParse(xml);
        phaseDone(6);
        const double heapBeforeLoad = HeapInUse();
        const double faultsBeforeLoad = MinorFaults();
        start = Clock::now();
        TarvelNode* loaded = new TarvelNode(TarvelBasicNode::SetCode);
        if (loaded->LoadFromFile(xml.c_str(), 1) != 0)
        {
            state.SkipWithError("the report did not load");
            return;
        }
        phaseDone(7);
        figures.LoadHeapPerObject = (HeapInUse() - heapBeforeLoad) / objects;
        figures.LoadFaultsPerObject = (MinorFaults() - faultsBeforeLoad) / objects;
        loaded->Delete();
        phaseDone(8);
    }
    std::remove(xml.c_str());
    std::remove(json.c_str());
    for (int p = 0; p < cPhaseCount; ++p)
        state.counters[std::string("ns_") + std::to_string(p)] = figures.NsPerObject[p];
    state.counters["build_heap_per_object"] = figures.BuildHeapPerObject;
    state.counters["load_heap_per_object"] = figures.LoadHeapPerObject;
    _figures[objects] = figures;
}

// Shapes that a naive structure makes quadratic, each at two sizes ten
// times apart (per-node cost in the counter ns_per_node; flat means equal
// at both).

// A chain built downwards by Append while an execution (so an OID index)
// exists.
void BM_DeepChainAppend(benchmark::State& state)
{
    const int nodes = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        TarvelNode* root = new TarvelNode(2, nullptr);
        TarvelExecution* run = new TarvelExecution(root);
        TarvelNode* father = run;
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < nodes; ++i)
        {
            TarvelNode* node = new TarvelNode(2, nullptr);
            father->Append(node);
            father = node;
        }
        state.counters["ns_per_node"] =
            std::chrono::duration<double, std::nano>(Clock::now() - start).count() / nodes;
        root->Delete();
    }
}

// OrganizeObjectHierachy turning a flat set of objects, each the from
// object of the next, into one chain.
void BM_OrganizeChain(benchmark::State& state)
{
    const int nodes = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        TarvelNode* root = new TarvelNode(2, nullptr);
        TarvelExecution* run = new TarvelExecution(root);
        TarvelSet* set = new TarvelSet(run);
        TarvelObject* previous = nullptr;
        for (int i = 0; i < nodes; ++i)
        {
            TarvelObject* object = new TarvelObject(set);
            object->SetOid(OidOf(i), 1);
            object->SetObjectType(TarvelNode::Entity);
            if (previous)
                object->SetFromObject(previous);
            previous = object;
        }
        const Clock::time_point start = Clock::now();
        TarvelObject::OrganizeObjectHierachy(set, 0x4);
        state.counters["ns_per_node"] =
            std::chrono::duration<double, std::nano>(Clock::now() - start).count() / nodes;
        root->Delete();
    }
}

// Objects sharing one OID, deleted one by one.
void BM_DeleteSharingOneOid(benchmark::State& state)
{
    const int nodes = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        TarvelNode* root = new TarvelNode(2, nullptr);
        TarvelExecution* run = new TarvelExecution(root);
        TarvelSet* set = new TarvelSet(run);
        std::vector<TarvelObject*> objects;
        for (int i = 0; i < nodes; ++i)
        {
            objects.push_back(new TarvelObject(set));
            objects.back()->SetOid("SHARED", 1);
        }
        const Clock::time_point start = Clock::now();
        for (TarvelObject* object : objects)
            object->Delete();
        state.counters["ns_per_node"] =
            std::chrono::duration<double, std::nano>(Clock::now() - start).count() / nodes;
        root->Delete();
    }
}

// One metric holding many node values, whose nodes are deleted one by one.
void BM_DeleteMetricNodeValues(benchmark::State& state)
{
    const int nodes = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        TarvelNode* root = new TarvelNode(2, nullptr);
        TarvelMetric* metric = new TarvelMetric(root);
        std::vector<TarvelNode*> held;
        for (int i = 0; i < nodes; ++i)
        {
            held.push_back(new TarvelNode(2, root));
            metric->SetValue(-1, held.back());
        }
        const Clock::time_point start = Clock::now();
        for (TarvelNode* node : held)
            node->Delete();
        state.counters["ns_per_node"] =
            std::chrono::duration<double, std::nano>(Clock::now() - start).count() / nodes;
        root->Delete();
    }
}

BENCHMARK(BM_DeepChainAppend)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrganizeChain)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteSharingOneOid)->Arg(32000)->Arg(320000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteMetricNodeValues)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void PrintTable()
{
    if (_figures.empty())
        return;
    const int base = _figures.begin()->first;
    std::printf("\nper object (ns; search: per search)");
    for (const auto& size : _figures)
        std::printf(" | %10d", size.first);
    for (const auto& size : _figures)
        if (size.first != base)
            std::printf(" | %d/%d", size.first, base);
    std::printf("\n");
    for (int p = 0; p < cPhaseCount; ++p)
    {
        std::printf("%-35s", cPhases[p]);
        for (const auto& size : _figures)
            std::printf(" | %10.1f", size.second.NsPerObject[p]);
        for (const auto& size : _figures)
            if (size.first != base)
                std::printf(" | %6.2f", size.second.NsPerObject[p] / _figures[base].NsPerObject[p]);
        std::printf("\n");
    }
    std::printf("%-35s", "load / raw expat parse");
    for (const auto& size : _figures)
        std::printf(" | %10.2f", size.second.NsPerObject[7] / size.second.NsPerObject[6]);
    std::printf("\n%-35s", "heap per object after build (B)");
    for (const auto& size : _figures)
        std::printf(" | %10.0f", size.second.BuildHeapPerObject);
    std::printf("\n%-35s", "heap per object after load (B)");
    for (const auto& size : _figures)
        std::printf(" | %10.0f", size.second.LoadHeapPerObject);
    std::printf("\n%-35s", "page faults per object, build");
    for (const auto& size : _figures)
        std::printf(" | %10.3f", size.second.BuildFaultsPerObject);
    std::printf("\n%-35s", "page faults per object, load");
    for (const auto& size : _figures)
        std::printf(" | %10.3f", size.second.LoadFaultsPerObject);
    std::printf("\n");
}
} // namespace

int main(int argc, char** argv)
{
    bool tenMillion = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--ten-million") == 0)
            tenMillion = true;
        else
            args.push_back(argv[i]);
    }
    auto* life = benchmark::RegisterBenchmark("BM_ReportLife", BM_ReportLife);
    life->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
    if (tenMillion)
        life->Arg(10000000);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
