// Simulation link: the robot respawn, the clean-up and the idle and running states.
#include <QDeadlineTimer>
#include <QTimer>
#include <stdexcept>

#include "common/guard.h"
#include "menus/user_dialogs.h"
#include "sim_link/sim_commands_qt.h"
#include "telemetry/sim_commands.h"
#include "window/mydemo.h"

namespace {
const QString respawn_title = QStringLiteral("重设机器人失败");

// The respawn button is enabled again when a respawn step fails.
auto enable_again(Mydemo* w) {
    return common::ScopeExit([w] { w->arena_btn_reset_position->setEnabled(true); });
}

// Respawn step two's command: once the running delete has ended, or has been ended when it
// runs past its time.
void respawn_when_deleted(Mydemo* w, const QStringList& respawn, QDeadlineTimer deadline) {
    auto failed = enable_again(w);
    common::guard("gazebo_position_reset_2", [&] {
        if (w->thread_gazebo_temp->isRunning() && !deadline.hasExpired()) {
            QTimer::singleShot(
                50, w, [w, respawn, deadline] { respawn_when_deleted(w, respawn, deadline); });
            failed.dismiss();
            return;
        }
        w->thread_gazebo_temp->end_command();
        w->thread_gazebo_temp->setcmd(respawn, spawn_retry_ms);
        w->thread_gazebo_temp->start();
        QTimer::singleShot(1000, w, [w] { w->arena_btn_reset_position->setEnabled(true); });
        failed.dismiss();
    });
}
}  // namespace

// The robot model is looked up before the robot is deleted: a respawn that cannot happen
// leaves the robot where it is and says why.
void Mydemo::gazebo_position_reset_1() {
    arena_btn_reset_position->setEnabled(false);
    auto failed = enable_again(this);
    common::guard("gazebo_position_reset_1", [&] {
        try {
            respawn_model = gazebo_robot_model(arena_cbbox->currentText());
        } catch (const std::exception& e) {
            station::show_notice(
                this, respawn_title,
                QStringLiteral("机器人没有重设，仍在原处：%1。\n\n改好以后，再按 重设机器人。")
                    .arg(QString::fromUtf8(e.what())));
            throw;
        }
        thread_gazebo_temp->end_command();
        thread_gazebo_temp->setcmd(command_list(programs->resolve(telemetry::delete_command())));
        thread_gazebo_temp->start();
        QTimer::singleShot(1000, this, &Mydemo::gazebo_position_reset_2);
        failed.dismiss();
    });
}

// Puts back the robot model that step one found.
void Mydemo::gazebo_position_reset_2() {
    auto failed = enable_again(this);
    common::guard("gazebo_position_reset_2", [&] {
        const double x = arena_sbox_x->value();
        const double y = arena_sbox_y->value();
        const double yaw = arena_sbox_Y->value();
        respawn_when_deleted(this,
                             command_list(programs->resolve(telemetry::respawn_command(
                                 respawn_model.toStdString(), x, y, yaw))),
                             QDeadlineTimer(delete_wait_ms));
        failed.dismiss();
    });
}

void Mydemo::gazebo_clear() {
    common::guard("gazebo_clear", [&] {
        programs->clean_up_begins();
        timer_btn_reset->click();
        thread_clear->start();
        ui_enable_init(1);
    });
}

void Mydemo::ui_enable_init(int flag) {
    const bool idle = flag == 1;
    const QString hidden_mode =
        config->get(QStringLiteral("system"), QStringLiteral("flag"), QString());
    arena_rbtn->setVisible(telemetry::headless_choice_visible(hidden_mode.toStdString()));
    arena_cbbox->setEnabled(idle);
    arena_rbtn->setEnabled(idle);
    arena_btn->setEnabled(idle);
    // Triggered every time although it is disabled in contest mode, where the trigger does
    // nothing; in debugging mode it is enabled, and the switch takes the station back to
    // contest mode.
    set_action_model_contest->trigger();
    menu_9->setEnabled(!idle);
    for (QWidget* w : std::initializer_list<QWidget*>{
             timer_btn_touch, timer_btn_save, timer_btn_stop, timer_btn_reset, timer_btn_start}) {
        w->setEnabled(!idle);
    }
    groupBox->setEnabled(!idle);
}
