#pragma once
// What the benchmarks of the programs' main windows share: the Qt application
// on the offscreen platform, the folder of an N-parcel sample commune (seed 1)
// and the process's peak memory.
//
// Communes are written by a child process, so that what the generator used
// does not count in the benchmark's peak memory, into $LANDSUITE_BENCH_DIR
// (kept for later runs) or a temporary folder of the run.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "samples/samplecommune.h"

namespace land::bench {

inline QApplication& windowApp() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

inline const QString& communeFolder(int parcels) {
    static QTemporaryDir root;
    static std::map<int, QString> folders;
    auto it = folders.find(parcels);
    if (it == folders.end()) {
        const char* kept = std::getenv("LANDSUITE_BENCH_DIR");
        const QString base = kept && *kept ? QString::fromLocal8Bit(kept) : root.path();
        const QString folder = base + QStringLiteral("/commune-%1").arg(parcels);
        // The boundaries are written last: with them the commune is whole.
        if (!std::filesystem::exists(folder.toStdString() + "/" + samples::kBoundariesFile) ||
            !std::filesystem::exists(folder.toStdString() + "/" + samples::kSheetsFile)) {
            const pid_t child = ::fork();
            if (child == 0) {
                land::samples::CommuneOptions options;
                options.parcels = parcels;
                options.seed = 1;
                const auto status = land::samples::writeCommune(options, folder.toStdString());
                if (!status) std::fprintf(stderr, "%s\n", status.error().c_str());
                std::_Exit(status ? 0 : 1);
            }
            int code = 0;
            if (child < 0 || ::waitpid(child, &code, 0) != child || !WIFEXITED(code) || WEXITSTATUS(code) != 0)
                qFatal("the sample commune of %d parcels could not be written", parcels);
        }
        it = folders.emplace(parcels, folder).first;
    }
    return it->second;
}

// The highest resident memory of the process so far, in MB (VmHWM).
inline double peakRssMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

// Reports the process's peak memory as the counter peak_rss_mb: run the
// benchmark in a process of its own (--benchmark_filter) for its own figure.
inline void reportPeakRss(benchmark::State& state) { state.counters["peak_rss_mb"] = peakRssMb(); }

}  // namespace land::bench
