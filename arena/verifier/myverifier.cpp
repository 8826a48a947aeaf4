// The verifier window: widgets, open, save, close and the handler guard.

#include "myverifier.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

#include "common/guard.h"
#include "maze_reader.h"
#include "picture/picture.h"
#include "picture_folder.h"
#include "search_rules.h"

namespace {

// Ends a handler whose window was closed during one of its key waits.
struct ClosedDuringRun {};

// Matched on the exact name given to run_handler; any other name gets no advice, and its message
// shows only the failure.
QString advice_for(const char* handler) {
    const std::string name = handler;
    if (name == "Draw maze" || name == "Draw path") {
        return "Check the maze file, or try the other wall-character set.";
    }
    if (name == "Save maze") return "Check that the working folder is writable and has room.";
    return "";
}

}  // namespace

Myverifier::Myverifier() : QWidget(nullptr) {
    setStyleSheet("font: 16pt \"Times New Roman\";");
    setWindowTitle("Algorithm verification");
    resize(260, 100);

    // The draw, save and compare buttons start disabled; myopenfile enables draw and save once a
    // file is chosen.
    pathlabel = new QLabel(this);
    openbutton = new QPushButton("Open .ZLN", this);
    makebutton = new QPushButton("Draw maze", this);
    makebutton->setEnabled(false);
    savebutton = new QPushButton("Save maze", this);
    savebutton->setEnabled(false);
    combobox = new QComboBox(this);
    // The item order must match WallCharset's order, since the selector follows it.
    combobox->addItem("Pillar:' '");
    combobox->addItem("Pillar:'|'");
    methodslect = new QComboBox(this);
    methodslect->addItem("Central");
    methodslect->addItem("Right");
    methodslect->addItem("Left");
    stepcheckbox = new QCheckBox("Step", this);
    stepcheckbox->setChecked(true);
    bestpathcheckbox = new QCheckBox("Best path", this);
    bestpathcheckbox->setChecked(true);
    methoddrawbutton = new QPushButton("Draw path", this);
    methoddrawbutton->setEnabled(false);
    contrastbutton = new QPushButton("Contrast path", this);
    contrastbutton->setEnabled(false);
    tiplabel = new QLabel("Only English paths are supported!", this);

    auto* layout = new QVBoxLayout;
    layout->addWidget(pathlabel);
    layout->addWidget(openbutton);
    layout->addWidget(makebutton);
    layout->addWidget(savebutton);
    layout->addWidget(combobox);
    layout->addWidget(methodslect);
    auto* checks = new QHBoxLayout;
    checks->addWidget(stepcheckbox);
    checks->addWidget(bestpathcheckbox);
    layout->addLayout(checks);
    layout->addWidget(methoddrawbutton);
    layout->addWidget(contrastbutton);
    layout->addWidget(tiplabel);
    setLayout(layout);

    connect(openbutton, &QPushButton::clicked, this, [this] { myopenfile(); });
    connect(makebutton, &QPushButton::clicked, this, [this] { mymakemaze(); });
    connect(savebutton, &QPushButton::clicked, this, [this] { mysavemaze(); });
    connect(methoddrawbutton, &QPushButton::clicked, this, [this] { mymethoddraw(); });
    connect(contrastbutton, &QPushButton::clicked, this, [this] { mycontrast(); });

    filename.clear();
    initimg = verifier::blank_picture();
    // Each of the four pictures starts as initimg; these keys are what mysavemaze writes out.
    imgdict = {{"Original", initimg}, {"Central", initimg}, {"Right", initimg}, {"Left", initimg}};
    color = cv::Scalar(255, 255, 255);

    // Handlers reach the file dialog and the message box only through these two members.
    choosefile = [] {
        return QFileDialog::getOpenFileName(nullptr, QString(), QString(), QString());
    };
    showmessage = [this](const QString& title, const QString& text) {
        QMessageBox::information(this, title, text);
    };
}

Myverifier::~Myverifier() = default;

// Runs one handler at a time: a call while busy_ is set is reported and dropped. Failures become
// one report plus a message box; a close during a pause is reported only.
void Myverifier::run_handler(const char* name, const std::function<void()>& body) {
    if (busy_) {
        common::report_error(name, "ignored: another action of the verifier is still running");
        return;
    }
    busy_ = true;
    // Reset so that a close seen during an earlier run does not stop this one.
    closed_during_run_ = false;
    QString failure;
    try {
        body();
    } catch (const ClosedDuringRun&) {
        common::report_error(name, "stopped: the verifier window was closed");
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = "unknown error";
    }
    // Cleared before the message box, which waits for the user, so other actions are not refused
    // while it is open.
    busy_ = false;
    if (!failure.isEmpty()) {
        common::report_error(name, failure.toStdString());
        const QString advice = advice_for(name);
        // For example, "Draw maze" failing with "x" shows the title "Draw maze failed" and the
        // text "x", a blank line, then the maze-file advice.
        showmessage(QString(name) + " failed",
                    advice.isEmpty() ? failure : failure + "\n\n" + advice);
    }
}

// Throws ClosedDuringRun if closeEvent marked the run during the wait, so the handler stops at its
// next pause.
void Myverifier::pause(int ms) {
    picture::waitKey(ms);
    if (closed_during_run_) throw ClosedDuringRun{};
}

void Myverifier::myopenfile() {
    run_handler("Open", [this] {
        const QString path = choosefile();
        // A cancelled dialog returns an empty path, which fails this test and shows the file-type
        // message. The suffix test is case-sensitive.
        if (!path.endsWith("ZLN", Qt::CaseSensitive)) {
            showmessage("文件类型错误", "请选择一个.ZLN文件");
            return;
        }
        filename = path;
        // Shows only the part after the last '/'; with no '/', lastIndexOf gives -1 and the whole
        // path is shown.
        pathlabel->setText(path.mid(path.lastIndexOf('/') + 1));
        makebutton->setEnabled(true);
        savebutton->setEnabled(true);
    });
}

void Myverifier::mysavemaze() {
    run_handler("Save maze", [this] {
        // Each save goes into a new numbered subfolder of the working folder. Failed writes are
        // gathered and thrown as one error, so run_handler shows them all with the save advice.
        const std::filesystem::path base = QDir::currentPath().toStdString();
        const int n = verifier::make_picture_folder(base);
        const std::vector<std::string> failed =
            verifier::write_pictures(base / std::to_string(n), imgdict);
        if (failed.empty()) return;
        std::string text = "These pictures could not be written:";
        for (const std::string& line : failed) text += "\n" + line;
        throw std::runtime_error(text);
    });
}

void Myverifier::closeEvent(QCloseEvent* event) {
    picture::destroyAllWindows();
    // This only marks the run; the handler itself ends at its next pause.
    if (busy_) closed_during_run_ = true;
    event->accept();
    // Qt sends no close event to a hidden window that still has its native window, so a
    // later close() (the station's shutdown) would skip this handler: drop it once hidden.
    QTimer::singleShot(0, this, [this] {
        if (isHidden()) destroy();
    });
}
