// The model-paths dialog and the maze-model dialog.
#include "window/mydemo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>

#include "common/guard.h"
#include "maze/display.h"
#include "maze/generate.h"
#include "menus/station_rules.h"
#include "menus/user_dialogs.h"

namespace {
// The label shows the stored path of the level that the level box shows, or what is missing.
void show_stored_path(Modelpath& dialog, const settings::Settings& config, const QString& section) {
    // The level comes from the dialog's own box, so the label follows the box each time this runs.
    const QString level = dialog.cbbox_kind->currentText();
    QString text;
    // A missing key is told apart from a missing section, so the label says which one to mend.
    // has_section is only asked in this branch.
    if (!config.has_key(section, level)) {
        text = station::model_entry_missing_text(section, level, !config.has_section(section));
    } else {
        try {
            // get can throw. The exception's text goes into the label instead of leaving the
            // handler.
            text = config.get(section, level);
        } catch (const std::exception& e) {  // a bad "%" reference
            text = QString::fromUtf8(e.what());
        }
    }
    dialog.label_path->setText(text);
}
}  // namespace

void Mydemo::menubar_model_path() {
    common::guard("menubar_model_path", [&] {
        const QObject* entry = sender();
        // The sender's object name picks the section. When the slot is called directly, or the
        // name holds neither word, the section chosen last stays, and an empty result returns
        // before the dialog is shown.
        model_section =
            station::model_section_for(entry ? entry->objectName() : QString(), model_section);
        if (model_section.isEmpty()) return;
        widget_modelpath->setWindowTitle(station::model_dialog_title(model_section));
        show_stored_path(*widget_modelpath, *config, model_section);
        // OK stays off until menubar_model_path_change accepts a newly chosen file.
        widget_modelpath->btn_ok->setEnabled(false);
        widget_modelpath->show();
    });
}

// The index argument is unused: show_stored_path reads the box's current text itself. Nothing is
// shown until a section has been chosen.
void Mydemo::menubar_model_path_switch(int) {
    common::guard("menubar_model_path_switch", [&] {
        if (!model_section.isEmpty()) show_stored_path(*widget_modelpath, *config, model_section);
    });
}

void Mydemo::menubar_model_path_change() {
    common::guard("menubar_model_path_change", [&] {
        // A cancelled chooser gives "", which model_file_accepted rejects, so the hint goes into
        // the label. The test is case-sensitive: "/a/b.urdf" passes for robot, but "/a/b.URDF"
        // does not.
        model_filename = station::choose_open_file();
        if (station::model_file_accepted(model_section, model_filename)) {
            widget_modelpath->label_path->setText(model_filename);
            widget_modelpath->btn_ok->setEnabled(true);
        } else {
            widget_modelpath->label_path->setText(station::model_file_hint(model_section));
            widget_modelpath->btn_ok->setEnabled(false);
        }
    });
}

void Mydemo::menubar_model_path_save() {
    common::guard("menubar_model_path_save", [&] {
        // The file is tested against the current section. For example, a .urdf chosen earlier
        // fails if the maze section is now open.
        if (!station::model_file_accepted(model_section, model_filename)) return;
        const QString level = widget_modelpath->cbbox_kind->currentText();
        // The change is made on a copy. If the section check or set throws, config is untouched
        // and saveconfig never receives anything.
        auto next = std::make_unique<settings::Settings>(*config);
        try {
            if (!next->has_section(model_section))
                throw settings::Error(
                    QStringLiteral("config.ini中没有[%1]节。").arg(model_section));
            // "%" is doubled so that the path reads back as chosen.
            next->set(model_section, level, settings::escape_percent(model_filename));
        } catch (const std::exception& e) {
            // The box is shown and the exception rethrown, so control leaves the lambda before
            // saveconfig.
            station::show_information(
                this, QStringLiteral("保存配置失败"),
                config_save_failure(e, QStringLiteral("模型路径未保存, config.ini未改动。")));
            throw;
        }
        saveconfig(std::move(next));
    });
}

void Mydemo::menubar_model_zln_widget() {
    // Each opening clears the chosen file and turns off generation, so a file from an earlier
    // opening must be chosen again. Unlike the other handlers here, this one has no common::guard.
    widget_mazemake->btn_generate->setEnabled(false);
    zln_filename_model.clear();
    widget_mazemake->show();
}

void Mydemo::menubar_model_zln_open() {
    common::guard("menubar_model_zln_open", [&] {
        // A cancelled chooser gives "", which is_maze_file rejects. "/m/a.ZLN" passes, but
        // "/m/a.zln" does not.
        zln_filename_model = station::choose_open_file();
        if (station::is_maze_file(zln_filename_model)) {
            widget_mazemake->show_in_label(station::maze_file_base_name(zln_filename_model));
            widget_mazemake->btn_generate->setEnabled(true);
        } else {
            // A rejected file is never generated.
            widget_mazemake->show_in_label(QStringLiteral("请选择一个ZLN文件"));
            widget_mazemake->btn_generate->setEnabled(false);
        }
    });
}

void Mydemo::menubar_model_zln_generate() {
    common::guard("menubar_model_zln_generate", [&] {
        if (!station::is_maze_file(zln_filename_model)) return;
        // For example, "/home/u/level1.ZLN" gives "level1".
        const QString name = station::maze_name(zln_filename_model);
        try {
            // QFile::encodeName converts the path into the local 8-bit encoding that the
            // std::string interface expects.
            display::Display maze(QFile::encodeName(zln_filename_model).toStdString());
            const maze::MazeGrid grid = maze.wallinfo();
            generate::Generate world;
            world.generate_all(grid);
            // The clock only matters when ./world/NAME.world already exists. The lambda tests each
            // candidate on disk at the moment it is asked.
            const QString target = station::world_target_path(
                name,
                std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                    .count(),
                [](const QString& path) { return QFileInfo::exists(path); });
            // target is relative, so it resolves against the process's working directory. The tool
            // tip shows it made absolute and cleaned.
            world.save(QFile::encodeName(target).toStdString());
            // The label holds one line; the file written is named in its tool tip.
            widget_mazemake->show_in_label(name + QStringLiteral("制作成功"),
                                           QDir::cleanPath(QFileInfo(target).absoluteFilePath()));
        } catch (const std::exception& e) {
            // The label records the failure, the box carries the reason, and the exception is then
            // rethrown.
            widget_mazemake->show_in_label(name + QStringLiteral("制作失败"));
            station::show_information(
                widget_mazemake.get(), QStringLiteral("迷宫模型搭建失败"),
                QStringLiteral("未能由%1生成world文件:\n%2\n\n请选择一个迷宫文件(16行墙壁字符), "
                               "并确认项目文件夹中的world/文件夹存在且可写。")
                    .arg(zln_filename_model, QString::fromUtf8(e.what())));
            throw;
        }
    });
}
