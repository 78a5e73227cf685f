// Saving a whole model: 1,000,000 objects, each with one float attribute and
// every tenth with a notification, under one execution, saved as XML and as
// JSON through the report file operations, against a plain baseline that
// copies the same bytes into a 64 KiB buffer and writes them with write(2).
//
// - "Descriptor": the report written to a descriptor (no sync), against
//   Baseline;
// - "Save": SaveStreamAsFile, whose Commit syncs the temporary file and
//   renames it over the name, against BaselineSynced (write(2) + fsync).
// Each save also reports peak_growth_KiB: how much the peak resident set
// grew during the save, over the resident set before it (the writer's
// buffer is 64 KiB; no document-sized copy may appear).
//
// BM_WalkOnly drives the base writer, which writes nothing: the cost of the
// walk and of the nodes' vocabulary alone, given against the XML bytes.
//
// BM_PrivateBlock writes a private set of 100,000 objects as one encoded
// block (built whole in memory, compressed, base64); BM_PrivateInClear
// writes the same subtree in clear to a descriptor, for comparison.

#include <TarvelModel/QelFile.h>
#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelExecution.h>
#include <TarvelModel/TarvelJsonStream.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelNotification.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelSet.h>
#include <TarvelModel/TarvelXMLStream.h>

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{

constexpr int cObjects = 1000000;
constexpr int cPrivateObjects = 100000;
// Attributes, classes, OIDs and data sources: what a full report holds.
constexpr int cMask = 2 | 4 | 8 | 16;

struct Model
{
    TarvelNode* Root = nullptr;
    TarvelSet* Private = nullptr;

    Model()
    {
        Root = new TarvelNode(2, nullptr);
        Root->SetName(QelUnicodeString("Root"));
        TarvelExecution* execution = new TarvelExecution(Root);
        execution->SetName(QelUnicodeString("Import"));
        execution->SetStatus(2);
        TarvelSet* objects = new TarvelSet(execution);
        objects->SetName(QelUnicodeString("ObjectSet"));
        Fill(objects, cObjects);
        Private = new TarvelSet(Root);
        Private->SetName(QelUnicodeString("Private"));
        Private->SetPrivate(1);
        Fill(Private, cPrivateObjects);
    }

    static void Fill(TarvelSet* set, int count) { FillReportObjects(set, count); }
};

Model& TheModel()
{
    static Model* model = new Model();   // left to the end of the process
    return *model;
}

struct Scratch
{
    std::string Directory;
    Scratch()
    {
        char pattern[] = "/tmp/tarvel_bench_save_XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            Directory = pattern;
    }
    ~Scratch()
    {
        for (const char* name : {"/baseline", "/descriptor", "/report", "/private"})
            unlink((Directory + name).c_str());
        rmdir(Directory.c_str());
    }
};

std::string ScratchFile(const char* name)
{
    static Scratch scratch;
    return scratch.Directory + name;
}

long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length);
    return -1;
}

// Resets the peak resident set to the current one (Linux: clear_refs 5).
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The report of a format, held in memory for the baselines.
const std::string& Document(int format)
{
    static std::string documents[3];
    std::string& document = documents[format];
    if (document.empty())
    {
        const std::string path = ScratchFile("/report");
        TheModel().Root->SaveStreamAsFile(QelUnicodeString(path.c_str()), cMask, QelUnicodeString(), format);
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        document = out.str();
    }
    return document;
}

void Baseline(benchmark::State& state, int format, bool synced)
{
    WriteBaseline(state, Document(format), ScratchFile("/baseline"), synced);
}

void Save(benchmark::State& state, int format)
{
    Model& model = TheModel();
    const std::size_t size = Document(format).size();
    const QelUnicodeString name(ScratchFile("/report").c_str());
    long growth = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ResetPeak();
        const long before = StatusKiB("VmRSS:");
        state.ResumeTiming();
        if (model.Root->SaveStreamAsFile(name, cMask, QelUnicodeString(), format) != 0)
            state.SkipWithError("save failed");
        state.PauseTiming();
        growth = std::max(growth, StatusKiB("VmHWM:") - before);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
    state.counters["peak_growth_KiB"] = static_cast<double>(growth);
}

