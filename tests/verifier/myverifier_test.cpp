// The verifier window driven for real, picture windows included (needs a display).

#include "myverifier.h"

#include <sys/stat.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <fstream>

#include "../support/test_env.h"
#include "maze_builder.h"
#include "picture/picture.h"

namespace {

using verifier_test::MazeBuilder;
using Message = std::pair<QString, QString>;

// Colours are in OpenCV's blue, green, red order, so kRed is (0, 0, 255).
const cv::Vec3b kWhite(255, 255, 255), kBlack(0, 0, 0), kRed(0, 0, 255), kMagenta(255, 0, 255);

cv::Vec3b pixel(const cv::Mat& img, int row, int col) { return img.at<cv::Vec3b>(row, col); }

// img(area) only views the region, and a pixel counts only when all three channels match.
int count_colour(const cv::Mat& img, const cv::Rect& area, const cv::Vec3b& colour) {
    int count = 0;
    const cv::Mat part = img(area);
    for (auto it = part.begin<cv::Vec3b>(); it != part.end<cv::Vec3b>(); ++it)
        count += *it == colour;
    return count;
}

// Pixel between the centres of cell (x, y) and the cell to its north (picture row block 15 - y).
cv::Vec3b bar_north_of(const cv::Mat& img, int x, int y) {
    // For cell (0, 4) this samples row 60 * 11 - 15 = 645, column 35.
    return pixel(img, 60 * (15 - y) - 15, 60 * x + 35);
}

// reshape(1) lays the three channels out as one, so countNonZero is 0 only when every channel of
// every pixel is zero.
bool is_black(const cv::Mat& img) { return cv::countNonZero(img.reshape(1)) == 0; }

void write_file(const QString& path, const std::string& text) {
    // Binary mode writes "\n" as it stands, so the reader sees the same line ends on every
    // platform.
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

}  // namespace

class MyverifierTest : public QObject {
    Q_OBJECT

private:
    // Holds the generated mazes; it is also made the working directory, so the numbered save
    // folders are created inside it.
    QTemporaryDir dir_;
    QString previous_dir_;
    std::unique_ptr<Myverifier> v_;
    // Returned by the stubbed file chooser, so myopenfile never opens a dialog.
    QString next_path_;
    // Collects (title, text) pairs sent to the showmessage hook, so no message box blocks a test.
    std::vector<Message> messages_;

    // Names a maze file inside the temporary folder.
    QString maze(const char* name) const { return dir_.filePath(name); }

    // Opening goes through choosefile, so next_path_ must be set before myopenfile is called.
    void open(const QString& path) {
        next_path_ = path;
        v_->myopenfile();
    }

    void draw_maze(const QString& path) {
        open(path);
        v_->mymakemaze();
        // Enabling the path button is how a drawn maze shows success; a read failure leaves it as
        // it was.
        QVERIFY(v_->methoddrawbutton->isEnabled());
    }

    void draw_path(int strategy, bool steps = true, bool best = true) {
        v_->methodslect->setCurrentIndex(strategy);
        v_->stepcheckbox->setChecked(steps);
        v_->bestpathcheckbox->setChecked(best);
        v_->mymethoddraw();
    }

    // Looks up a picture in imgdict by key. An unknown key gives a function-local static empty
    // Mat, so the returned reference stays valid after the call.
    const cv::Mat& stored(const std::string& key) const {
        for (const auto& [name, picture] : v_->imgdict) {
            if (name == key) return picture;
        }
        static const cv::Mat none;
        return none;
    }

