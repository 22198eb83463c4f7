// Downloading 1 GB of history archives from the archive server's stand-in on
// 127.0.0.1: Corvath's downloader against the curl program fetching the same files in
// the same run. Files are written to disk by both, as a backup run does.
#include "HttpDownload.h"

#include "ArchiveServer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 64;
constexpr std::size_t kFileSize = 16 * 1024 * 1024;  // 64 x 16 MB = 1 GB

// Writes the archives before the server starts, so the timed loops find them all in place; the
// fixed seed gives the same contents in every run.
struct Fixture {
    fs::path root;
    CArchiveServer server;
    Fixture() {
        // The random suffix keeps the folders of separate runs apart.
        root = fs::temp_directory_path() / ("orvek-backup-bench-" + std::to_string(std::random_device{}()));
        fs::create_directories(root / "src/2012/01/30");
        fs::create_directories(root / "ours");
        fs::create_directories(root / "curl");
        std::mt19937 random(7);
        std::string bytes(kFileSize, '\0');
        for (int i = 0; i < kFiles; ++i) {
            // Changes one byte in every 4096, that is 4096 bytes per file, which makes the files
            // differ without the cost of filling 16 MB with random data.
            for (std::size_t j = 0; j < bytes.size(); j += 4096) bytes[j] = static_cast<char>(random());
            // The temporary stream is destroyed at the end of the statement, which flushes and
            // closes the file.
            std::ofstream(root / "src/2012/01/30" / (std::to_string(i) + ".zip"), std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        server.SetRootFolder((root / "src").string());
        server.Start();
    }
    ~Fixture() {
        // The server stops before its folder goes; the error_code overload keeps a failed removal
        // from throwing in the destructor.
        server.Stop();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string Url(int i) const { return server.Url("/2012/01/30/" + std::to_string(i) + ".zip"); }
};

// Built on the first call, ahead of that benchmark's timed loop, and shared by both.
Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_CorvathDownloader(benchmark::State& state) {
    Fixture& f = TheFixture();
    CHttpDownload download;
    CDownloadEntry entry;
    for (auto _ : state) {
        for (int i = 0; i < kFiles; ++i) {
            download.Start(f.Url(i), (f.root / "ours" / (std::to_string(i) + ".zip")).string(), &entry, TRUE);
            // One file at a time: the result is read, and the next Start made, only after the run
            // has ended.
            download.WaitThread();
            if (download.GetLastResult() != CHttpDownload::RUN_COMPLETE) state.SkipWithError("download failed");
        }
    }
    // Computed in 64 bits: 2 x 64 x 16777216 is 2147483648, one more than a 32-bit int holds.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * static_cast<int64_t>(kFileSize));
}

// One curl process fetches all 64 files, so its start-up counts once per iteration. With -f an
// HTTP error becomes a non-zero exit code.
void BM_CurlProgram(benchmark::State& state) {
    Fixture& f = TheFixture();
    std::string command = "curl -s -f";
    for (int i = 0; i < kFiles; ++i)
        command += " -o " + (f.root / "curl" / (std::to_string(i) + ".zip")).string() + " " + f.Url(i);
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * static_cast<int64_t>(kFileSize));
}

// Wall-clock time is used because the work is done in another thread or process, which the
// benchmark thread's CPU time would not show.
BENCHMARK(BM_CorvathDownloader)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlProgram)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
