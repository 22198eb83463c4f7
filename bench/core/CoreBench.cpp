// DES-ECB and MD5 against OpenSSL's libcrypto, and the link ring buffer, over 16 KiB
// buffers (the parse thread's slice).
#include "DesCipher.h"
#include "Md5.h"
#include "RingBuffer.h"

// Both macros must come before the OpenSSL headers, which otherwise mark the low-level DES and MD5
// functions as deprecated.
#define OPENSSL_API_COMPAT 0x10100000L
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>
#include <openssl/md5.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kChunk = 16384;

// Repeatable contents: the bytes start 7, 138, 13 (269 - 256). As 131 is odd, all 256 values occur
// before the pattern repeats, 64 times in the buffer.
std::vector<BYTE> Data() {
    std::vector<BYTE> data(kChunk);
    for (int i = 0; i < kChunk; ++i) data[i] = BYTE(i * 131 + 7);
    return data;
}

void BM_DesEcb_Ours(benchmark::State& state) {
    CDesCipher cipher("@rumbix#");
    std::vector<BYTE> data = Data();
    for (auto _ : state) {
        // Each pass encrypts the output of the one before, so no time goes into refilling the
        // buffer.
        cipher.EncryptInPlace(data.data(), kChunk);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * kChunk);
}
BENCHMARK(BM_DesEcb_Ours);

void BM_DesEcb_OpenSsl(benchmark::State& state) {
    // The same eight characters as in BM_DesEcb_Ours, so both ciphers start from equal keys and
    // data. The schedule is set up outside the timed loop.
    DES_cblock key = {'@', 'r', 'u', 'm', 'b', 'i', 'x', '#'};
    DES_key_schedule schedule;
    DES_set_key_unchecked(&key, &schedule);
    std::vector<BYTE> data = Data();
    for (auto _ : state) {
        // The library call takes one 8-byte block, hence 2048 calls per buffer; ECB chains nothing
        // between blocks, so each can be encrypted in place.
        for (int i = 0; i < kChunk; i += 8) {
            auto* block = reinterpret_cast<DES_cblock*>(data.data() + i);
            DES_ecb_encrypt(block, block, &schedule, DES_ENCRYPT);
        }
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * kChunk);
}
BENCHMARK(BM_DesEcb_OpenSsl);

void BM_Md5_Ours(benchmark::State& state) {
    CMd5 md5;
    std::vector<BYTE> data = Data();
    unsigned char digest[16];
    for (auto _ : state) {
        // A finished context cannot be carried on, so each pass makes a new one, and the time
        // includes Init and Final.
        Md5Context context;
        md5.Init(&context);
        md5.Update(&context, data.data(), kChunk);
        md5.Final(digest, &context);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * kChunk);
}
BENCHMARK(BM_Md5_Ours);

void BM_Md5_OpenSsl(benchmark::State& state) {
    std::vector<BYTE> data = Data();
    unsigned char digest[16];
    for (auto _ : state) {
        MD5_CTX context;
        MD5_Init(&context);
        MD5_Update(&context, data.data(), kChunk);
        MD5_Final(digest, &context);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * kChunk);
}
BENCHMARK(BM_Md5_OpenSsl);

void BM_RingBuffer_WriteRead16K(benchmark::State& state) {
    // Room for 640 chunks, but each write is read back at once on the same thread, so the ring
    // never fills and no contention is measured.
    CRingBuffer ring(10485760);
    std::vector<BYTE> in = Data(), out(kChunk);
    for (auto _ : state) {
        ring.Write(in.data(), kChunk);
        ring.Read(out.data(), kChunk);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts each chunk once, 16384 bytes per pass, although it is copied in and out.
    state.SetBytesProcessed(state.iterations() * kChunk);
}
BENCHMARK(BM_RingBuffer_WriteRead16K);

}  // namespace
