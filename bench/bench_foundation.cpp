// Foundation benchmarks: QelHashTable insert, locate and remove at ten
// thousand and one million items (the cost per operation must stay flat),
// the UTF-8 conversions of a 100-character QelUnicodeString, and the hot
// operations of QelUnicodeString and QelString at report lengths.

#include <TarvelModel/QelHashTable.h>
#include <TarvelModel/QelString.h>
#include <TarvelModel/QelUnicodeString.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
// The tables receive the addresses of these items, not copies, so the vector that owns them must
// not reallocate while a table or set is filled. Each benchmark declares the vector before the
// container for that reason.
struct Item
{
    unsigned int key;
};

// Mixes the key by xor-shifts and one odd multiplication. Each step is reversible in 32 bits, so
// distinct keys give distinct hash values and collisions arise only when a container reduces them
// to its bucket count.
unsigned int HashItem(const void* p)
{
    unsigned int x = static_cast<const Item*>(p)->key;
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    return x;
}

// Tells only equal (0) from different (1). The result carries no order, so it can't serve for
// sorting.
int CompareItem(const void* a, const void* b)
{
    return static_cast<const Item*>(a)->key == static_cast<const Item*>(b)->key ? 0 : 1;
}

// Derives the keys from the index, so every run gets the same ones. The multiplier is odd and the
// product is cut to 32 bits, which keeps keys distinct for n up to 2^32: index 2 gives 5308871522
// - 4294967296 = 1013904226.
std::vector<Item> MakeItems(std::size_t n)
{
    std::vector<Item> items(n);
    for (std::size_t i = 0; i < n; ++i)
        items[i].key = static_cast<unsigned int>(i * 2654435761u);
    return items;
}

// Returns a permutation of 0 to n-1, so that each item is visited exactly once per pass. The order
// is drawn before the timed loop and read from there, which keeps the generator out of the
// measurement.
std::vector<std::size_t> Shuffled(std::size_t n)
{
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    // The fixed seed gives the table and the std::unordered_set the same order for the same n, so
    // their figures can be compared.
    std::mt19937 random(42);
    std::shuffle(order.begin(), order.end(), random);
    return order;
}

// Publishes the time per single operation. The flags multiply the count by the iterations, divide
// by the time and invert: 5 iterations of 10000 operations in 0.01 s are 5,000,000 per second,
// shown as 200 ns.
void PerOperation(benchmark::State& state, std::size_t operationsPerIteration)
{
    state.counters["per_op"] = benchmark::Counter(static_cast<double>(operationsPerIteration),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

// Insert n items into a table that starts with the usual small size and grows.
void BM_HashTableInsert(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<Item> items = MakeItems(n);
    for (auto _ : state)
    {
        // Built and destroyed inside the timed loop, so per_op also carries a share of the
        // construction, the growth and the destruction.
        QelHashTable table(2003, HashItem, CompareItem);
        for (Item& it : items)
            table.Insert(&it);
        benchmark::DoNotOptimize(table.Size());
    }
    PerOperation(state, n);
}

// Locate one of n items, in random order.
void BM_HashTableLocate(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<Item> items = MakeItems(n);
    QelHashTable table(2003, HashItem, CompareItem);
    for (Item& it : items)
        table.Insert(&it);
    std::vector<std::size_t> order = Shuffled(n);
    std::size_t next = 0;
    for (auto _ : state)
    {
        // Looks up the very pointer that was inserted, so this measures hits and no misses.
        benchmark::DoNotOptimize(table.Locate(&items[order[next]]));
        // Wraps by comparison, so no division enters the timed loop; with n = 10000, index 9999 is
        // followed by 0.
        if (++next == n)
            next = 0;
    }
    PerOperation(state, 1);
}

// Remove all n items in random order (the filling is not timed).
void BM_HashTableRemove(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<Item> items = MakeItems(n);
    std::vector<std::size_t> order = Shuffled(n);
    for (auto _ : state)
    {
        state.PauseTiming();
        // On the heap so that the delete below can fall in the paused section. A local object
        // would be destroyed at the end of the loop body, after timing has resumed.
        QelHashTable* table = new QelHashTable(2003, HashItem, CompareItem);
        for (Item& it : items)
            table->Insert(&it);
        state.ResumeTiming();
        for (std::size_t i : order)
            benchmark::DoNotOptimize(table->Remove(&items[i]));
        state.PauseTiming();
        delete table;
        state.ResumeTiming();
    }
    PerOperation(state, n);
}

// Walk all n items in insertion order, removing each one just returned.
void BM_HashTableWalkAndRemove(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<Item> items = MakeItems(n);
    for (auto _ : state)
    {
        state.PauseTiming();
        QelHashTable* table = new QelHashTable(2003, HashItem, CompareItem);
        for (Item& it : items)
            table->Insert(&it);
        state.ResumeTiming();
        // Next and RemovePosition share this cursor, so nothing else may change it during the
        // walk. The loop ends when Next returns null.
        int bucket = 1, slot = 0;
        while (void* p = table->Next(bucket, slot))
            benchmark::DoNotOptimize(table->RemovePosition(bucket, slot) == p);
        state.PauseTiming();
        delete table;
        state.ResumeTiming();
    }
    PerOperation(state, n);
}

// Reference: the same lookups in std::unordered_set, to tell the cost of the
// memory hierarchy at a million items from that of the table itself.
struct HashRef
{
    // Uses the same hash function as the table, so a difference in time doesn't come from the
    // hashing.
    std::size_t operator()(const Item* p) const
    {
        return HashItem(p);
    }
};
struct EqualRef
{
    // Compares keys, not addresses, and returns true on equality, whereas CompareItem returns 0.
    bool operator()(const Item* a, const Item* b) const
    {
        return a->key == b->key;
    }
};

void BM_StdUnorderedSetLocate(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<Item> items = MakeItems(n);
    // Starts at the default bucket count; the rehashing while it fills happens before the timed
    // loop.
    std::unordered_set<const Item*, HashRef, EqualRef> set;
    for (Item& it : items)
        set.insert(&it);
    std::vector<std::size_t> order = Shuffled(n);
    std::size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(set.find(&items[order[next]]));
        if (++next == n)
            next = 0;
    }
    PerOperation(state, 1);
}

void BM_StdUnorderedSetRemove(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<Item> items = MakeItems(n);
    std::vector<std::size_t> order = Shuffled(n);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto* set = new std::unordered_set<const Item*, HashRef, EqualRef>();
        for (Item& it : items)
            set->insert(&it);
        state.ResumeTiming();
        // Erases by key. The set is node-based, so the timed part includes freeing one node per
        // item.
        for (std::size_t i : order)
            benchmark::DoNotOptimize(set->erase(&items[i]));
        state.PauseTiming();
        delete set;
        state.ResumeTiming();
    }
    PerOperation(state, n);
}

