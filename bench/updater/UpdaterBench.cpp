// A 200-file update served by the stand-in on 127.0.0.1: Quillon's whole run (list,
// comparison, downloads one after another, installing, record) against the `curl`
// tool fetching the same 200 files in one run.
#include "UpdateDlg.h"
#include "UpdateServer.h"

#include "HttpClient.h"
#include "Messages.h"
#include "WinApp.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// One round moves 200 x 65,536 = 13,107,200 bytes, the figure behind the rate of all three runs.
constexpr int kFiles = 200;
constexpr std::size_t kFileSize = 64 * 1024;

// Everything the runs share, under one temporary folder with a random suffix: the served files,
// the update list naming them and a curl config with the same URLs. The server starts before the
// loop because each URL is built from its BaseUrl.
struct Setup {
    fs::path root;
    fs::path served;
    std::unique_ptr<CUpdateServer> server;

    Setup() {
        root = fs::temp_directory_path() / ("orvek-bench-" + std::to_string(std::random_device()()));
        served = root / "served";
        fs::create_directories(served / "files");
        // The fixed seed gives the same file contents in each run of the program.
        std::mt19937 random(7);
        std::string list = "<?xml version=\"1.0\" encoding=\"GB2312\"?><UpdateList>";
        server = std::make_unique<CUpdateServer>(served.string());
        server->Start(0);
        std::ofstream curlConfig(root / "curl.cfg");
        for (int i = 0; i < kFiles; ++i) {
            std::string name = "file" + std::to_string(i) + ".dat";
            std::string body(kFileSize, '\0');
            for (char& c : body) c = static_cast<char>(random());
            std::ofstream(served / "files" / name, std::ios::binary) << body;
            std::string url = server->BaseUrl() + "/files/" + name;
            list += "<File><FileName>" + name + "</FileName><FileVersion>1.0</FileVersion><Length>" +
                    std::to_string(kFileSize) + "</Length><URL>" + url + "</URL></File>";
            curlConfig << "url = \"" << url << "\"\noutput = \"" << (root / "curl" / name).string() << "\"\n";
        }
        std::ofstream(served / "list.xml") << list << "</UpdateList>";
    }
    // The server stops before its folder is removed. The error_code overload keeps a failed
    // removal from throwing out of the destructor.
    ~Setup() {
        server->Stop();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Built on the first call, which each benchmark makes before its timed loop, and kept until the
// process exits.
Setup& Shared() {
    static Setup setup;
    return setup;
}

// Runs its setup once, however often it is called. The platform variable has to be set before
// AfxWinInit; the 0 leaves a value already in the environment alone. Resources are loaded only if
// that start succeeded.
void EnsureUi() {
    static CWinApp app("UpdaterBench");
    static const BOOL started = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        char arg0[] = "updater_bench";
        char* argv[] = {arg0, nullptr};
        return AfxWinInit(1, argv) && CUpdateDlg::LoadResources(QUILLON_RESOURCE_DIR);
    }();
    (void)started;
}

// The window runs its own modal loop, as in the program: the loop sleeps until a
// download's message wakes it. The run's end ends the loop.
class CBenchUpdateDlg : public CUpdateDlg {
public:
    using CUpdateDlg::CUpdateDlg;
    // Uses the change of the button's text as the signal to look at the run's state: earlier
    // changes leave the loop going, and the one made once the state is STATE_FINISHED ends it.
    // Without such a call RunModalLoop would not return from here.
    void SetCancelText(const std::string& text) override {
        CUpdateDlg::SetCancelText(text);
        if (Run().GetRunState() == CUpdateRun::STATE_FINISHED) EndModalLoop(IDOK);
    }
};

void BM_QuillonUpdate200Files(benchmark::State& state) {
    EnsureUi();
    Setup& setup = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        fs::path program = setup.root / "program";
        fs::remove_all(program);
        fs::create_directories(program);
        // Each round starts from an emptied program folder whose record has an empty Product
        // element, so no round finds files installed by the one before.
        std::ofstream(program / "version_config.xml") << "<?xml version=\"1.0\" encoding=\"GB2312\"?><xmlRoot><Product/></xmlRoot>";
        CBenchUpdateDlg dlg(setup.server->BaseUrl() + "/list.xml", "bench", program.string());
        dlg.CreateDlg();
        state.ResumeTiming();
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        dlg.RunModalLoop();
        state.PauseTiming();
        if (!dlg.Run().AllSucceeded()) state.SkipWithError("the update failed");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kFiles * static_cast<std::int64_t>(kFileSize));
}
// Wall-clock time is reported because CPU time of this thread would leave out the waiting for
// downloads.
BENCHMARK(BM_QuillonUpdate200Files)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The platform's client alone, one file after another on one thread, without the run.
void BM_HttpClientFetch200Files(benchmark::State& state) {
    Setup& setup = Shared();
    for (auto _ : state) {
        // One client object serves all 200 requests of a round. A reply of any other length than
        // 65,536 bytes counts as failed, even when Get succeeds.
        CHttpClient http;
        for (int i = 0; i < kFiles; ++i) {
            HttpReply reply;
            if (!http.Get(setup.server->BaseUrl() + "/files/file" + std::to_string(i) + ".dat", reply) ||
                reply.body.size() != kFileSize)
                state.SkipWithError("a download failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * kFiles * static_cast<std::int64_t>(kFileSize));
}
BENCHMARK(BM_HttpClientFetch200Files)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_CurlFetch200Files(benchmark::State& state) {
    Setup& setup = Shared();
    // The quotes keep a path with spaces in one piece for the shell; -f makes curl treat an HTTP
    // error as a failed transfer.
    const std::string command = "curl -s -f --config '" + (setup.root / "curl.cfg").string() + "'";
    for (auto _ : state) {
        state.PauseTiming();
        // The output folder is made anew with the clock stopped, as curl does not create missing
        // folders unless told to.
        fs::remove_all(setup.root / "curl");
        fs::create_directories(setup.root / "curl");
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * kFiles * static_cast<std::int64_t>(kFileSize));
}
BENCHMARK(BM_CurlFetch200Files)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
