// The settings file "./config.ini".
#include "mydemo.h"

#include "common/guard.h"
#include "user_dialogs.h"

namespace {
const QString config_path = QStringLiteral("./config.ini");
}

void Mydemo::loadconfig() {
    config = std::make_unique<settings::Settings>();
    config_complete = false;
    config->read_file(config_path);
    const QStringList levels = config->keys(QStringLiteral("maze"));
    arena_cbbox->clear();
    arena_cbbox->addItems(levels);
    config_complete = true;
}

void Mydemo::write_config() {
    if (!config_complete) {
        throw settings::Error(QStringLiteral(
            "the settings were not saved: the last reload of config.ini failed, so the "
            "settings in memory may lack entries of the file. Mend config.ini, reload it "
            "(文件 > 重载配置) and save again."));
    }
    config->write_file(config_path);
}

void Mydemo::saveconfig() {
    try {
        write_config();
    } catch (const std::exception& e) {
        station::show_information(this, QStringLiteral("保存配置失败"),
                                  QString::fromUtf8(e.what()));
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
                    QStringLiteral("\n\nThe settings are not saved until a reload succeeds: "
                                   "mend config.ini and reload again."));
            throw;
        }
    });
}
