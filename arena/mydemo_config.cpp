// The settings file "./config.ini".
#include "mydemo.h"

#include "common/guard.h"
#include "user_dialogs.h"

namespace {
const QString config_path = QStringLiteral("./config.ini");
}

// The file is read into a settings object of its own: only a read that succeeds, with a
// section [maze], replaces the settings and the levels in use.
void Mydemo::loadconfig() {
    auto read = std::make_unique<settings::Settings>();
    read->read_file(config_path);
    const QStringList levels = read->keys(QStringLiteral("maze"));
    config = std::move(read);
    arena_cbbox->clear();
    arena_cbbox->addItems(levels);
}

void Mydemo::write_config() { config->write_file(config_path); }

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
                    QStringLiteral("\n\nThe station goes on with the settings and levels it had "
                                   "before; config.ini was left as it is. Mend config.ini (or put "
                                   "it back) and reload again. Until then a save (model paths, "
                                   "保存数据) writes the settings in use to config.ini whole."));
            throw;
        }
        score_upload_retry();
    });
}
