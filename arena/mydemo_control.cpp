// Control panel of the debugging mode.
#include "mydemo.h"

// Only the debugging program's process and the upload dialog for now (the mode switch
// starts the one, the close handling closes the other); the control-panel values and
// buttons come with the control panel.
void Mydemo::control_init() {
    control_concurrent_init();
    control_signal_init();
}

void Mydemo::control_concurrent_init() {
    process_debug = std::make_unique<QProcess>();
    process_debug->setProcessChannelMode(QProcess::ForwardedChannels);
}

void Mydemo::control_signal_init() {
    widget_upload = std::make_unique<Upload>();
    widget_upload->move(800, 300);
}
