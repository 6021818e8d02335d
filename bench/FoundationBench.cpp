// Large-input figures for the foundation's containers: dictionary writes and reads with
// string keys, and sorting of strings and objects, at several sizes so that the growth
// shows. A linear cost doubles from 1 000 000 to 2 000 000; from 250 000 up it grows more
// than 4 times because the working set no longer fits in the processor's caches.
//
//     cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTANDREL_BENCH=ON
//     cmake --build build/release --target foundation_bench && build/release/bench/foundation_bench

#include "TPureDictionaryByString.h"
#include "TPureInteger.h"
#include "TPureStringComparator.h"
#include "TPureStringList.h"
#include "TPureStringsByString.h"
#include "TPureTypedList.h"

#include <algorithm>
#include <random>

#include <QLocale>
#include <QStringList>

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Distinct keys shaped like header names and file names, in a fixed random order.
const QStringList& Keys(int count) {
    static QStringList keys;
    if (keys.size() < count) {
        keys.clear();
        for (int i = 0; i < count; ++i)
            keys.append(u"X-Header-"_s + QString::number(i * 7919 % 1000003, 36) + u"-Value"_s);
        std::shuffle(keys.begin(), keys.end(), std::mt19937(1));
    }
    return keys;
}

QStringList RandomWords(int count) {
    std::mt19937 random(2);
    const QString letters = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZáčďéěíňóřšťúůýž"_s;
    QStringList words;
    words.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString word;
        for (int length = 6 + int(random() % 10); length > 0; --length)
            word += letters[qsizetype(random() % unsigned(letters.size()))];
        words.append(word);
    }
    return words;
}

void DictionaryInsert(benchmark::State& state) {
    const int count = int(state.range(0));
    const bool caseless = state.range(1) != 0;
    const QStringList& keys = Keys(count);
    const YPureString value = TPureString::Wrap(u"value"_s);
    for (auto _ : state) {
        auto dictionary =
            caseless ? PureNew<TPureDictionaryByString>(16, nullptr, StringComparator(cmCaseInsensitive))
                     : PureNew<TPureDictionaryByString>();
        for (int i = 0; i < count; ++i)
            dictionary->SetValue(keys[i], value);
        benchmark::DoNotOptimize(dictionary->Count());
        state.PauseTiming();
        dictionary.reset(); // freeing is not part of the insertion
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void DictionaryLookup(benchmark::State& state) {
    const int count = int(state.range(0));
    const bool caseless = state.range(1) != 0;
    const QStringList& keys = Keys(count);
    auto dictionary =
        caseless ? PureNew<TPureStringsByString>(cmCaseInsensitive) : PureNew<TPureStringsByString>();
    for (int i = 0; i < count; ++i)
        dictionary->SetValue(keys[i], u"value"_s);
    QStringList asked = keys.mid(0, count);
    std::shuffle(asked.begin(), asked.end(), std::mt19937(3));
    if (caseless) {
        for (QString& key : asked)
            key = key.toUpper();
    }
    for (auto _ : state) {
        qsizetype found = 0;
        for (const QString& key : asked)
            found += dictionary->Value(key).size();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Sorting with the string comparator (the locale's collation): 0 the C locale, 1 Czech.
void SortStrings(benchmark::State& state) {
    const int count = int(state.range(0));
    QLocale::setDefault(state.range(1) != 0 ? QLocale(QLocale::Czech, QLocale::Czechia) : QLocale::c());
    const auto words = PureNew<TPureStringList>(RandomWords(count));
    const auto comparator = StringComparator(cmCaseSensitive);
    for (auto _ : state) {
        state.PauseTiming();
        auto list = words->ShallowMutableCopy();
        state.ResumeTiming();
        list->Sort(*comparator);
        benchmark::DoNotOptimize(list->Count());
    }
    QLocale::setDefault(QLocale::c());
    state.SetItemsProcessed(state.iterations() * count);
}

// Sorting objects by a typed order function; the second argument shapes the input:
// 0 random, 1 already sorted, 2 reversed, 3 all equal.
void SortObjects(benchmark::State& state) {
    const int count = int(state.range(0));
    std::mt19937 random(4);
    auto integers = PureNew<TPureTypedList<TPureInteger>>(count);
    for (int i = 0; i < count; ++i) {
        const int value = state.range(1) == 0   ? int(random() % 1000000000)
                          : state.range(1) == 1 ? i
                          : state.range(1) == 2 ? count - i
                                                : 7;
        integers->Add(TPureInteger::Wrap(value));
    }
    const auto byValue = [](const TPureInteger* a, const TPureInteger* b) {
        return a->Unwrap() < b->Unwrap() ? -1 : a->Unwrap() > b->Unwrap() ? 1 : 0;
    };
    for (auto _ : state) {
        state.PauseTiming();
        auto list = integers->ShallowMutableCopy();
        state.ResumeTiming();
        list->Sort(byValue);
        benchmark::DoNotOptimize(list->Count());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK(DictionaryInsert)
    ->ArgNames({"pairs", "caseless"})
    ->ArgsProduct({{250000, 1000000, 2000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DictionaryLookup)
    ->ArgNames({"pairs", "caseless"})
    ->ArgsProduct({{250000, 1000000, 2000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SortStrings)
    ->ArgNames({"items", "czech"})
    ->ArgsProduct({{250000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SortObjects)
    ->ArgNames({"items", "shape"})
    ->ArgsProduct({{250000, 1000000}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
