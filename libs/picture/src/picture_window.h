#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

namespace picture::detail {

// A top-level window that shows one picture at its own size, at the place that it is given,
// where the screen leaves room there clear of the rectangle of keepClear(); elsewhere on the
// screen's available area, showing the picture scaled down where it must.
class PictureWindow : public QWidget {
    Q_OBJECT
public:
    explicit PictureWindow(const std::string& name);

    const std::string& name() const { return name_; }
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }
    void placeAt(const QPoint& place);
    // Places the window again after keepClear() changed.
    void placeAgain();

    // The rectangle of the screen that every picture window keeps clear of (GUI thread).
    static QRect& keepClear();

signals:
    void keyPressed(int key);
    void closed(const std::string& name);
    void moved(const std::string& name, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void fit();

    std::string name_;
    QImage image_;
    QPoint place_;
    bool placed_ = false;
};

// The code that waitKey returns for a key event: its character, or a control code.
int keyCode(int qtKey, const QString& text);

}  // namespace picture::detail
