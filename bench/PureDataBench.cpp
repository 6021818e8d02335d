/*
 * Measures the throughput of Base64 encoding (plain, and wrapped at 76 characters with CRLF),
 * upper-case Base16 encoding, the matching decodings, and encryption, all over one shared buffer
 * of pseudorandom bytes. The buffer is built once, on the first call to Bytes(), and the same seed
 * gives the same bytes on every run. The decoding benchmarks encode their text before the timed
 * loop, so only the decoding is measured. Finish reports every result against the binary size.
 */
#include "TPureData.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

// 64 << 20 = 67,108,864 bytes, a multiple of 4, so it can be filled in 32-bit words.
constexpr qsizetype kSize = qsizetype(64) << 20;

const YPureData& Bytes() {
    // A static local, so the 64 MiB is generated only once and then shared by every benchmark.
    static const YPureData data = [] {
        QByteArray bytes(kSize, Qt::Uninitialized);
        QRandomGenerator generator(42);
        // fillRange writes quint32 words, so kSize / 4 = 16,777,216 words cover every byte of the
        // buffer.
        generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), kSize / 4);
        return DataFromBytes(std::move(bytes));
    }();
    return data;
}

// Throughput is counted in bytes of binary data in every case.
void Finish(benchmark::State& state) {
    // Decodings are counted against the binary size as well, even though their input is longer:
    // about 4/3 of that size for Base64 and twice it for Base16.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kSize);
}

void Base64Encode(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Bytes()->EncodeToBase64());
    Finish(state);
}

void Base64EncodeWrapped(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Bytes()->EncodeToBase64(76, u"\r\n"));
    Finish(state);
}

void Base64Decode(benchmark::State& state) {
    const QString text = Bytes()->EncodeToBase64();
    for (auto _ : state)
        benchmark::DoNotOptimize(TPureData::DecodedFromBase64(text));
    Finish(state);
}

void Base64DecodeWrapped(benchmark::State& state) {
    const QString text = Bytes()->EncodeToBase64(76, u"\r\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(TPureData::DecodedFromBase64(text));
    Finish(state);
}

void Base16Encode(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Bytes()->EncodeToBase16(lcUpper));
    Finish(state);
}

void Base16Decode(benchmark::State& state) {
    const QString text = Bytes()->EncodeToBase16(lcUpper);
    for (auto _ : state)
        benchmark::DoNotOptimize(TPureData::DecodedFromBase16(text));
    Finish(state);
}

void Encrypt(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Bytes()->Encrypt("0123456789abcdefghijklmnopqr"));
    Finish(state);
}

} // namespace

BENCHMARK(Base64Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(Base64EncodeWrapped)->Unit(benchmark::kMillisecond);
BENCHMARK(Base64Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(Base64DecodeWrapped)->Unit(benchmark::kMillisecond);
BENCHMARK(Base16Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(Base16Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(Encrypt)->Unit(benchmark::kMillisecond);
