// Cost of the node tree with its transaction: one million named nodes
// created under one father, the transaction closed, the root deleted.
//
// "Recording": the transaction is open while the nodes are created, so that
// each creation leaves one operation record, which the close drops.
// "Closed": the transaction is never opened, nothing is recorded.
// "Named" variants also give every node a name of its own.
// "Deferred": the nodes are created with the transaction closed, then it is
// opened and the root deleted, so that the million deletions are recorded and
// kept, and the close destroys the nodes; there close_ns is measured after
// delete_ns and heap_bytes is the peak while the deletions are kept.
//
// Counters, per node: create_ns, close_ns and delete_ns (wall time of each
// phase), total_ns, and heap_bytes, the growth of the heap in use (glibc
// mallinfo2, allocator overhead included) from before the first node to the
// end of the creation phase, which is the peak of the run: the close and the
// deletion only free memory.

#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelTransaction.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
const int kNodes = 1000000;

std::size_t HeapInUse()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

double Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

void CreateCloseDelete(benchmark::State& state, bool recording, bool named, bool deferred = false)
{
    std::vector<QelUnicodeString> names;
    if (named)
    {
        names.reserve(kNodes);
        char text[16];
        for (int i = 0; i < kNodes; ++i)
        {
            std::snprintf(text, sizeof text, "n%07d", i);
            names.emplace_back(text);
        }
    }
    double create = 0, close = 0, remove = 0, heap = 0;
    for (auto _ : state)
    {
        std::size_t before = HeapInUse();
        auto t0 = std::chrono::steady_clock::now();
        TarvelNode* root = new TarvelNode();
        TarvelTransaction* transaction = root->GetCurrentTransaction();
        if (recording)
            transaction->OpenTransaction();
        for (int i = 0; i < kNodes; ++i)
        {
            TarvelNode* node = new TarvelNode(2, root);
            if (named)
                node->SetName(names[static_cast<std::size_t>(i)]);
        }
        auto t1 = std::chrono::steady_clock::now();
        std::size_t peak = HeapInUse();
        if (deferred)
        {
            transaction->OpenTransaction();
            root->Delete(); // kept with its subtree until the close
            auto t2 = std::chrono::steady_clock::now();
            std::size_t kept = HeapInUse();
            if (kept > peak)
                peak = kept;
            transaction->CloseTransaction(1); // left empty: the close destroys it
            auto t3 = std::chrono::steady_clock::now();
            remove += Seconds(t1, t2);
            close += Seconds(t2, t3);
        }
        else
        {
            transaction->CloseTransaction(1);
            auto t2 = std::chrono::steady_clock::now();
            root->Delete(); // the transaction goes with its last node
            auto t3 = std::chrono::steady_clock::now();
            close += Seconds(t1, t2);
            remove += Seconds(t2, t3);
        }
        create += Seconds(t0, t1);
        heap += static_cast<double>(peak) - static_cast<double>(before);
    }
    double runs = static_cast<double>(state.iterations());
    double perNode = 1e9 / (runs * kNodes);
    state.counters["create_ns"] = create * perNode;
    state.counters["close_ns"] = close * perNode;
    state.counters["delete_ns"] = remove * perNode;
    state.counters["total_ns"] = (create + close + remove) * perNode;
    state.counters["heap_bytes"] = heap / (runs * kNodes);
    state.SetItemsProcessed(state.iterations() * kNodes);
}

void BM_OneMillionNodes_Recording(benchmark::State& state)
{
    CreateCloseDelete(state, true, false);
}

void BM_OneMillionNodes_Closed(benchmark::State& state)
{
    CreateCloseDelete(state, false, false);
}

void BM_OneMillionNamedNodes_Recording(benchmark::State& state)
{
    CreateCloseDelete(state, true, true);
}

void BM_OneMillionNamedNodes_Closed(benchmark::State& state)
{
    CreateCloseDelete(state, false, true);
}
void BM_OneMillionNodes_Deferred(benchmark::State& state)
{
    CreateCloseDelete(state, false, false, true);
}
} // namespace

BENCHMARK(BM_OneMillionNodes_Recording)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OneMillionNodes_Closed)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OneMillionNamedNodes_Recording)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OneMillionNamedNodes_Closed)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OneMillionNodes_Deferred)->Unit(benchmark::kMillisecond)->Iterations(5);

namespace
{
// A chain built by moves: state.range(0) nodes created under one root, then
// each appended below the one before it, so that the chain grows one level
// per move. Reported per node (chain_ns); linear when it stays flat as the
// count grows.
void BM_ChainByAppend(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    double seconds = 0;
    for (auto _ : state)
    {
        TarvelNode* root = new TarvelNode();
        std::vector<TarvelNode*> nodes;
        nodes.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            nodes.push_back(new TarvelNode(2, root));
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 1; i < count; ++i)
            nodes[static_cast<std::size_t>(i - 1)]->Append(nodes[static_cast<std::size_t>(i)]);
        auto t1 = std::chrono::steady_clock::now();
        seconds += Seconds(t0, t1);
        root->Delete();
    }
    state.counters["chain_ns"] = seconds * 1e9 / (static_cast<double>(state.iterations()) * count);
}
} // namespace

BENCHMARK(BM_ChainByAppend)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
