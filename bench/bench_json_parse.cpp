// The two JSON parsers the report loader could stand on, measured on the
// 1,000,000-object JSON report (each object with one float attribute, every
// tenth with a notification, under one execution; mask 30), each with a
// handler that does nothing:
//   BM_RapidJsonSAXParse: RapidJSON's SAX reader with iterative parsing
//     (depth costs heap, not stack), numbers as text and UTF-8 validation,
//     reading the file in 64 KiB chunks.
//   BM_SimdjsonOnDemandParse: simdjson's On-Demand API, which needs the
//     whole file in memory with padding; every value is visited (On-Demand
//     parses only what is asked for), by a walk that recurses per level as
//     the API requires.
// Both report heap_bytes (heap held by the parse at its largest: buffers,
// the parser's own tables) as a ratio to the file size (heap_per_file_byte).
// Run each in a process of its own:
//   bench_json_parse --benchmark_filter=BM_RapidJsonSAXParse
//   bench_json_parse --benchmark_filter=BM_SimdjsonOnDemandParse

#include <TarvelModel/TarvelModel.h>

#include <benchmark/benchmark.h>

#include "bench_process.h"

#define RAPIDJSON_HAS_STDSTRING 0
#include <rapidjson/filereadstream.h>
#include <rapidjson/reader.h>

#ifdef TARVEL_BENCH_HAVE_SIMDJSON
#include <simdjson.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int cObjects = 1000000;
constexpr int cJsonFormat = 2;

// Written once per process, in a child, so the measuring process stays fresh.
const std::string& ReportFile()
{
    static std::string path;
    if (!path.empty())
        return path;
    path = WriteBenchReportInChild(BenchTempPath("tarvel_bench_json_", ".json"), cObjects, cJsonFormat);
    if (!path.empty())
        std::atexit([] { std::remove(ReportFile().c_str()); });
    return path;
}

double FileBytes(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<double>(info.st_size) : 0.0;
}

size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The bytes parsed and the heap the parse held at its largest, alone and as
// a ratio to the file size.
void ReportFigures(benchmark::State& state, const std::string& path, size_t largest)
{
    const double bytes = FileBytes(path);
    state.SetBytesProcessed(static_cast<int64_t>(static_cast<double>(state.iterations()) * bytes));
    state.counters["heap_bytes"] = static_cast<double>(largest);
    state.counters["heap_per_file_byte"] = bytes > 0 ? static_cast<double>(largest) / bytes : 0;
    state.counters["file_bytes"] = bytes;
}

// Counts what it sees, so that nothing is optimised away.
struct CountingHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, CountingHandler>
{
    size_t Events = 0;
    bool Default()
    {
        ++Events;
        return true;
    }
};

void BM_RapidJsonSAXParse(benchmark::State& state)
{
    const std::string& path = ReportFile();
    if (path.empty())
    {
        state.SkipWithError("the report could not be written");
        return;
    }
    size_t largest = 0;
    for (auto _ : state)
    {
        const size_t before = HeapInUse();
        FILE* file = std::fopen(path.c_str(), "rb");
        std::vector<char> buffer(64 * 1024);
        rapidjson::FileReadStream stream(file, buffer.data(), buffer.size());
        rapidjson::Reader reader;
        CountingHandler handler;
        constexpr unsigned cFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag |
                                    rapidjson::kParseValidateEncodingFlag;
        if (reader.Parse<cFlags>(stream, handler).IsError())
            state.SkipWithError("RapidJSON refused the report");
        benchmark::DoNotOptimize(handler.Events);
        // The reader keeps its stack (the deepest nesting and longest string
        // seen) until it is destroyed.
        const size_t held = HeapInUse() - before;
        largest = held > largest ? held : largest;
        std::fclose(file);
    }
    ReportFigures(state, path, largest);
}
BENCHMARK(BM_RapidJsonSAXParse)->Unit(benchmark::kMillisecond);

#ifdef TARVEL_BENCH_HAVE_SIMDJSON
// Visits every value below value; one call per level.
simdjson::error_code Visit(simdjson::ondemand::value value, size_t& events)
{
    simdjson::ondemand::json_type type;
    if (auto error = value.type().get(type))
        return error;
    ++events;
    switch (type)
    {
    case simdjson::ondemand::json_type::object:
    {
        simdjson::ondemand::object object;
        if (auto error = value.get_object().get(object))
            return error;
        for (auto field : object)
        {
            std::string_view key;
            if (auto error = field.unescaped_key().get(key))
                return error;
            events += key.size() != 0;
            if (auto error = Visit(field.value(), events))
                return error;
        }
        return simdjson::SUCCESS;
    }
    case simdjson::ondemand::json_type::array:
    {
        simdjson::ondemand::array array;
        if (auto error = value.get_array().get(array))
            return error;
        for (auto item : array)
        {
            simdjson::ondemand::value child;
            if (auto error = item.get(child))
                return error;
            if (auto error = Visit(child, events))
                return error;
        }
        return simdjson::SUCCESS;
    }
    case simdjson::ondemand::json_type::string:
    {
        std::string_view text;
        return value.get_string().get(text);
    }
    case simdjson::ondemand::json_type::number:
    {
        // As text, as the loader wants numbers; then consumed.
        events += value.raw_json_token().size();
        double number = 0;
        return value.get_double().get(number);
    }
    case simdjson::ondemand::json_type::boolean:
    {
        bool flag = false;
        return value.get_bool().get(flag);
    }
    default:
        return value.is_null() ? simdjson::SUCCESS : simdjson::INCORRECT_TYPE;
    }
}

void BM_SimdjsonOnDemandParse(benchmark::State& state)
{
    const std::string& path = ReportFile();
    if (path.empty())
    {
        state.SkipWithError("the report could not be written");
        return;
    }
    size_t largest = 0;
    for (auto _ : state)
    {
        const size_t before = HeapInUse();
        simdjson::padded_string text;
        if (simdjson::padded_string::load(path).get(text))
        {
            state.SkipWithError("the report could not be read");
            break;
        }
        // Depth raised to the loader's nesting limit.
        simdjson::ondemand::parser parser;
        simdjson::ondemand::document document;
        size_t events = 0;
        if (parser.allocate(text.size(), 2000000) || parser.iterate(text).get(document))
            state.SkipWithError("simdjson refused the report");
        else
        {
            simdjson::ondemand::value top;
            simdjson::error_code error = document.get_value().get(top);
            if (!error)
                error = Visit(top, events);
            if (error)
                state.SkipWithError(simdjson::error_message(error));
        }
        benchmark::DoNotOptimize(events);
        const size_t held = HeapInUse() - before;
        largest = held > largest ? held : largest;
    }
    ReportFigures(state, path, largest);
    // The kernel chosen for this processor at run time.
    state.SetLabel(std::string(simdjson::get_active_implementation()->name()));
}
BENCHMARK(BM_SimdjsonOnDemandParse)->Unit(benchmark::kMillisecond);
#endif
} // namespace
