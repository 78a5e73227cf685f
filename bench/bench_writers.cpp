// Throughput of the XML and JSON writers against a plain baseline that
// copies the same bytes into a 64 KiB buffer and writes it with write(2).
//
// The synthetic stream is about 100 MB of elements with five attributes
// each. Three ways of saving are measured for each writer:
// - "Descriptor": the writer on a descriptor (no sync), against Baseline;
// - "Save": the writer on a file name, whose Commit syncs the temporary file
//   and renames it over the name, against BaselineSynced (write(2) + fsync).
// Compare bytes_per_second of a writer with that of its baseline.

#include <TarvelModel/QelFile.h>
#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelJsonStream.h>
#include <TarvelModel/TarvelXMLStream.h>

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{

// Builds one fixed element stream and times how fast each writer turns it into a file. Stream
// holds the prepared texts and its Write drives whichever writer it is given. Document runs the
// same calls once into memory, so a baseline copies bytes that a writer gave. These fixtures are
// static locals, made on first use outside the timed loops, and the runs share one scratch
// directory.
constexpr int cElements = 1000000;
constexpr int cDistinctTexts = 4096;

struct Stream
{
    QelUnicodeString Element{"Object"};
    QelUnicodeString Children{"Root"};
    QelUnicodeString NameTag{"Name"};
    QelUnicodeString OidTag{"Oid"};
    QelUnicodeString IdTag{"Id"};
    QelUnicodeString ValueTag{"Value"};
    QelUnicodeString FlagTag{"Modified"};
    std::vector<QelUnicodeString> Names;
    std::vector<QelUnicodeString> Oids;

    Stream()
    {
        for (int i = 0; i < cDistinctTexts; ++i)
        {
            Names.emplace_back(("Part " + std::to_string(i) + " of the assembly").c_str());
            char oid[32];
            // The unsigned products wrap modulo 2^32, so each fills exactly eight digits and the
            // text takes 18 characters and a terminator. For i = 1 it is 0x9E3779B100009E37.
            std::snprintf(oid, sizeof oid, "0x%08X%08X", i * 2654435761u, i * 40503u);
            Oids.emplace_back(oid);
        }
    }

    // Results are added up rather than tested one by one; callers take a sum of zero as success.
    int Write(TarvelStreamBuffer& w) const
    {
        int sum = w.AddHeader();
        sum += w.OpenNode(Children);
        sum += w.StartChildren();
        for (int i = 0; i < cElements; ++i)
        {
            sum += w.OpenNode(Element);
            // Texts repeat with a period of 4096, so element 4097 takes entry 1. They were built
            // beforehand, which keeps their formatting out of the timing.
            sum += w.AddAttribute(NameTag, Names[i % cDistinctTexts]);
            sum += w.AddAttribute(OidTag, Oids[i % cDistinctTexts]);
            sum += w.AddAttribute(IdTag, i);
            sum += w.AddAttribute(ValueTag, i * 0.25);
            sum += w.AddAttribute(FlagTag, static_cast<unsigned char>(i & 1));
            sum += w.CloseNode();
        }
        sum += w.CloseChildren();
        sum += w.CloseNode(Children);
        sum += w.AddEpilog();
        return sum;
    }
};

const Stream& TheStream()
{
    static const Stream stream;
    return stream;
}

// The files of the runs, removed when the program ends.
struct Scratch
{
    std::string Directory;
    Scratch()
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tarvel_bench_XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            Directory = pattern;
    }
    ~Scratch()
    {
        for (const char* name : {"/baseline", "/descriptor", "/report"})
            unlink((Directory + name).c_str());
        // rmdir removes only an empty directory, so a new file name used by a benchmark must join
        // the list above. For a name that no run created, unlink just fails and the result is
        // ignored.
        rmdir(Directory.c_str());
    }
};

std::string ScratchDirectory()
{
    static Scratch scratch;
    return scratch.Directory;
}

// The document a writer gives, held in memory for the baselines.
const std::string& Document(bool json)
{
    // Slot 0 keeps the XML document and slot 1 the JSON one. Each is built on its first request
    // and lives until the program ends, so the returned reference stays valid.
    static std::string documents[2];
    std::string& document = documents[json ? 1 : 0];
    if (document.empty())
    {
        TarvelStreamBuffer* w = json ? static_cast<TarvelStreamBuffer*>(new TarvelJsonStream(QelUnicodeString(), 2, 1 << 20))
                                     : new TarvelXMLStream(QelUnicodeString(), 2, 1 << 20);
        TheStream().Write(*w);
        const char* bytes = nullptr;
        unsigned int length = 0;
        w->AccessToUTF8Buffer(bytes, length);
        document.assign(bytes, length);
        delete w;
    }
    return document;
}

void Baseline(benchmark::State& state, bool json, bool synced)
{
    WriteBaseline(state, Document(json), ScratchDirectory() + "/baseline", synced);
}

template <class Writer>
void WriterToDescriptor(benchmark::State& state, int options)
{
    const Stream& stream = TheStream();
    const std::string path = ScratchDirectory() + "/descriptor";
    std::size_t size = 0;
    for (auto _ : state)
    {
        unsigned int descriptor = 0;
        QelFOpen(QelUnicodeString(path.c_str()), "w+", descriptor);
        {
            // The inner block destroys the writer while its descriptor is still open, before the
            // size is taken and the file closed.
            Writer writer(descriptor, options, TarvelStreamBuffer::cReportBufferSize);
            if (stream.Write(writer) != 0 || writer.Commit() != 0)
                state.SkipWithError("save failed");
        }
        size = static_cast<std::size_t>(lseek(static_cast<int>(descriptor), 0, SEEK_END));
        QelFClose(descriptor);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

template <class Writer>
void WriterSave(benchmark::State& state, int options)
{
    const Stream& stream = TheStream();
    const std::string path = ScratchDirectory() + "/report";
    const QelUnicodeString name(path.c_str());
    for (auto _ : state)
    {
        Writer writer(name, options, TarvelStreamBuffer::cReportBufferSize);
        if (stream.Write(writer) != 0 || writer.Commit() != 0)
            state.SkipWithError("save failed");
    }
    const bool json = std::is_same<Writer, TarvelJsonStream>::value;
    // Bytes are counted from the in-memory document, not from the saved file, so both must have
    // the same length for the rate to hold.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Document(json).size()));
}

void BM_XmlBaseline(benchmark::State& state) { Baseline(state, false, false); }
// Descriptor and save runs of a format pass the same options, 1 for XML and 9 for JSON, so the way
// of saving is what differs between them.
void BM_XmlDescriptor(benchmark::State& state) { WriterToDescriptor<TarvelXMLStream>(state, 1); }
void BM_XmlBaselineSynced(benchmark::State& state) { Baseline(state, false, true); }
void BM_XmlSave(benchmark::State& state) { WriterSave<TarvelXMLStream>(state, 1); }
void BM_JsonBaseline(benchmark::State& state) { Baseline(state, true, false); }
void BM_JsonDescriptor(benchmark::State& state) { WriterToDescriptor<TarvelJsonStream>(state, 9); }
void BM_JsonBaselineSynced(benchmark::State& state) { Baseline(state, true, true); }
void BM_JsonSave(benchmark::State& state) { WriterSave<TarvelJsonStream>(state, 9); }

} // namespace

// Wall-clock time sets the rates, because CPU time would leave out the waiting in write and fsync.
BENCHMARK(BM_XmlBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XmlDescriptor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XmlBaselineSynced)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XmlSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JsonBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JsonDescriptor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JsonBaselineSynced)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JsonSave)->Unit(benchmark::kMillisecond)->UseRealTime();
