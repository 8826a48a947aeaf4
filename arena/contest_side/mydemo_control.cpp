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
    control_senior_sbox_speed_z->setValue(control_values.saved_real(ControlKey::speed_z));
}

// Throws at the first saved text that is not a number (the start-up then fails; on the
// button the boxes before it show their saved values).
void Mydemo::control_junior_reset() {
    control_junior_sbox_threshold_l->setValue(control_values.saved_real(ControlKey::threshold_l));
    control_junior_sbox_threshold_lf->setValue(control_values.saved_real(ControlKey::threshold_lf));
    control_junior_sbox_threshold_f->setValue(control_values.saved_real(ControlKey::threshold_f));
    control_junior_sbox_threshold_rf->setValue(control_values.saved_real(ControlKey::threshold_rf));
    control_junior_sbox_threshold_r->setValue(control_values.saved_real(ControlKey::threshold_r));
    control_junior_cbbox_squares->setCurrentIndex(0);
    control_junior_sbox_blocksize->setValue(control_values.saved_real(ControlKey::blocksize));
    control_junior_sbox_speed_x->setValue(control_values.saved_real(ControlKey::speed_x));
    control_junior_sbox_kp->setValue(control_values.saved_whole(ControlKey::kp));
}

// A failure is shown without a modal box, as on the score record. A refused save changes
// nothing: the saved values stay as they were. A save that succeeds closes the box of one
// that failed before.
void Mydemo::control_save() {
    const QString failed = QStringLiteral("参数保存失败");
    try {
        check_config_writable();
        if (!config->has_section(QStringLiteral("threshold")))
            throw settings::Error(QStringLiteral("config.ini中没有[threshold]节。"));
        control_values.save_into(*config);
        write_config();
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
