// Times a station's start with many score records waiting in its outbox (no server set, so
// nothing goes): bench_outbox_start [N] prints the time of ScoreUploads::start(), which
// reads the file and queues every record (short ones, so that a million fit under the
// file's read limit).
#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "contest_side/score_uploads.h"
#include "evalclient/score_outbox.h"
#include "menus/user_dialogs.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
    station::set_notice_box(
        [](QWidget*, const QString& title, const QString&, station::NoticeIcon) {
            std::fprintf(stderr, "NOTICE %s\n", qPrintable(title));
        });
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    std::vector<evalclient::OutboxRecord> records(static_cast<std::size_t>(n));
    for (evalclient::OutboxRecord& r : records) r.entry = {"x\n", "a"};
    std::ofstream(folder + "/score_unsent.txt") << evalclient::encode_score_outbox(records);
    records.clear();
    station::ScoreUploads::Setup setup;
    setup.base_server = []() -> QString { throw std::runtime_error("no base_server"); };
    setup.time_limit_seconds = [] { return 10; };
    setup.score_file = folder + "/score.txt";
    setup.outbox_file = folder + "/score_unsent.txt";
    station::ScoreUploads part(std::move(setup));
    const auto start = std::chrono::steady_clock::now();
    part.start();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%zu records queued, start %.0f ms\n", part.queue().size(), ms);
    return part.queue().size() == static_cast<std::size_t>(n) ? 0 : 1;
}
