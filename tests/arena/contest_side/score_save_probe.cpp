// The score uploads of a station without its window, for tests that kill them at each step
// of a save: score_save_probe FOLDER BASE TAG N starts them in FOLDER (score.txt and
// score_unsent.txt there) aimed at BASE (empty: no address set, nothing goes), saves N
// records "Id:TAG-K" (K from 1; all "Id:TAG" when TAG begins with "=") as 保存 does, waits (with
// BASE) until nothing is left to send, and ends without the close. Notices are printed ("NOTICE
// title|text").
#include <QApplication>
#include <QDeadlineTimer>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "contest_side/score_uploads.h"
#include "menus/user_dialogs.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 5) return 2;
    station::set_notice_box(
        [](QWidget*, const QString& title, const QString& text, station::NoticeIcon) {
            std::fprintf(stderr, "NOTICE %s|%s\n", qPrintable(title), qPrintable(text));
        });
    const std::string folder = argv[1], base = argv[2], tag = argv[3];
    station::ScoreUploads::Setup setup;
    setup.base_server = [base] {
        if (base.empty()) throw std::runtime_error("no base_server");
        return QString::fromStdString(base);
    };
    setup.time_limit_seconds = [] { return 10; };
    setup.score_file = folder + "/score.txt";
    setup.outbox_file = folder + "/score_unsent.txt";
    station::ScoreUploads part(std::move(setup));
    part.start();
    for (int k = 1; k <= std::atoi(argv[4]); ++k) {
        try {
            const std::string id = tag[0] == '=' ? tag : tag + "-" + std::to_string(k);
            part.save("Thu Dec 17 05:15:30 2026  Id:" + id + "\n", "alice");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "SAVE FAILED %s\n", e.what());
        }
    }
    const QDeadlineTimer deadline(30000);
    while (!base.empty() && !part.queue().empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("DONE %zu\n", part.queue().size());
    std::fflush(stdout);
    std::_Exit(0);  // as a kill: no close
}
