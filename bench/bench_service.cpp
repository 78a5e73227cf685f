// The report service on a large run: one execution with N objects of one
// class of two class attributes, each given one more attribute and searched
// once by OID, then saved as XML and as JSON, then closed. Each phase is
// reported as time per object; the heap that the model holds at its largest
// (after the searches, or after the saves) as bytes per object.

#include <TarvelModel/TarvelModel.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using Service = TarvelReportService;
using Clock = std::chrono::steady_clock;

const int cFilter = 2 | 4 | 8 | 16;

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The bytes of heap in use now (independent of what earlier runs left to
// the allocator).
double HeapInUse()
{
    struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

QelString Oid(int n)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016X", n);
    return QelString(text);
}

void BM_ServiceRun(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    char pattern[] = "/tmp/tarvel-bench-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir)
    {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string xml = std::string(dir) + "/run.xml";
    const std::string json = std::string(dir) + "/run.json";
    std::vector<QelString> oids;
    oids.reserve(objects);
    for (int i = 0; i < objects; ++i)
        oids.push_back(Oid(i));

    std::vector<TarvelObject*> created(objects);
    double create = 0, attribute = 0, search = 0, saveXml = 0, saveJson = 0, close = 0, peak = 0;
    for (auto _ : state)
    {
        const double before = HeapInUse();
        TarvelExecution* run = nullptr;
        TarvelClassObject* part = nullptr;
        TarvelClassAttribute* classAttribute = nullptr;
        Service::InitTarvelModel();
        Service::CreateExecution("Run", run);
        Service::CreateObjectClass(TarvelNode::Entity, "Part", part, nullptr);
        Service::CreateAttributeClass(part, "Mass", 4, classAttribute);
        Service::CreateAttributeClass(part, "Material", 8, classAttribute);

        Clock::time_point t = Clock::now();
        for (int i = 0; i < objects; ++i)
            Service::CreateObject(TarvelNode::Entity, oids[i], created[i], part);
        create += Seconds(t);

        TarvelAttribute* a = nullptr;
        t = Clock::now();
        for (int i = 0; i < objects; ++i)
            Service::CreateAttribute(created[i], "Origin", 8, "source", 1, a);
        attribute += Seconds(t);

        QelListPtrTarvelNode found;
        long missing = 0;
        t = Clock::now();
        for (int i = 0; i < objects; ++i)
            missing += Service::SearchByOid(2, oids[i], found);
        search += Seconds(t);
        if (missing)
            state.SkipWithError("an object was not found by its OID");
        double inUse = HeapInUse();

        t = Clock::now();
        long saved = Service::SaveReport(xml.c_str(), cFilter, 1);
        saveXml += Seconds(t);
        t = Clock::now();
        saved |= Service::SaveReport(json.c_str(), cFilter, 2);
        saveJson += Seconds(t);
        if (saved)
            state.SkipWithError("a report was not written");

        inUse = std::max(inUse, HeapInUse());
        peak = std::max(peak, inUse - before);
        t = Clock::now();
        Service::CloseTarvelModel();
        close += Seconds(t);
    }
    std::remove(xml.c_str());
    std::remove(json.c_str());
    rmdir(dir);

    const double perObject = 1e9 / (static_cast<double>(objects) * static_cast<double>(state.iterations()));
    state.counters["create_ns"] = create * perObject;
    state.counters["attribute_ns"] = attribute * perObject;
    state.counters["search_ns"] = search * perObject;
    state.counters["save_xml_ns"] = saveXml * perObject;
    state.counters["save_json_ns"] = saveJson * perObject;
    state.counters["close_ns"] = close * perObject;
    state.counters["peak_bytes"] = peak / objects;
}
} // namespace

BENCHMARK(BM_ServiceRun)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServiceRun)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);