// The benchmarks that handle all n items in an iteration report milliseconds; the single lookups
// keep the default nanoseconds.
BENCHMARK(BM_HashTableInsert)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashTableLocate)->Arg(10000)->Arg(1000000);
BENCHMARK(BM_StdUnorderedSetLocate)->Arg(10000)->Arg(1000000);
BENCHMARK(BM_HashTableRemove)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdUnorderedSetRemove)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashTableWalkAndRemove)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// 100 characters: ASCII, Latin accents (2 bytes) and the euro sign (3 bytes).
std::string HundredCharacters()
{
    std::string text;
    // The pieces have 9, 7 and 8 characters in 9, 9 and 11 bytes. A hex escape takes in every hex
    // digit that follows it, so the letter after an escape must not be one of a to f.
    const char* const pieces[] = {"Transfer ", "r\xC3\xA9sum\xC3\xA9 ", "co\xC3\xBBt 5\xE2\x82\xAC "};
    int chars = 0;
    for (int i = 0; chars < 100; ++i)
    {
        QelUnicodeString piece(pieces[i % 3]);
        int length = piece.GetLengthInChar();
        // Cuts by characters, so no multi-byte sequence is split. Four rounds of the pieces give
        // 96 characters in 116 bytes; the next "Transfer " is cut to "Tran", which makes 100
        // characters in 120 bytes.
        if (chars + length > 100)
            piece = piece.SubString(0, 100 - chars);
        text += piece.UTF8();
        chars += piece.GetLengthInChar();
    }
    return text;
}

void BM_UnicodeStringBuildFromUTF8(benchmark::State& state)
{
    const std::string bytes = HundredCharacters();
    // Lives across the iterations, so all but the first rebuild a text that already holds the same
    // content.
    QelUnicodeString text;
    for (auto _ : state)
    {
        text.BuildFromUTF8(bytes.data(), static_cast<int>(bytes.size()));
        benchmark::DoNotOptimize(text.CastToCharPtr());
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(bytes.size()));
    state.counters["chars"] = static_cast<double>(text.GetLengthInChar());
}

void BM_UnicodeStringConvertToUTF8(benchmark::State& state)
{
    const QelUnicodeString text(HundredCharacters().c_str());
    // Ample for the 120 bytes of the sample text.
    char buffer[512];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(text.ConvertToUTF8(buffer, sizeof buffer));
        // Makes the compiler treat the bytes written to the buffer as observed, so the writes
        // can't be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * text.GetLengthInByte());
    state.counters["chars"] = static_cast<double>(text.GetLengthInChar());
}

// The hot operations of the texts of a report at the lengths it holds: a
// short name (8 bytes), a 16-character OID, and a 40-byte message.
const char* TextOfLength(int length)
{
    static const char* const texts[] = {"Material", "0123456789ABCDEF", "Looked at twice, then checked once more."};
    // Rounds up to the next text: 9 to 16 give the 16-character one, and anything above 16 gives
    // the 40-byte one.
    return length <= 8 ? texts[0] : length <= 16 ? texts[1] : texts[2];
}

void BM_UnicodeStringConstruct(benchmark::State& state)
{
    const char* bytes = TextOfLength(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        // The destructor runs within the iteration too, so its cost is part of the figure.
        QelUnicodeString text(bytes);
        benchmark::DoNotOptimize(text.CastToCharPtr());
    }
}

