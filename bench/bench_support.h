#ifndef TARVEL_BENCH_SUPPORT_H
#define TARVEL_BENCH_SUPPORT_H

// Pieces shared by the report benchmarks: the objects of the measured report
// and the plain write(2) baseline that report saves are compared with.

#include <TarvelModel/QelString.h>
#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelNotification.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelSet.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// count objects under set, each with an OID and one float attribute, every
// tenth with a warning notification.
inline void FillReportObjects(TarvelSet* set, int count)
{
    const QelUnicodeString weight("Weight");
    for (int i = 0; i < count; ++i)
    {
        TarvelObject* object = new TarvelObject(set);
        char text[32];
        std::snprintf(text, sizeof text, "Part%07d", i);
        object->SetName(QelUnicodeString(text));
        std::snprintf(text, sizeof text, "%08X", i * 2654435761u);
        object->SetOid(QelString(text), 1);
        TarvelAttribute* attribute = new TarvelAttribute(object);
        attribute->SetName(weight);
        attribute->SetValue(i * 0.25);
        if (i % 10 == 0)
            (new TarvelNotification(object))
                ->SetNotification(8, QelUnicodeString("W001"), QelUnicodeString("Weight rounded"));
    }
}

// The baseline: copies document into a 64 KiB buffer and writes it to path
// with write(2), synced when asked.
inline void WriteBaseline(benchmark::State& state, const std::string& document, const std::string& path,
                          bool synced)
{
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state)
    {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        std::size_t used = 0;
        for (std::size_t offset = 0; offset < document.size();)
        {
            const std::size_t n = std::min(buffer.size() - used, document.size() - offset);
            std::memcpy(buffer.data() + used, document.data() + offset, n);
            used += n;
            offset += n;
            if (used == buffer.size())
            {
                if (write(fd, buffer.data(), used) != static_cast<ssize_t>(used))
                    state.SkipWithError("write failed");
                used = 0;
            }
        }
        if (used > 0 && write(fd, buffer.data(), used) != static_cast<ssize_t>(used))
            state.SkipWithError("write failed");
        if (synced)
            fsync(fd);
        close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document.size()));
}

#endif
