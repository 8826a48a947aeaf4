// The settings file "./config.ini".
#include "window/mydemo.h"

#include "common/guard.h"
#include "contest_side/score_uploads.h"
#include "contest_side/score_waiting_line.h"
#include "menus/user_dialogs.h"
#include "station_life/stand_in_server.h"

// The file is read into a settings object of its own: only a read that succeeds, with a
// section [maze] (and, after start-up, values that the control panel can take in), replaces
// the settings and the levels in use. A read that fails leaves a file on disk that the
// settings in use do not stand for: saves are refused until a read succeeds. So is a save over
// a file changed on disk since it was last read or written.
void Mydemo::loadconfig() {
    auto read = std::make_unique<settings::Settings>();
    QStringList levels;
    std::function<void()> take_into_panel;
    try {
        config_file.read(*read);
        levels = read->keys(QStringLiteral("maze"));
        if (control_panel_up) take_into_panel = control_take_changes(*read);
    } catch (const std::exception& e) {
        config_file.read_failed(QString::fromUtf8(e.what()));
        throw;
    }
    config = std::move(read);
    if (take_into_panel) take_into_panel();
    arena_cbbox->clear();
    arena_cbbox->addItems(levels);
    show_title();  // the stand-in server may have come or gone
}

void Mydemo::show_title() {
    if (!property("form_title").isValid()) setProperty("form_title", windowTitle());
    QString base;
    try {
        base = base_server();
    } catch (const std::exception&) {
        // No address: no server, the stand-in neither; the calls say so when they are made.
    }
    setWindowTitle(
        station::station_title(property("form_title").toString(), base,
                               score_uploads ? score_uploads->waiting_text() : QString()));
    if (score_uploads)
        station::show_score_waiting(centralwidget, score_uploads->waiting_reason(),
                                    score_uploads->waiting_detail());
}

void Mydemo::write_config(std::unique_ptr<settings::Settings> next) {
    try {
        config_file.write(*next);
    } catch (const std::exception&) {
        if (config_file.holds(*next)) config = std::move(next);
        throw;
    }
    config = std::move(next);
}

QString Mydemo::config_save_failure(const std::exception& e, const QString& what_to_do) const {
    const QString why = QString::fromUtf8(e.what());
    // A refusal says itself what to do.
    if (dynamic_cast<const settings::WriteRefused*>(&e)) return why;
    return why + QStringLiteral("\n\n") + what_to_do;
}

void Mydemo::saveconfig(std::unique_ptr<settings::Settings> next) {
    try {
        write_config(std::move(next));
    } catch (const std::exception& e) {
        station::show_information(
            this, QStringLiteral("保存配置失败"),
            config_save_failure(
                e, QStringLiteral("请确认config.ini及其所在文件夹可写, 然后再保存。")));
        throw;
    }
}

void Mydemo::menubar_file_reload() {
    common::guard("重载配置", [&] {
        try {
            loadconfig();
        } catch (const std::exception& e) {
            station::show_information(
                this, QStringLiteral("重载配置失败"),
                QString::fromUtf8(e.what()) +
                    QStringLiteral("\n\n本站继续使用此前的设置和关卡, config.ini保持原样。在重载"
                                   "成功之前, 保存(模型路径、保存数据)不会写入config.ini, 以免"
                                   "覆盖其中的修改。请修改config.ini(或把它放回原处), "
                                   "然后再次使用“重载配置”。"));
            throw;
        }
        score_uploads->retry();
    });
}
