#pragma once

// The algorithm verifier window: opens a maze file, draws it, animates each strategy's
// search in picture windows, compares the strategies and saves the pictures.

#include <QString>
#include <QWidget>
#include <opencv2/core.hpp>

#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "maze_grid.h"
#include "re_micromouse.h"
#include "verifier_pictures.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class Myverifier : public QWidget {
    Q_OBJECT

public:
    // Builds the whole window, hidden, without a parent.
    Myverifier();
    ~Myverifier() override;

    // Button handlers; each ends at its first failure and tells the user what failed.
    void myopenfile();
    void mysavemaze();
    void mymakemaze();
    void mymethoddraw();
    void mycontrast();

    // The opened maze file read with the wall-character set selected in `combobox`.
    verifier::MazeGrid wallinfo() const;
    cv::Mat& block(cv::Mat& img, const verifier::MazeGrid& array, int x = 0, int y = 0);

    // The animated search of `micromouse` on `imgtemp`.
    std::tuple<int, verifier::Cell, verifier::StepMap> mazesearch();
    void stepdraw(const verifier::StepMap& mapstep);
    void spurt(verifier::Cell dest);
    void objectgoto(int dx, int dy);

    QLabel* pathlabel;
    QPushButton* openbutton;
    QPushButton* makebutton;
    QPushButton* savebutton;
    QComboBox* combobox;
    QComboBox* methodslect;
    QCheckBox* stepcheckbox;
    QCheckBox* bestpathcheckbox;
    QPushButton* methoddrawbutton;
    QPushButton* contrastbutton;
    QLabel* tiplabel;

    QString filename;
    cv::Mat initimg;
    verifier::PictureDict imgdict;
    cv::Mat img;
    cv::Mat imgtemp;
    std::string key;
    int id = 0;
    std::unique_ptr<ReMicromouse> micromouse;
    cv::Scalar color;

    // Replaceable in tests: the file chooser (empty text when cancelled) and the
    // information message box.
    std::function<QString()> choosefile;
    std::function<void(const QString& title, const QString& text)> showmessage;

    // Key waits in milliseconds: per cell of Draw maze, per exploration cycle, after the
    // step numbers, per best-path step.
    struct Pacing {
        int maze_cell = 10, explore = 100, steps = 500, best_path = 20;
    } pacing;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Runs a handler: not while another runs (the key waits pump events), and with every
    // failure shown to the user.
    void run_handler(const char* name, const std::function<void()>& body);
    // A key wait that ends the running handler when the window was closed meanwhile.
    void pause(int ms);

    bool busy_ = false;
    bool closed_during_run_ = false;
};