void BM_UnicodeStringCopy(benchmark::State& state)
{
    const QelUnicodeString source(TextOfLength(static_cast<int>(state.range(0))));
    for (auto _ : state)
    {
        QelUnicodeString text(source);
        benchmark::DoNotOptimize(text.CastToCharPtr());
    }
}

void BM_UnicodeStringMove(benchmark::State& state)
{
    QelUnicodeString a(TextOfLength(static_cast<int>(state.range(0))));
    QelUnicodeString b;
    for (auto _ : state)
    {
        b = std::move(a);
        // Moves the text back, so every iteration starts with it in a. The reported time therefore
        // covers two move assignments.
        a = std::move(b);
        benchmark::DoNotOptimize(a.CastToCharPtr());
    }
}

void BM_UnicodeStringAssign(benchmark::State& state)
{
    const QelUnicodeString source(TextOfLength(static_cast<int>(state.range(0))));
    QelUnicodeString text;
    for (auto _ : state)
    {
        // From the second iteration on, the target already holds an equal text, so this measures
        // overwriting rather than a first fill.
        text = source;
        benchmark::DoNotOptimize(text.CastToCharPtr());
    }
}

void BM_UnicodeStringEqual(benchmark::State& state)
{
    const char* bytes = TextOfLength(static_cast<int>(state.range(0)));
    const QelUnicodeString a(bytes);
    // A separate object with equal content, so no differing byte can end the comparison early.
    const QelUnicodeString b(bytes);
    for (auto _ : state)
    {
        // Exposes the address to the compiler barrier, to keep the comparison of two unchanging
        // objects from being moved out of the loop.
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(a == b);
    }
}

// Appends one character 1000 times to an empty text.
void BM_UnicodeStringAppend(benchmark::State& state)
{
    const QelUnicodeString piece("x");
    for (auto _ : state)
    {
        // Starts empty in each iteration, so the cost of growing to 1000 bytes is included and
        // spread over the 1000 appends.
        QelUnicodeString text;
        for (int i = 0; i < 1000; ++i)
            text.Append(piece);
        benchmark::DoNotOptimize(text.GetLengthInByte());
    }
    PerOperation(state, 1000);
}

void BM_UnicodeStringConvertToChar(benchmark::State& state)
{
    const QelUnicodeString text(TextOfLength(static_cast<int>(state.range(0))));
    for (auto _ : state)
    {
        QelString bytes = text.ConvertToChar();
        benchmark::DoNotOptimize(bytes.CastToCharPtr());
    }
}

void BM_UnicodeStringBuildShort(benchmark::State& state)
{
    const char* bytes = TextOfLength(static_cast<int>(state.range(0)));
    // Measured once outside the loop, so the search for the terminator isn't timed.
    const int length = static_cast<int>(std::strlen(bytes));
    QelUnicodeString text;
    for (auto _ : state)
    {
        text.BuildFromUTF8(bytes, length);
        benchmark::DoNotOptimize(text.GetLengthInByte());
    }
}

void BM_StringCopy(benchmark::State& state)
{
    const QelString source(TextOfLength(static_cast<int>(state.range(0))));
    for (auto _ : state)
    {
        QelString text(source);
        benchmark::DoNotOptimize(text.CastToCharPtr());
    }
}

void BM_StringHash(benchmark::State& state)
{
    const QelString text(TextOfLength(static_cast<int>(state.range(0))));
    for (auto _ : state)
    {
        // Serves as in BM_UnicodeStringEqual: the hash of an unchanging text could otherwise be
        // computed once for all iterations.
        benchmark::DoNotOptimize(&text);
        benchmark::DoNotOptimize(text.ComputeHashKey());
    }
}

// Registered without an argument, which is allowed only because the function never reads
// state.range(0); those that call TextOfLength need an Arg.
BENCHMARK(BM_UnicodeStringBuildFromUTF8);
BENCHMARK(BM_UnicodeStringConvertToUTF8);
BENCHMARK(BM_UnicodeStringConstruct)->Arg(8)->Arg(16)->Arg(40);
BENCHMARK(BM_UnicodeStringCopy)->Arg(8)->Arg(16)->Arg(40);
BENCHMARK(BM_UnicodeStringMove)->Arg(8)->Arg(40);
BENCHMARK(BM_UnicodeStringAssign)->Arg(8)->Arg(16)->Arg(40);
BENCHMARK(BM_UnicodeStringEqual)->Arg(8)->Arg(40);
BENCHMARK(BM_UnicodeStringAppend);
BENCHMARK(BM_UnicodeStringConvertToChar)->Arg(8)->Arg(16)->Arg(40);
BENCHMARK(BM_UnicodeStringBuildShort)->Arg(8)->Arg(16)->Arg(40);
BENCHMARK(BM_StringCopy)->Arg(8)->Arg(16)->Arg(40);
BENCHMARK(BM_StringHash)->Arg(16);
} // namespace