    // Resolves against the working directory, which initTestCase set to dir_.
    QString folder(const char* name) const { return QDir::current().filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        previous_dir_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_.path()));
        // North up column 0 to (0, 7), east along row 7 to the goal cell (7, 7), with a
        // dead-end branch (0, 3) to (2, 3).
        MazeBuilder corridor;
        corridor.corridor({{0, 0},
                           {0, 1},
                           {0, 2},
                           {0, 3},
                           {0, 4},
                           {0, 5},
                           {0, 6},
                           {0, 7},
                           {1, 7},
                           {2, 7},
                           {3, 7},
                           {4, 7},
                           {5, 7},
                           {6, 7},
                           {7, 7}});
        // open() sets a shared side for both cells, so a second corridor through (0, 3) adds the
        // branch without undoing the first one.
        corridor.corridor({{0, 3}, {1, 3}, {2, 3}});
        write_file(maze("corridor.ZLN"), corridor.zln());
        write_file(maze("dead.ZLN"), MazeBuilder().corridor({{0, 0}, {0, 1}, {0, 2}}).zln());
        std::string short_lines;
        for (int i = 0; i < 16; ++i) short_lines += std::string(32, '|') + "\n";
        write_file(maze("short.ZLN"), short_lines);
        write_file(maze("readonly.ZLN"), corridor.zln());
        ::chmod(maze("readonly.ZLN").toLocal8Bit().constData(), 0444);
    }

    // Puts back the working directory that initTestCase changed.
    void cleanupTestCase() { QDir::setCurrent(previous_dir_); }

    // Runs before each test. Each test gets a new verifier whose chooser and message hooks are
    // replaced. Removing folders "1" to "5" lets save numbering start at 1 again.
    void init() {
        v_ = std::make_unique<Myverifier>();
        messages_.clear();
        next_path_.clear();
        v_->choosefile = [this] { return next_path_; };
        v_->showmessage = [this](const QString& title, const QString& text) {
            messages_.emplace_back(title, text);
        };
        v_->pacing = {1, 1, 1, 1};
        for (const char* name : {"1", "2", "3", "4", "5"}) QDir(folder(name)).removeRecursively();
    }

    void cleanup() {
        // Picture windows are closed before the verifier goes, so windowExists checks in the next
        // test see none left over.
        picture::destroyAllWindows();
        v_.reset();
    }

    // The layout holds ten items. Index 6 is the nested layout with the two checkboxes, so the
    // order list keeps nullptr there and checks it separately. The four pictures start black at
    // 970 by 970, in a fixed key order.
    void construction() {
        QVERIFY(v_->isHidden());
        QCOMPARE(v_->windowTitle(), QString("Algorithm verification"));
        QCOMPARE(v_->styleSheet(), QString("font: 16pt \"Times New Roman\";"));
        auto* layout = qobject_cast<QVBoxLayout*>(v_->layout());
        QVERIFY(layout);
        const QList<QWidget*> order = {v_->pathlabel,  v_->openbutton,       v_->makebutton,
                                       v_->savebutton, v_->combobox,         v_->methodslect,
                                       nullptr,        v_->methoddrawbutton, v_->contrastbutton,
                                       v_->tiplabel};
        QCOMPARE(layout->count(), order.size());
        for (int i = 0; i < order.size(); ++i) {
            if (order[i]) QCOMPARE(layout->itemAt(i)->widget(), order[i]);
        }
        auto* checks = layout->itemAt(6)->layout();
        QVERIFY(checks);
        QCOMPARE(checks->itemAt(0)->widget(), v_->stepcheckbox);
        QCOMPARE(checks->itemAt(1)->widget(), v_->bestpathcheckbox);
        QCOMPARE(v_->openbutton->text(), QString("Open .ZLN"));
        QCOMPARE(v_->tiplabel->text(), QString("Only English paths are supported!"));
        QCOMPARE(v_->combobox->itemText(1), QString("Pillar:'|'"));
        QCOMPARE(v_->methodslect->itemText(2), QString("Left"));
        QVERIFY(v_->openbutton->isEnabled());
        for (QPushButton* b :
             {v_->makebutton, v_->savebutton, v_->methoddrawbutton, v_->contrastbutton}) {
            QVERIFY(!b->isEnabled());
        }
        QVERIFY(v_->stepcheckbox->isChecked() && v_->bestpathcheckbox->isChecked());
        QCOMPARE(v_->imgdict.size(), std::size_t(4));
        const char* keys[] = {"Original", "Central", "Right", "Left"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(v_->imgdict[i].first, std::string(keys[i]));
            QCOMPARE(v_->imgdict[i].second.size(), cv::Size(970, 970));
            QVERIFY(is_black(v_->imgdict[i].second));
        }
    }

    // An empty label means the path is refused. A cancelled chooser and a lower-case ".zln" both
    // get the file-type message. A path ending in "ZLN" without a dot is accepted, and the label
    // shows only the file name.
    void openFile_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("label");
        QTest::newRow("cancelled") << ""
                                   << "";
        QTest::newRow("lower case") << "/data/maze.zln"
                                    << "";
        QTest::newRow("with dot") << "/data/mazes/us91.ZLN"
                                  << "us91.ZLN";
        QTest::newRow("without dot") << "/data/mazeZLN"
                                     << "mazeZLN";
        QTest::newRow("no folder") << "plain.ZLN"
                                   << "plain.ZLN";
    }

    void openFile() {
        QFETCH(QString, path);
        QFETCH(QString, label);
        open(path);
        if (label.isEmpty()) {
            QCOMPARE(messages_.size(), std::size_t(1));
            QCOMPARE(messages_[0], Message("文件类型错误", "请选择一个.ZLN文件"));
            QVERIFY(v_->filename.isEmpty() && v_->pathlabel->text().isEmpty());
            QVERIFY(!v_->makebutton->isEnabled() && !v_->savebutton->isEnabled());
        } else {
            QVERIFY(messages_.empty());
            QCOMPARE(v_->filename, path);
            QCOMPARE(v_->pathlabel->text(), label);
            QVERIFY(v_->makebutton->isEnabled() && v_->savebutton->isEnabled());
        }
    }

    // A refused choice leaves the filename, label and buttons of the file opened before it.
    void refusedPathKeepsTheOpenedFile() {
        open(maze("corridor.ZLN"));
        open("/data/other.txt");
        QCOMPARE(v_->filename, maze("corridor.ZLN"));
        QCOMPARE(v_->pathlabel->text(), QString("corridor.ZLN"));
        QVERIFY(v_->makebutton->isEnabled());
    }

    // A plain file named "2" takes up that number, so the first save goes to "1" and the next to
    // "3". Once the file is removed, the following save fills "2". The saved PNG matches the
    // stored picture exactly, since NORM_INF is 0.
    void saveIntoNumberedFolders() {
        open(maze("corridor.ZLN"));
        write_file(folder("2"), "a plain file blocks its number");
        v_->mysavemaze();
        QVERIFY(messages_.empty());
        for (const char* key : {"Original", "Central", "Right", "Left"}) {
            const cv::Mat saved =
                cv::imread(QDir(folder("1")).filePath(QString(key) + ".png").toStdString());
            QCOMPARE(saved.size(), cv::Size(970, 970));
            QVERIFY(is_black(saved));
        }
        v_->mymakemaze();
        v_->mysavemaze();
        const cv::Mat original =
            cv::imread(QDir(folder("3")).filePath("Original.png").toStdString());
        QCOMPARE(cv::norm(original, stored("Original"), cv::NORM_INF), 0.0);
        QFile::remove(folder("2"));
        v_->mysavemaze();
        QVERIFY(QFileInfo(folder("2")).isDir());
    }

    void saveReportsAPictureNotWritten() {
        open(maze("corridor.ZLN"));
        // An empty Right picture cannot be written. The message names its path, and Left.png is
        // still written, so saving goes on past the failed picture.
        v_->imgdict[2].second = cv::Mat();
        v_->mysavemaze();
        QCOMPARE(messages_.size(), std::size_t(1));
        QCOMPARE(messages_[0].first, QString("Save maze failed"));
        QVERIFY2(messages_[0].second.contains(QDir(folder("1")).filePath("Right.png")),
                 qPrintable(messages_[0].second));
        QVERIFY(QFileInfo::exists(QDir(folder("1")).filePath("Left.png")));
    }

    void drawMaze() {
        draw_maze(maze("corridor.ZLN"));
        const cv::Mat& original = stored("Original");
        // These pixels sit on the outer border, on the open side above the start cell and on the
        // start cell's east wall.
        QCOMPARE(pixel(original, 5, 500), kRed);     // north border
        QCOMPARE(pixel(original, 900, 5), kRed);     // west border
        QCOMPARE(pixel(original, 875, 30), kBlack);  // open side between (0, 0) and (0, 1)
        QCOMPARE(pixel(original, 905, 65), kRed);    // east wall of the start cell
        QVERIFY(picture::windowExists("maze"));
        // The "maze" window shows exactly the stored Original.
        QCOMPARE(cv::norm(picture::windowImage("maze"), original, cv::NORM_INF), 0.0);
        v_->img.setTo(cv::Scalar(1, 2, 3));  // the stored picture is a copy
        QCOMPARE(pixel(stored("Original"), 5, 500), kRed);
        QVERIFY(messages_.empty());
    }

    // Both failures below leave the stored Original as it was before.
    void drawMazeReadFailuresNameFileAndLine() {
        draw_maze(maze("corridor.ZLN"));
        const cv::Mat before = stored("Original").clone();
        open(maze("short.ZLN"));
        v_->combobox->setCurrentIndex(1);
        v_->mymakemaze();
        QCOMPARE(messages_.size(), std::size_t(1));
        QCOMPARE(messages_[0].first, QString("Draw maze failed"));
        QVERIFY2(messages_[0].second.contains(maze("short.ZLN") + ": line 1:"),
                 qPrintable(messages_[0].second));
        QCOMPARE(cv::norm(stored("Original"), before, cv::NORM_INF), 0.0);
        // The first set reads the short lines; drawing stops at the first short code.
        v_->combobox->setCurrentIndex(0);
        v_->mymakemaze();
        QCOMPARE(messages_.size(), std::size_t(2));
        QVERIFY2(messages_[1].second.contains("row 0, column 15"), qPrintable(messages_[1].second));
        QCOMPARE(cv::norm(stored("Original"), before, cv::NORM_INF), 0.0);
    }

    void readOnlyMazeIsDrawn() {
        draw_maze(maze("readonly.ZLN"));
        QVERIFY(messages_.empty());
        QCOMPARE(pixel(stored("Original"), 5, 500), kRed);
    }

    // Each strategy's row gives the expected best-path colour as blue, green and red values.
    void drawPath_data() {
        QTest::addColumn<int>("strategy");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("blue");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("red");
        QTest::newRow("Central") << 0 << "Central" << 0 << 255 << 0;
        QTest::newRow("Right") << 1 << "Right" << 0 << 255 << 255;
        QTest::newRow("Left") << 2 << "Left" << 255 << 170 << 0;
    }

    // After a run the picture is stored under the strategy's name and shown in a window of that
    // name. imgtemp holds the same pixels. The "maze" window is closed. Because best is set, the
    // mouse ends on the goal cell (7, 7).
    void drawPath() {
        QFETCH(int, strategy);
        QFETCH(QString, key);
        QFETCH(int, blue);
        QFETCH(int, green);
        QFETCH(int, red);
        draw_maze(maze("corridor.ZLN"));
        draw_path(strategy);
        QVERIFY2(messages_.empty(), messages_.empty() ? "" : qPrintable(messages_[0].second));
        QVERIFY(v_->contrastbutton->isEnabled());
        const cv::Mat& picture = stored(key.toStdString());
        QCOMPARE(cv::norm(picture, v_->imgtemp, cv::NORM_INF), 0.0);
        QCOMPARE(cv::norm(picture::windowImage(key.toStdString()), picture, cv::NORM_INF), 0.0);
        QVERIFY(!picture::windowExists("maze"));
        const cv::Vec3b best{uchar(blue), uchar(green), uchar(red)};
        QCOMPARE(bar_north_of(picture, 0, 4), best);               // best path up column 0
        QCOMPARE(pixel(picture, 60 * 8 + 35, 60 * 5 + 10), best);  // and east along row 7
        QCOMPARE(pixel(picture, 60 * 8 + 35, 60 * 7 + 35), best);  // into the goal cell
        QCOMPARE(v_->micromouse->mouse_x, 7);
        QCOMPARE(v_->micromouse->mouse_y, 7);
        // Step numbers: "1" in the start cell, "255" in an unexplored cell.
        QVERIFY(count_colour(picture, cv::Rect(0, 900, 30, 32), kMagenta) > 5);
        QVERIFY(count_colour(picture, cv::Rect(600, 300, 60, 32), kMagenta) > 20);
        // The right-hand mouse tries the dead end first; its white trail stays.
        const cv::Vec3b branch = pixel(picture, 60 * 12 + 35, 60 * 2 - 15);
        QCOMPARE(branch, strategy == 1 ? kWhite : kBlack);
        // Other strategies' pictures are untouched.
        for (const auto& [name, other] : v_->imgdict) {
            if (name != "Original" && name != key.toStdString()) QVERIFY(is_black(other));
        }
        // Clearing imgtemp does not reach the stored picture, so the two do not share pixels.
        v_->imgtemp.setTo(cv::Scalar(0, 0, 0));
        QVERIFY(!is_black(stored(key.toStdString())));
    }

    // Without steps there are no magenta numbers. Without best path the trail stays white and the
    // mouse remains at the start (0, 0).
    void drawPathWithoutStepsOrBestPath() {
        draw_maze(maze("corridor.ZLN"));
        draw_path(0, false, false);
        const cv::Mat& picture = stored("Central");
        QCOMPARE(count_colour(picture, cv::Rect(0, 0, 970, 970), kMagenta), 0);
        QCOMPARE(bar_north_of(picture, 0, 4), kWhite);
        QCOMPARE(v_->micromouse->mouse_x, 0);
        QCOMPARE(v_->micromouse->mouse_y, 0);
    }

    // The error text starts with the strategy name. The stored picture stays black and contrast
    // stays disabled, while the window with the partial trail is kept.
    void deadMazeTellsTheUser() {
        draw_maze(maze("dead.ZLN"));
        draw_path(1);
        QCOMPARE(messages_.size(), std::size_t(1));
        QCOMPARE(messages_[0].first, QString("Draw path failed"));
        QVERIFY2(messages_[0].second.startsWith("Right: no goal cell can be reached"),
                 qPrintable(messages_[0].second));
        QVERIFY(is_black(stored("Right")));
        QVERIFY(!v_->contrastbutton->isEnabled());
        QVERIFY(picture::windowExists("Right"));  // the trail so far stays on screen
    }

    // pacing.explore = 20 slows exploration, so the 50 ms timer fires while the run is still
    // going, which during != nullptr confirms. None of the entry points called then starts
    // anything. The mouse is not replaced, no contrast window or save folder appears, and no
    // message is sent.
    void noSecondRunWhileOneRuns() {
        draw_maze(maze("corridor.ZLN"));
        v_->pacing.explore = 20;
        const ReMicromouse* during = nullptr;
        bool replaced = true;
        QTimer::singleShot(50, [&] {
            during = v_->micromouse.get();
            v_->mymethoddraw();
            v_->methoddrawbutton->click();
            v_->mymakemaze();
            v_->mycontrast();
            v_->mysavemaze();
            replaced = v_->micromouse.get() != during;
        });
        draw_path(1);
        QVERIFY(during != nullptr);
        QVERIFY(!replaced);
        QCOMPARE(v_->micromouse.get(), during);
        QVERIFY(!picture::windowExists("contrast"));
        QVERIFY(!QFileInfo::exists(folder("1")));
        QVERIFY(messages_.empty());
        QVERIFY(!is_black(stored("Right")));
    }

    // mycontrast returns only once the contrast window closes. The 100 ms timer captures the
    // mosaic and then closes the window as a user would. The 30 s failsafe destroys all windows so
    // that a close that does nothing cannot hang the test, and isActive shows it never fired.
    void contrastShowsTheMosaicUntilItsWindowCloses() {
        draw_maze(maze("corridor.ZLN"));
        draw_path(0);
        cv::Mat shown;
        QTimer::singleShot(100, [&] {
            shown = picture::windowImage("contrast");
            QVERIFY(!picture::windowExists("Central"));
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && w->windowTitle() == "contrast")
                    w->close();  // as the user does
            }
        });
        QTimer failsafe;
        failsafe.setSingleShot(true);
        connect(&failsafe, &QTimer::timeout, [] { picture::destroyAllWindows(); });
        failsafe.start(30000);
        v_->mycontrast();
        QVERIFY(failsafe.isActive());  // ended by the closed window, not by the failsafe
        QCOMPARE(shown.size(), cv::Size(970, 970));
        cv::Mat quarter;
        // The top-left quarter of the mosaic is the Original scaled to 485 by 485.
        cv::resize(stored("Original"), quarter, cv::Size(485, 485));
        QVERIFY(cv::norm(shown(cv::Rect(0, 0, 485, 485)), quarter, cv::NORM_INF) == 0.0);
        QVERIFY(!is_black(shown(cv::Rect(485, 0, 485, 485))));   // Central
        QVERIFY(is_black(shown(cv::Rect(485, 485, 485, 485))));  // Left not run yet
        // The picture is written only when ARENA_ARTIFACTS_DIR is set.
        QString artifacts = test_support::arena_qenv("ARENA_ARTIFACTS_DIR");
        if (!artifacts.isEmpty())
            cv::imwrite((artifacts + "/verifier_contrast.png").toStdString(), shown);
    }

    void messageBoxIsShownAndClosed() {
        // This verifier keeps its default showmessage, so refusing "notes.txt" opens a real modal
        // QMessageBox.
        Myverifier verifier;  // with its own message box
        verifier.choosefile = [] { return QString("notes.txt"); };
        QString title, text;
        QTimer poll;
        // Every 20 ms, whichever QMessageBox is the active modal widget is read and accepted,
        // which lets myopenfile return.
        connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                box->accept();
            }
        });
        poll.start(20);
        verifier.myopenfile();
        QCOMPARE(title, QString("文件类型错误"));
        QCOMPARE(text, QString("请选择一个.ZLN文件"));
    }

    // Closing the verifier hides it and destroys every picture window, including one it did not
    // open such as "scorers". This happens even when it is already hidden. The opened file, the
    // enabled buttons and the stored pictures all remain for the next show.
    void closeEndsPictureWindowsAndKeepsState() {
        draw_maze(maze("corridor.ZLN"));
        picture::imshow("scorers", cv::Mat::zeros(10, 10, CV_8UC3));
        v_->show();
        QVERIFY(QTest::qWaitForWindowExposed(v_.get()));
        QVERIFY(v_->close());
        QVERIFY(v_->isHidden());
        QVERIFY(picture::windowNames().empty());
        QTest::qWait(20);
        picture::imshow("scorers", cv::Mat::zeros(10, 10, CV_8UC3));
        v_->close();  // closing the hidden verifier (at shutdown) closes them too
        QVERIFY(picture::windowNames().empty());
        v_->show();
        QCOMPARE(v_->pathlabel->text(), QString("corridor.ZLN"));
        QVERIFY(v_->methoddrawbutton->isEnabled());
        QCOMPARE(pixel(stored("Original"), 5, 500), kRed);
    }

    // Closing 60 ms into a slowed run ends it without a message. Central stays black and no
    // picture windows remain.
    void closeDuringARunStopsIt() {
        draw_maze(maze("corridor.ZLN"));
        v_->show();
        v_->pacing.explore = 20;
        QTimer::singleShot(60, [&] { v_->close(); });
        draw_path(0);
        QVERIFY(messages_.empty());
        QVERIFY(is_black(stored("Central")));
        QVERIFY(v_->isHidden());
        QVERIFY(picture::windowNames().empty());
    }

    // Draws a maze from ARENA_MAZES_DIR. Screenshots of the window and of the Central picture are
    // saved only when ARENA_ARTIFACTS_DIR is set.
    void screenshotsOfAContestMaze() {
        const QString mazes = test_support::arena_qenv("ARENA_MAZES_DIR");
        draw_maze(QDir(mazes).filePath("us91.ZLN"));
        draw_path(0);
        QVERIFY(messages_.empty());
        v_->show();
        QVERIFY(QTest::qWaitForWindowExposed(v_.get()));
        const QString artifacts = test_support::arena_qenv("ARENA_ARTIFACTS_DIR");
        if (artifacts.isEmpty()) return;
        QVERIFY(v_->grab().save(artifacts + "/verifier_window.png"));
        QVERIFY(cv::imwrite((artifacts + "/verifier_central_us91.png").toStdString(),
                            stored("Central")));
    }
};

// QTEST_MAIN supplies main with a QApplication. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(MyverifierTest)
#include "myverifier_test.moc"
