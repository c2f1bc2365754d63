#pragma once
// What the benchmarks of the programs' main windows share: the Qt application
// on the offscreen platform, and the folder of an N-parcel sample commune
// (seed 1), written once per size into a temporary folder for the run.

#include <QApplication>
#include <QString>
#include <QTemporaryDir>

#include <map>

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
        const QString folder = root.path() + QStringLiteral("/commune%1").arg(parcels);
        land::samples::CommuneOptions options;
        options.parcels = parcels;
        options.seed = 1;
        if (auto st = land::samples::writeCommune(options, folder.toStdString()); !st) qFatal("%s", st.error().c_str());
        it = folders.emplace(parcels, folder).first;
    }
    return it->second;
}

}  // namespace land::bench
