// Sensor messages that cannot be used: the callbacks drop them and go on; standard error
// names topic and reason at most once a second, and a label in the window says that
// readings are being dropped while they come.
#include <QLabel>

#include <cstdio>

#include "common/guard.h"
#include "window/mydemo.h"

namespace {
constexpr int drops_tick_ms = 500;
constexpr int drops_quiet_ticks = 6;  // the label goes 3 s after the last drop
}  // namespace

// Spin thread.
void Mydemo::ros_drop_reading(const char* topic, const std::string& reason) {
    if (const auto line = ros_drops.drop(topic, reason))
        std::fprintf(stderr, "%s: %s\n", common::program_name().c_str(), line->c_str());
}

void Mydemo::ros_drops_init() {
    ros_label_drops = new QLabel(centralwidget);
    ros_label_drops->setObjectName(QStringLiteral("ros_label_drops"));
    ros_label_drops->setGeometry(240, 952, 390, 24);
    ros_label_drops->setStyleSheet(QStringLiteral("color: #c00000;"));
    ros_label_drops->hide();
    ros_drops_timer = std::make_unique<QTimer>();
    ros_drops_timer->setInterval(drops_tick_ms);
    connect(ros_drops_timer.get(), &QTimer::timeout, this,
            [this] { common::guard("ros_drops_update", [this] { ros_drops_update(); }); });
    ros_drops_timer->start();
}

void Mydemo::ros_drops_update() {
    const std::uint64_t total = ros_drops.total();
    if (total == ros_drops_shown) {
        if (ros_label_drops->isVisible() && ++ros_drops_quiet_ticks >= drops_quiet_ticks)
            ros_label_drops->hide();
        return;
    }
    ros_drops_shown = total;
    ros_drops_quiet_ticks = 0;
    ros_label_drops->setText(
        QStringLiteral("已丢弃 %1 条无法使用的传感器消息，原因见终端输出").arg(total));
    ros_label_drops->show();
}
