#pragma once

// The timer grid's times and scores as its labels show them.

#include <QString>

#include "contest/contest_rules.h"

namespace station {

inline QString timer_text(double seconds) {
    return QString::fromStdString(contest::timer_text(seconds));
}

}  // namespace station
