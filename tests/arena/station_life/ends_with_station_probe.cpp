// A stand-in for the station in the tests of its programs' end: starts the program of its
// arguments as the station starts its programs, prints "PROGRAM PID" once it runs, and waits
// to be killed. ARENA_TEST_ONLY_SENTINEL chooses the sentinel. With PROBE_STARTS=N it first
// runs the program N times, one after the other, and prints "STARTED I" at each start.
#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

#include "station_life/ends_with_station.h"

int main(int argc, char** argv) {
    station::station_mark();
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    station::end_with_station(program);
    QStringList arguments;
    for (int i = 2; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const int starts = qEnvironmentVariableIntValue("PROBE_STARTS");
    for (int i = 1; i <= starts; ++i) {
        program.start(QString::fromLocal8Bit(argv[1]), arguments);
        if (!program.waitForStarted(30000)) return 1;
        std::printf("STARTED %d\n", i);
        std::fflush(stdout);
        program.waitForFinished(30000);
    }
    program.start(QString::fromLocal8Bit(argv[1]), arguments);
    if (!program.waitForStarted(30000)) return 1;
    std::printf("PROGRAM %lld\n", program.processId());
    std::fflush(stdout);
    return app.exec();
}
