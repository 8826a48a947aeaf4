/*
 * Shows the server's rendered overhead picture. A fetcher thread started by the constructor asks
 * for a square picture about ten times a second and stores it, with the connection state, under
 * mutex_. It then emits picture_arrived, which a queued connection turns into update() on the GUI
 * thread. paintEvent records the size that the next request uses, copies the picture under the
 * lock and draws it fitted and centred, with a waiting notice while fetches fail. The destructor
 * sets stopping_ and joins the thread.
 */
#include "overhead_window.h"

#include <httplib.h>

#include <QPainter>

#include <chrono>

namespace sim {

QRect fitted_rect(QSize picture, QRect area) {
    // Empty input gives a null rectangle. A 400x200 picture in an 800x800 area scales to 800x400
    // placed at y 200.
    if (picture.isEmpty() || area.isEmpty()) return QRect();
    const QSize size = picture.scaled(area.size(), Qt::KeepAspectRatio);
    return QRect(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2, size.width(), size.height());
}

OverheadWindow::OverheadWindow(MasterAddress server, QWidget* parent)
    : QWidget(parent), server_(std::move(server)) {
    setWindowTitle("Gazebo");
    resize(800, 800);
    connect(this, &OverheadWindow::picture_arrived, this, qOverload<>(&QWidget::update),
            Qt::QueuedConnection);
    fetcher_ = std::thread([this] { fetch_loop(); });
}

OverheadWindow::~OverheadWindow() {
    stopping_ = true;
    if (fetcher_.joinable()) fetcher_.join();
}

bool OverheadWindow::has_picture() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !picture_.isNull();
}

QImage OverheadWindow::picture() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return picture_;
}

void OverheadWindow::fetch_loop() {
    httplib::Client http(server_.host, server_.port);
    http.set_connection_timeout(1, 0);
    http.set_read_timeout(5, 0);
    http.set_keep_alive(true);
    while (!stopping_) {
        const auto begun = std::chrono::steady_clock::now();
        // The side is the smaller window dimension, held between 64 and 1400: a 300x900 window
        // asks for 300, and a 30-pixel window asks for 64.
        const int side = std::max(64, std::min(1400, std::min(want_w_.load(), want_h_.load())));
        const std::string path =
            "/view?width=" + std::to_string(side) + "&height=" + std::to_string(side);
        httplib::Result res = http.Get(path);
        bool ok = false;
        if (res && res->status == 200) {
            const int w = std::atoi(res->get_header_value("X-Width").c_str());
            const int h = std::atoi(res->get_header_value("X-Height").c_str());
            // The body must hold exactly three bytes per pixel, so 640x480 needs 921600 bytes;
            // anything else counts as a failed fetch.
            if (w > 0 && h > 0 && res->body.size() == static_cast<size_t>(w) * h * 3) {
                QImage image(reinterpret_cast<const uchar*>(res->body.data()), w, h, w * 3,
                             QImage::Format_BGR888);
                std::lock_guard<std::mutex> lock(mutex_);
                // The image only points into the response body, so it is copied before the body
                // goes away.
                picture_ = image.copy();
                connected_ = true;
                ok = true;
            }
        }
        if (!ok) {
            std::lock_guard<std::mutex> lock(mutex_);
            connected_ = false;
        }
        // It is emitted after failures too, so the waiting notice gets painted.
        emit picture_arrived();
        // About ten pictures a second; retry a missing server every half second.
        const auto pause = ok ? std::chrono::milliseconds(100) : std::chrono::milliseconds(500);
        // Sleeping in 20 ms slices lets the destructor's stop flag end the pause soon after it is
        // set.
        while (!stopping_ && std::chrono::steady_clock::now() - begun < pause) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

void OverheadWindow::paintEvent(QPaintEvent*) {
    want_w_ = width();
    want_h_ = height();
    QPainter p(this);
    p.fillRect(rect(), QColor(40, 40, 40));
    QImage image;
    bool connected;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        image = picture_;
        connected = connected_;
    }
    if (!image.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(fitted_rect(image.size(), rect()), image);
    }
    if (!connected) {
        p.setPen(Qt::white);
        p.drawText(rect().adjusted(10, 10, -10, -10), Qt::AlignTop | Qt::AlignLeft,
                   QString::fromStdString("Waiting for the simulator server at " + server_.uri));
    }
}

}  // namespace sim
