// Loading a whole report: the 1,000,000-object XML report (each object with
// one float attribute, every tenth with a notification, under one execution;
// mask 30) loaded with LoadFromFile into a fresh model root, against a raw
// expat parse of the same file with empty callbacks (64 KiB chunks).
//
// Run each benchmark in a process of its own, as the figures are meant:
//   bench_load --benchmark_filter=BM_RawExpatParse
//   bench_load --benchmark_filter=BM_SAXLayerParse
//   bench_load --benchmark_filter=BM_Load
// BM_SAXLayerParse is the library's SAX layer with empty callbacks (the
// reader, the adapters), to tell its cost from the loader's.
// BM_Load reports bytes_per_object (heap bytes the loaded model holds per
// object, its attribute and notification share included) and
// rss_per_object (the resident set's growth per object).
// BM_LoadAfterLargeModel is the load as a user meets it, in one process
// that has just built and deleted a model of the report's size:
// LoadFromFile of the report against a raw expat parse (empty callbacks) of
// the same bytes already in memory, in turns, best of three each; the
// counter load_per_raw is their ratio:
//   bench_load --benchmark_filter=BM_LoadAfterLargeModel
// The same report saved as JSON: BM_RawJsonParse is RapidJSON's parse as the
// JSON reader runs it (the file read whole, parsed in place, iteratively,
// numbers as text, UTF-8 checked) with empty callbacks; BM_LoadJson the
// load of that file with LoadFromFile:
//   bench_load --benchmark_filter=BM_RawJsonParse
//   bench_load --benchmark_filter=BM_LoadJson

#include <TarvelModel/TarvelModel.h>

#include <TarvelModel/QelISAXContentHandler.h>
#include <TarvelModel/QelInterfaceDictionary.h>
#include <TarvelModel/QelMetaClass.h>
#include <TarvelModel/QelSAXDefaultHandler.h>
#include <TarvelModel/QelSAXInputSource.h>
#include <TarvelModel/QelSAXReader.h>

#include <benchmark/benchmark.h>

#include "bench_process.h"

#include <expat.h>

#define RAPIDJSON_HAS_STDSTRING 0
#include <rapidjson/reader.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <new>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr int cObjects = 1000000;

constexpr int cXmlFormat = 1;
constexpr int cJsonFormat = 2;

// The report file, written once per process by the library itself, in a
// child process: the measuring process's memory stays fresh, as in a
// program that loads a report first thing.
const std::string& ReportFile(int format = cXmlFormat)
{
    static std::string paths[3];
    std::string& path = paths[format];
    if (!path.empty())
        return path;
    path = WriteBenchReportInChild(BenchTempPath("tarvel_bench_load_", format == cJsonFormat ? ".json" : ".xml"),
                                   cObjects, format);
    if (path.empty())
        return path;
    if (format == cJsonFormat)
        std::atexit([] { std::remove(ReportFile(cJsonFormat).c_str()); });
    else
        std::atexit([] { std::remove(ReportFile(cXmlFormat).c_str()); });
    return path;
}

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

void XMLCALL StartElement(void*, const XML_Char*, const XML_Char**)
{
}

void XMLCALL EndElement(void*, const XML_Char*)
{
}

void XMLCALL Characters(void*, const XML_Char*, int)
{
}

void BM_RawExpatParse(benchmark::State& state)
{
    const std::string& path = ReportFile();
    if (path.empty())
    {
        state.SkipWithError("the report could not be written");
        return;
    }
    for (auto _ : state)
    {
        FILE* file = std::fopen(path.c_str(), "rb");
        XML_Parser parser = XML_ParserCreateNS(nullptr, '\n');
        XML_SetElementHandler(parser, StartElement, EndElement);
        XML_SetCharacterDataHandler(parser, Characters);
        bool done = false;
        while (!done)
        {
            void* buffer = XML_GetBuffer(parser, 64 * 1024);
            const size_t read = std::fread(buffer, 1, 64 * 1024, file);
            done = read == 0;
            if (XML_ParseBuffer(parser, static_cast<int>(read), done) != XML_STATUS_OK)
            {
                state.SkipWithError("expat refused the report");
                break;
            }
        }
        XML_ParserFree(parser);
        std::fclose(file);
    }
}

// The SAX layer alone: the reader over expat calling a handler with empty
// callbacks through the component model's adapters.
class EmptyHandler : public QelSAXDefaultHandler
{
public:
    static const QelMetaClass* MetaObject()
    {
        static const QelMetaClass* meta =
            QelMetaClass::Obtain("BenchEmptyHandler", 1, QelSAXDefaultHandler::MetaObject(), "Qelnull", "Bench", 0);
        return meta;
    }
    const QelMetaClass* GetMetaObject() const override { return MetaObject(); }
};

QelBaseUnknown* CreateEmptyContent(QelBaseUnknown* implementation)
{
    return new (std::nothrow) QelTIEQelISAXContentHandler<EmptyHandler>(static_cast<EmptyHandler*>(implementation));
}

