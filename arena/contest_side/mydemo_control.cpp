// Control panel of the debugging mode: its fourteen values, their persistence, and the
// wiring of its buttons and of the upload and download dialog.
#include "window/mydemo.h"

#include "common/guard.h"
#include "contest_side/program_archive.h"
#include "menus/user_dialogs.h"
#include "screens/window_place.h"

using contest::ControlKey;

void Mydemo::control_init() {
    control_value_init();
    control_concurrent_init();
    control_signal_init();
    control_ui_init();
    control_panel_up = true;
}

void Mydemo::control_value_init() { control_values = contest::ControlValues::read(*config); }

void Mydemo::control_concurrent_init() {
    process_debug = std::make_unique<QProcess>();
    station::ProgramArchive::Window window;
    window.base_server = [this] { return base_server(); };
    window.user = username;
    window.time_limit_seconds = [this] { return server_time_limit_seconds; };
    window.show = [this](const QString& text, bool open_dialog) {
        archive_show(text, open_dialog);
    };
    window.text = [this] { return widget_upload->plainTextEdit->toPlainText(); };
    program_archive = std::make_unique<station::ProgramArchive>(std::move(window));
}

void Mydemo::control_signal_init() {
    connect(control_junior_btn_reset, &QPushButton::clicked, this,
            [this] { common::guard("control_junior_reset", [&] { control_junior_reset(); }); });
    connect(control_junior_btn_run, &QPushButton::clicked, this, &Mydemo::control_junior_run);
    connect(control_senior_btn_adjust, &QPushButton::clicked, this, &Mydemo::control_senior_adjust);
    connect(control_senior_btn_run, &QPushButton::clicked, this, &Mydemo::control_senior_run);
    connect(control_btn_upload, &QPushButton::clicked, this, &Mydemo::control_widget);
    connect(control_btn_save, &QPushButton::clicked, this, &Mydemo::control_save);
    widget_upload = std::make_unique<Upload>();
    screens::keep_clear_of_window(*widget_upload, QPoint(800, 300), *this);
    connect(widget_upload->btn_upload, &QPushButton::clicked, this, &Mydemo::control_widget_upload);
    connect(widget_upload->btn_download, &QPushButton::clicked, this,
            &Mydemo::control_widget_download);
}

void Mydemo::control_ui_init() {
    control_junior_reset();
    control_box_show(control_values, ControlKey::speed_z)();
}

// Throws at the first saved text that is not a number (the start-up then fails; on the
// button the boxes before it show their saved values).
void Mydemo::control_junior_reset() {
    for (ControlKey key :
         {ControlKey::threshold_l, ControlKey::threshold_lf, ControlKey::threshold_f,
          ControlKey::threshold_rf, ControlKey::threshold_r})
        control_box_show(control_values, key)();
    control_junior_cbbox_squares->setCurrentIndex(0);
    for (ControlKey key : {ControlKey::blocksize, ControlKey::speed_x, ControlKey::kp})
        control_box_show(control_values, key)();
}

std::function<void()> Mydemo::control_box_show(const contest::ControlValues& values,
                                               ControlKey key) {
    QDoubleSpinBox* box = nullptr;
    switch (key) {
        case ControlKey::threshold_l:
            box = control_junior_sbox_threshold_l;
            break;
        case ControlKey::threshold_lf:
            box = control_junior_sbox_threshold_lf;
            break;
        case ControlKey::threshold_f:
            box = control_junior_sbox_threshold_f;
            break;
        case ControlKey::threshold_rf:
            box = control_junior_sbox_threshold_rf;
            break;
        case ControlKey::threshold_r:
            box = control_junior_sbox_threshold_r;
            break;
        case ControlKey::blocksize:
            box = control_junior_sbox_blocksize;
            break;
        case ControlKey::speed_x:
            box = control_junior_sbox_speed_x;
            break;
        case ControlKey::speed_z:
            box = control_senior_sbox_speed_z;
            break;
        case ControlKey::kp: {
            const int whole = values.saved_whole(key);
            return [this, whole] { control_junior_sbox_kp->setValue(whole); };
        }
        default:
            return [] {};
    }
    const double real = values.saved_real(key);
    return [box, real] { box->setValue(real); };
}

// A hand edit of config.ini, taken in by 重载配置, is in force: the panel's values and boxes
// show it, and the next Save keeps it. A value sent since the last Save, of a key that the edit
// left alone, stays to be saved.
std::function<void()> Mydemo::control_take_changes(const settings::Settings& read) {
    contest::ControlValues next = control_values;
    std::vector<std::function<void()>> shows;
    for (ControlKey key : next.take_changes_on_disk(read))
        shows.push_back(control_box_show(next, key));
    return [this, next, shows] {
        control_values = next;
        for (const auto& show : shows) show();
    };
}

// A failure is shown without a modal box, as on the score record. A save that fails changes
// nothing: the saved values stay those on disk. A save that succeeds closes the box of one
// that failed before.
void Mydemo::control_save() {
    const QString failed = QStringLiteral("参数保存失败");
    try {
        if (!config->has_section(QStringLiteral("threshold")))
            throw settings::Error(QStringLiteral("config.ini中没有[threshold]节。"));
        contest::ControlValues next = control_values;
        auto next_config = std::make_unique<settings::Settings>(*config);
        next.save_into(*next_config);
        write_config(std::move(next_config));
        control_values = std::move(next);
    } catch (const std::exception& e) {
        common::report_error("control_save", e.what());
        station::show_notice(
            this, failed,
            config_save_failure(e, QStringLiteral("参数未保存到config.ini。请确认该文件可写(若缺少"
                                                  "[threshold]节, 请补上后重载配置), "
                                                  "然后再按“保存数据”。")));
        return;
    }
    station::close_notice(this, failed);
}
