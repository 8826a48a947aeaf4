// The contestant's programs (contest.py, debug.py): their output goes to the station's own,
// they are told where the station's programs are, and one that cannot be started or ends
// badly without the station asking is said in the window with what to do.
#include <QCoreApplication>
#include <QFile>

#include "common/guard.h"
#include "menus/user_dialogs.h"
#include "telemetry/command.h"
#include "window/mydemo.h"
#include "window/process_watch.h"

namespace {
const QString contestant_title = QStringLiteral("选手程序已结束");

// What the user does to run the program again.
QString again_text(const QString& file) {
    return file == QLatin1String(telemetry::debug_program_file)
               ? QStringLiteral("请排除上面所说的原因，然后选择 竞速模式，再选择 调试模式。")
               : QStringLiteral("请排除上面所说的原因，然后按 重置，再按 启动。");
}
}  // namespace

void Mydemo::contestant_init() {
    // The sample programs find their robot program beside the station's own (the variable
    // reaches every program that the station starts).
    qputenv("ARENA_PROGRAM_DIR", QFile::encodeName(QCoreApplication::applicationDirPath()));
    const std::pair<QProcess*, QString> programs[] = {
        {process_script.get(), QString::fromLatin1(telemetry::contest_program_file)},
        {process_debug.get(), QString::fromLatin1(telemetry::debug_program_file)}};
    for (const auto& [process, file] : programs) {
        process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
        auto* watch = new station::ProcessWatch(*process, QStringLiteral("选手程序"));
        connect(
            watch, &station::ProcessWatch::ended_unasked, this,
            [this, file = file](int exit_code, QProcess::ExitStatus status, const QString& why) {
                if (status == QProcess::NormalExit && exit_code == 0) return;
                contestant_program_failed(file, why);
            });
        connect(process, &QProcess::errorOccurred, this,
                [this, process = process, file = file](QProcess::ProcessError e) {
                    if (e != QProcess::FailedToStart) return;
                    contestant_program_failed(file,
                                              QStringLiteral("选手程序 python3 %1 无法启动：%2")
                                                  .arg(file, process->errorString()));
                });
    }
}

void Mydemo::contestant_program_failed(const QString& file, const QString& why) {
    common::guard("contestant_program_failed", [&] {
        if (ended) return;
        common::report_error(file.toStdString(), why.toStdString());
        // Without a simulator the program cannot run: what to do is the simulator's.
        if (gazebo_end_follows(why)) return;
        program_ends.add(this, contestant_title, why, again_text(file));
    });
}