void BM_SAXLayerParse(benchmark::State& state)
{
    const std::string& path = ReportFile();
    if (path.empty())
    {
        state.SkipWithError("the report could not be written");
        return;
    }
    QelInterfaceDictionary::Register("BenchEmptyHandler", "QelISAXContentHandler", CreateEmptyContent);
    for (auto _ : state)
    {
        EmptyHandler* handler = new EmptyHandler();
        QelBaseUnknown* content = nullptr;
        handler->QueryInterface("QelISAXContentHandler", &content);
        QelSAXReader reader;
        reader.SetContentHandler(static_cast<QelISAXContentHandler*>(content));
        if (reader.Parse(QelSAXInputSource::FromFile(QelUnicodeString(path.c_str()), QelUnicodeString("bench"))) != 0)
            state.SkipWithError("the reader refused the report");
        reader.SetContentHandler(nullptr);
        content->Release();
        handler->Release();
    }
}

void LoadReport(benchmark::State& state, int format)
{
    const std::string& path = ReportFile(format);
    if (path.empty())
    {
        state.SkipWithError("the report could not be written");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        const long residentBefore = ResidentKiB();
        const size_t heapBefore = mallinfo2().uordblks + mallinfo2().hblkhd;
        TarvelNode* root = new TarvelNode(2, nullptr);
        root->SetName("Root");
        state.ResumeTiming();
        const int result = root->LoadFromFile(QelUnicodeString(path.c_str()), 1);
        state.PauseTiming();
        const size_t heapAfter = mallinfo2().uordblks + mallinfo2().hblkhd;
        const long residentAfter = ResidentKiB();
        if (result != 0)
            state.SkipWithError("the load failed");
        state.counters["bytes_per_object"] = static_cast<double>(heapAfter - heapBefore) / cObjects;
        state.counters["rss_per_object"] = static_cast<double>(residentAfter - residentBefore) * 1024.0 / cObjects;
        root->Delete();
        state.ResumeTiming();
    }
}

void BM_Load(benchmark::State& state)
{
    LoadReport(state, cXmlFormat);
}

void BM_LoadJson(benchmark::State& state)
{
    LoadReport(state, cJsonFormat);
}

// The raw parse of the baseline: expat with empty callbacks over text in
// memory, as the reader sets it up (namespaces, one pass over the text).
bool RawExpatParseText(const std::string& text)
{
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\n');
    XML_SetElementHandler(parser, StartElement, EndElement);
    XML_SetCharacterDataHandler(parser, Characters);
    const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LoadAfterLargeModel(benchmark::State& state)
{
    const std::string& path = ReportFile();
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (path.empty() || text.empty())
    {
        state.SkipWithError("the report could not be written");
        return;
    }
    for (auto _ : state)
    {
        // The model of the report, built and deleted as a run would.
        TarvelNode* built = new TarvelNode(2, nullptr);
        FillReportObjects(new TarvelSet(new TarvelExecution(built)), cObjects);
        built->Delete();
        double raw = 0, load = 0;
        for (int round = 0; round < 3; ++round)
        {
            auto start = std::chrono::steady_clock::now();
            if (!RawExpatParseText(text))
                state.SkipWithError("expat refused the report");
            const double rawSeconds = SecondsSince(start);
            TarvelNode* root = new TarvelNode(2, nullptr);
            root->SetName("Root");
            start = std::chrono::steady_clock::now();
            if (root->LoadFromFile(QelUnicodeString(path.c_str()), 1) != 0)
                state.SkipWithError("the load failed");
            const double loadSeconds = SecondsSince(start);
            root->Delete();
            raw = round == 0 || rawSeconds < raw ? rawSeconds : raw;
            load = round == 0 || loadSeconds < load ? loadSeconds : load;
        }
        state.counters["raw_ms"] = raw * 1e3;
        state.counters["load_ms"] = load * 1e3;
        state.counters["load_per_raw"] = load / raw;
    }
}

struct EmptyJsonHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, EmptyJsonHandler>
{
};

void BM_RawJsonParse(benchmark::State& state)
{
    const std::string& path = ReportFile(cJsonFormat);
    if (path.empty())
    {
        state.SkipWithError("the report could not be written");
        return;
    }
    for (auto _ : state)
    {
        FILE* file = std::fopen(path.c_str(), "rb");
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        char* text = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
        const size_t read = std::fread(text, 1, static_cast<size_t>(size), file);
        text[read] = 0;
        std::fclose(file);
        rapidjson::Reader reader;
        rapidjson::InsituStringStream stream(text);
        EmptyJsonHandler handler;
        constexpr unsigned cFlags = rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag |
                                    rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag;
        if (reader.Parse<cFlags>(stream, handler).IsError())
            state.SkipWithError("RapidJSON refused the report");
        std::free(text);
    }
}
}

BENCHMARK(BM_RawExpatParse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SAXLayerParse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LoadAfterLargeModel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RawJsonParse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LoadJson)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
