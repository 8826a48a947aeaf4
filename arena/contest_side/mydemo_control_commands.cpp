// Control commands to the contestant's debugging program on "/mycontrol".
#include "window/mydemo.h"

#include <stdexcept>

#include "common/guard.h"
#include "contest/control_commands.h"
#include "rosdds/rosdds.h"

// Copies the junior form's spin boxes and the squares combo text into JuniorBoxes, and publishes
// the command that junior_command builds from them and control_values.
void Mydemo::control_junior_run() {
    common::guard("control_junior_run", [&] {
        contest::JuniorBoxes boxes;
        boxes.threshold_l = control_junior_sbox_threshold_l->value();
        boxes.threshold_lf = control_junior_sbox_threshold_lf->value();
        boxes.threshold_f = control_junior_sbox_threshold_f->value();
        boxes.threshold_rf = control_junior_sbox_threshold_rf->value();
        boxes.threshold_r = control_junior_sbox_threshold_r->value();
        boxes.squares = control_junior_cbbox_squares->currentText().toStdString();
        boxes.blocksize = control_junior_sbox_blocksize->value();
        boxes.speed_x = control_junior_sbox_speed_x->value();
        boxes.kp = control_junior_sbox_kp->value();
        control_publish(contest::junior_command(control_values, boxes));
    });
}

void Mydemo::control_senior_adjust() {
    common::guard("control_senior_adjust", [&] {
        // calibration_command gives the dial value and heading as well as the command; both are
        // stored before publishing, so the window keeps them even when publishing throws.
        const contest::Calibration calibration = contest::calibration_command(
            control_values, control_senior_sbox_speed_z->value(), control_senior_dial->value(),
            control_senior_cbbox_dir->currentIndex());
        dialvalue = calibration.dial;
        yaw_c = QString::fromStdString(calibration.heading);
        control_publish(calibration.command);
    });
}

// Only delegates to contest::dial_convert.
double Mydemo::dial_convert(int value) const { return contest::dial_convert(value); }

// Builds the rotation command from the speed_z box and the rotate combo's index.
void Mydemo::control_senior_run() {
    common::guard("control_senior_run", [&] {
        control_publish(contest::rotation_command(control_values,
                                                  control_senior_sbox_speed_z->value(),
                                                  control_senior_cbbox_rotate->currentIndex()));
    });
}

void Mydemo::control_publish(const std::string& command) {
    std_msgs::msg::String message;
    message.data = command;
    // With no publisher this throws std::logic_error, nothing is sent, and the exception reaches
    // the calling method's common::guard.
    if (!publisher) throw std::logic_error("the control topic has no publisher yet");
    publisher->publish(message);
}
