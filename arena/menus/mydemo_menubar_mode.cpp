// The contest/debugging mode switch and the language entries.
#include "window/mydemo.h"

#include "common/guard.h"
#include "sim_link/sim_commands_qt.h"
#include "telemetry/command.h"

namespace {
// Of two checkable entries, the chosen one ends checked and disabled, the other unchecked
// and enabled, whatever state the toolkit gave the chosen entry on its trigger.
void check_only(QAction* chosen, QAction* first, QAction* second) {
    // Both entries are first reset to enabled and unchecked, so the result does not depend on
    // their earlier state.
    for (QAction* a : {first, second}) {
        a->setEnabled(true);
        a->setChecked(false);
    }
    // The chosen entry is disabled so it cannot be triggered again while its mode is already on.
    chosen->setEnabled(false);
    chosen->setChecked(true);
}
}  // namespace

void Mydemo::menubar_set_model_switch() {
    common::guard("menubar_set_model_switch", [&] {
        // sender() is the triggered action. A call that does not come from an action does nothing.
        auto* chosen = qobject_cast<QAction*>(sender());
        if (!chosen) return;
        check_only(chosen, set_action_model_contest, set_action_model_debug);
        QPushButton* const contest_buttons[] = {timer_btn_start, timer_btn_touch, timer_btn_save,
                                                timer_btn_stop, timer_btn_reset};
        if (chosen->objectName() == QLatin1String("set_action_model_contest")) {
            debug_tab_1->setEnabled(false);
            debug_tab_2->setEnabled(false);
            for (QPushButton* b : contest_buttons) b->setEnabled(true);
            programs->stop_contestant(*process_debug, QStringLiteral("debug.py"));
            // The reset is done by clicking the reset button, so it runs through that button's own
            // handler.
            timer_btn_reset->click();
        }
        // Debugging mode is the reverse: the tabs are on, the timer buttons off, contest.py is
        // stopped and the debug program is started in process_debug.
        if (chosen->objectName() == QLatin1String("set_action_model_debug")) {
            debug_tab_1->setEnabled(true);
            debug_tab_2->setEnabled(true);
            for (QPushButton* b : contest_buttons) b->setEnabled(false);
            programs->stop_contestant(*process_script, QStringLiteral("contest.py"));
            start_command(*process_debug,
                          telemetry::contestant_start(telemetry::debug_program_file));
        }
    });
}

void Mydemo::menubar_set_lang_switch() {
    auto* chosen = qobject_cast<QAction*>(sender());
    if (!chosen) return;
    // Only the check marks change. No other language setting is touched here.
    check_only(chosen, set_action_lang_chinese, set_action_lang_english);
}
