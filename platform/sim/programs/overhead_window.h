#pragma once

// The simulator's window: the overhead view of the world that the server renders, fetched
// a few times a second from the server at GAZEBO_MASTER_URI.

#include "master_uri.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <thread>

namespace sim {

// The largest rectangle of the picture's aspect that fits `area`, centred.
QRect fitted_rect(QSize picture, QRect area);

class OverheadWindow : public QWidget {
    Q_OBJECT
public:
    explicit OverheadWindow(MasterAddress server, QWidget* parent = nullptr);
    ~OverheadWindow() override;

    bool has_picture() const;
    QImage picture() const;

signals:
    void picture_arrived();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fetch_loop();

    MasterAddress server_;
    mutable std::mutex mutex_;
    QImage picture_;
    bool connected_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<int> want_w_{800}, want_h_{800};
    std::thread fetcher_;
};

}  // namespace sim
