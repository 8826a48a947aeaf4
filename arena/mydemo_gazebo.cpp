// Simulation link: the idle and running states of the main window.
#include "mydemo.h"

// Only the idle state for now; the simulator's processes, threads and panel wiring come
// with the simulator start.
void Mydemo::gazebo_init() { ui_enable_init(1); }

void Mydemo::ui_enable_init(int flag) {
    const bool idle = flag == 1;
    arena_rbtn->setVisible(config->get(QStringLiteral("system"), QStringLiteral("flag"),
                                       QStringLiteral("0")) == QLatin1String("519"));
    arena_cbbox->setEnabled(idle);
    arena_rbtn->setEnabled(idle);
    arena_btn->setEnabled(idle);
    set_action_model_contest->trigger();
    menu_9->setEnabled(!idle);
    for (QWidget* w :
         std::initializer_list<QWidget*>{timer_btn_touch, timer_btn_save, timer_btn_stop,
                                         timer_btn_reset, timer_btn_start, groupBox}) {
        w->setEnabled(!idle);
    }
}