void Descriptor(benchmark::State& state, int format)
{
    Model& model = TheModel();
    const std::size_t size = Document(format).size();
    const QelUnicodeString path(ScratchFile("/descriptor").c_str());
    long growth = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ResetPeak();
        const long before = StatusKiB("VmRSS:");
        unsigned int descriptor = 0;
        QelFOpen(path, "w+", descriptor);
        state.ResumeTiming();
        {
            TarvelStreamBuffer* writer =
                format == 2 ? static_cast<TarvelStreamBuffer*>(
                                  new TarvelJsonStream(descriptor, 9, TarvelStreamBuffer::cReportBufferSize))
                            : new TarvelXMLStream(descriptor, 1, TarvelStreamBuffer::cReportBufferSize);
            if (model.Root->SaveInStreamBuffer(*writer, cMask, QelUnicodeString()) != 0)
                state.SkipWithError("save failed");
            delete writer;
        }
        state.PauseTiming();
        QelFClose(descriptor);
        growth = std::max(growth, StatusKiB("VmHWM:") - before);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
    state.counters["peak_growth_KiB"] = static_cast<double>(growth);
}

// The private set alone, saved from itself: as a block (mask 64) or in
// clear (mask 64 | 0x100). Bytes are those of the subtree in clear.
void Private(benchmark::State& state, int mask)
{
    Model& model = TheModel();
    const QelUnicodeString path(ScratchFile("/private").c_str());
    std::size_t clearSize = 0;
    {
        TarvelXMLStream clear(QelUnicodeString(), 2, TarvelStreamBuffer::cReportBufferSize);
        model.Private->PutToStream(clear, cMask | 64 | 0x100);
        const char* bytes = nullptr;
        unsigned int length = 0;
        clear.AccessToUTF8Buffer(bytes, length);
        clearSize = length;
    }
    long growth = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ResetPeak();
        const long before = StatusKiB("VmRSS:");
        unsigned int descriptor = 0;
        QelFOpen(path, "w+", descriptor);
        state.ResumeTiming();
        {
            TarvelXMLStream writer(descriptor, 1, TarvelStreamBuffer::cReportBufferSize);
            if (model.Private->AppendReportInStream(writer, cMask | mask) != 0)
                state.SkipWithError("save failed");
        }
        state.PauseTiming();
        state.counters["file_bytes"] = static_cast<double>(lseek(static_cast<int>(descriptor), 0, SEEK_END));
        QelFClose(descriptor);
        growth = std::max(growth, StatusKiB("VmHWM:") - before);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(clearSize));
    state.counters["peak_growth_KiB"] = static_cast<double>(growth);
}

void BM_WalkOnly(benchmark::State& state)
{
    Model& model = TheModel();
    const std::size_t size = Document(1).size();
    for (auto _ : state)
    {
        TarvelStreamBuffer nothing(QelUnicodeString(), 1, TarvelStreamBuffer::cReportBufferSize);
        if (model.Root->PutToStream(nothing, cMask) != 0)
            state.SkipWithError("walk failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_XmlBaseline(benchmark::State& state) { Baseline(state, 1, false); }
void BM_XmlDescriptor(benchmark::State& state) { Descriptor(state, 1); }
void BM_XmlBaselineSynced(benchmark::State& state) { Baseline(state, 1, true); }
void BM_XmlSave(benchmark::State& state) { Save(state, 1); }
void BM_JsonBaseline(benchmark::State& state) { Baseline(state, 2, false); }
void BM_JsonDescriptor(benchmark::State& state) { Descriptor(state, 2); }
void BM_JsonBaselineSynced(benchmark::State& state) { Baseline(state, 2, true); }
void BM_JsonSave(benchmark::State& state) { Save(state, 2); }
void BM_PrivateBlock(benchmark::State& state) { Private(state, 64); }
void BM_PrivateInClear(benchmark::State& state) { Private(state, 64 | 0x100); }

} // namespace

BENCHMARK(BM_XmlBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XmlDescriptor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XmlBaselineSynced)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XmlSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JsonBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JsonDescriptor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JsonBaselineSynced)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JsonSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WalkOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrivateBlock)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrivateInClear)->Unit(benchmark::kMillisecond)->UseRealTime();
