// The control panel through its real widgets: the saved values at start-up, the three
// control commands as they arrive on "/mycontrol", and what Save writes to config.ini.
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDial>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <mutex>

#include "menus/user_dialogs.h"
#include "station_fixture.h"
#include "station_life/process_watch.h"
#include "window/mydemo.h"

using contest::ControlKey;
using namespace std::chrono_literals;

namespace {

// A station with its debug tabs usable and a listener on the control topic.
struct PanelStation {
    StationFixture f;
    Mydemo* w = nullptr;
    rosdds::Node::SharedPtr probe;
    rosdds::Subscription<std_msgs::msg::String>::SharedPtr listener;
    std::mutex lock;
    QStringList heard;

    explicit PanelStation(const QByteArray& config = QByteArray()) {
        if (!config.isEmpty()) f.write("config.ini", config);
        w = &f.start();
        probe = std::make_shared<rosdds::Node>("panel_probe");
        listener = probe->create_subscription<std_msgs::msg::String>(
            "/mycontrol", 10, [this](const std_msgs::msg::String& m) {
                std::lock_guard<std::mutex> guard(lock);
                heard << QString::fromStdString(m.data);
            });
        w->debug_tab_1->setEnabled(true);
        w->debug_tab_2->setEnabled(true);
    }
    ~PanelStation() { listener.reset(); }

    // Presses a command button and returns the one text that it published.
    QString command(QPushButton* button) {
        if (!w->publisher->wait_for_subscriptions(1, 20s)) return "<no subscription>";
        const int before = heard_count();
        QTest::mouseClick(button, Qt::LeftButton);
        for (int i = 0; i < 2000 && heard_count() == before; ++i) {
            rosdds::spin_some(probe);
            QTest::qWait(10);
        }
        std::lock_guard<std::mutex> guard(lock);
        return heard.size() == before + 1 ? heard.last() : "<heard " + heard.join('|') + ">";
    }
    int heard_count() {
        std::lock_guard<std::mutex> guard(lock);
        return heard.size();
    }
    std::string working(ControlKey key) const { return w->control_values.working(key); }
    QByteArray config_with(const QList<QPair<QByteArray, QByteArray>>& lines) const {
        QByteArray text = f.original_config;
        for (const auto& [from, to] : lines) text.replace(from, to);
        return text;
    }
};

}  // namespace

class ControlPanelWindowTest : public QObject {
    Q_OBJECT

private slots:
    void startup_shows_saved_values();
    void startup_refuses_bad_values_data();
    void startup_refuses_bad_values();
    void junior_command_reset_and_save();
    void calibration_and_rotation();
    void save_after_reload_without_section();
    void failed_write_is_one_notice();
    void hand_edit_is_kept_until_reload_data();
    void hand_edit_is_kept_until_reload();
    void reload_takes_hand_edits_into_the_panel_data();
    void reload_takes_hand_edits_into_the_panel();
    void senior_page_keeps_its_colours_in_contest_mode();
};

void ControlPanelWindowTest::startup_shows_saved_values() {
    StationFixture probe;
    PanelStation s(probe.original_config.replace("blocksize = 0.175", "blocksize = 0.25"));
    Mydemo& w = *s.w;
    QCOMPARE(w.control_junior_sbox_threshold_l->value(), 0.085);
    QCOMPARE(w.control_junior_sbox_threshold_lf->value(), 0.12);
    QCOMPARE(w.control_junior_sbox_threshold_f->value(), 0.075);
    QCOMPARE(w.control_junior_sbox_threshold_rf->value(), 0.12);
    QCOMPARE(w.control_junior_sbox_threshold_r->value(), 0.085);
    QCOMPARE(w.control_junior_sbox_blocksize->text(), QString("0.200"));  // the box's maximum
    QCOMPARE(w.control_junior_sbox_speed_x->text(), QString("0.10"));
    QCOMPARE(w.control_junior_sbox_kp->value(), 10);
    QCOMPARE(w.control_senior_sbox_speed_z->text(), QString("0.20"));
    QCOMPARE(w.control_senior_cbbox_dir->currentIndex(), 2);
    QCOMPARE(w.control_senior_dial->value(), 0);
    // Its output goes to the station's own; its errors too, through the watch that keeps
    // their last lines for a notice (a pipe of the watch's own in the child).
    QCOMPARE(w.process_debug->processChannelMode(), QProcess::ForwardedChannels);
    QVERIFY(station::watch_of(*w.process_debug));
    QCOMPARE(w.process_debug->state(), QProcess::NotRunning);

    // Save with nothing sent writes the texts back as they were read, byte for byte.
    const QByteArray before = s.f.read("config.ini");
    QTest::mouseClick(w.control_btn_save, Qt::LeftButton);
    QCOMPARE(s.f.read("config.ini"), before);
    QCOMPARE(s.working(ControlKey::blocksize), std::string("0.25"));
}

void ControlPanelWindowTest::startup_refuses_bad_values_data() {
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::newRow("gain with a point") << QByteArray("kp = 10") << QByteArray("kp = 10.0");
    QTest::newRow("threshold not a number")
        << QByteArray("threshold_rf = 0.12") << QByteArray("threshold_rf = near");
    QTest::newRow("turn speed not a number")
        << QByteArray("speed_z = 0.20") << QByteArray("speed_z = fast");
    QTest::newRow("key missing") << QByteArray("lyaw1 = -3.1416\n") << QByteArray();
}

void ControlPanelWindowTest::startup_refuses_bad_values() {
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    StationFixture f;
    f.write("config.ini", QByteArray(f.original_config).replace(from, to));
    QVERIFY_THROWS_EXCEPTION(std::exception, f.start());
}

void ControlPanelWindowTest::junior_command_reset_and_save() {
    PanelStation s;
    Mydemo& w = *s.w;
    QCOMPARE(s.command(w.control_junior_btn_run),
             QString("0,0.085,0.12,0.075,0.12,0.085,1,0.175,0.10,10"));
    QCOMPARE(s.working(ControlKey::speed_x), std::string("0.10"));
    QCOMPARE(s.working(ControlKey::kp), std::string("10"));

    w.control_junior_sbox_threshold_l->setValue(0.090);
    w.control_junior_sbox_threshold_f->setValue(1.0);
    w.control_junior_cbbox_squares->setCurrentText("5");
    w.control_junior_sbox_speed_x->setValue(0.6);
    w.control_junior_sbox_kp->setValue(0);
    QCOMPARE(s.command(w.control_junior_btn_run),
             QString("0,0.09,0.12,1.0,0.12,0.085,5,0.175,0.60,0"));

    // A value only entered, never sent, is not saved.
    w.control_junior_sbox_threshold_r->setValue(0.15);
    w.control_senior_sbox_speed_z->setValue(0.5);
    QTest::mouseClick(w.control_junior_btn_reset, Qt::LeftButton);
    QCOMPARE(w.control_junior_sbox_threshold_l->value(), 0.085);  // the saved value again
    QCOMPARE(w.control_junior_sbox_threshold_r->value(), 0.085);
    QCOMPARE(w.control_junior_cbbox_squares->currentText(), QString("1"));
    QCOMPARE(w.control_senior_sbox_speed_z->value(), 0.5);  // the senior tab stays
    QTest::mouseClick(w.control_btn_save, Qt::LeftButton);
    QCOMPARE(s.f.read("config.ini"), s.config_with({{"threshold_l = 0.085", "threshold_l = 0.09"},
                                                    {"threshold_f = 0.075", "threshold_f = 1.0"},
                                                    {"speed_x = 0.10", "speed_x = 0.60"},
                                                    {"kp = 10", "kp = 0"}}));
    // After Save the reset shows what was last sent.
    QTest::mouseClick(w.control_junior_btn_reset, Qt::LeftButton);
    QCOMPARE(w.control_junior_sbox_threshold_l->value(), 0.09);
    QCOMPARE(w.control_junior_sbox_speed_x->text(), QString("0.60"));
    QCOMPARE(w.control_junior_sbox_kp->value(), 0);
}

void ControlPanelWindowTest::calibration_and_rotation() {
    PanelStation s;
    Mydemo& w = *s.w;
    QCOMPARE(s.command(w.control_senior_btn_adjust), QString("1,0.2,1.57"));  // back, dial 0
    QCOMPARE(s.working(ControlKey::byaw), std::string("1.57"));

    const struct {
        int direction, dial;
        const char* heading;
    } calibrations[] = {{0, 0, "1.57"},  {1, 75, "6.28"},   {2, 50, "4.71"},
                        {3, 25, "3.14"}, {3, 99, "1.5072"}, {0, 74, "6.217200000000001"},
                        {0, 0, "1.57"}};
    for (const auto& c : calibrations) {
        w.control_senior_cbbox_dir->setCurrentIndex(c.direction);
        w.control_senior_dial->setValue(c.dial);
        QCOMPARE(s.command(w.control_senior_btn_adjust), QString("1,0.2,") + c.heading);
        QCOMPARE(w.dialvalue, c.dial);
        QCOMPARE(w.yaw_c, QString(c.heading));
    }
    QCOMPARE(s.working(ControlKey::lyaw1), std::string("3.14"));    // left at 25
    QCOMPARE(s.working(ControlKey::lyaw0), std::string("1.5072"));  // left at 99
    w.control_senior_cbbox_rotate->setCurrentIndex(2);
    QCOMPARE(s.command(w.control_senior_btn_run), QString("2,0.20,2,1.57,6.28,4.71,1.5072,3.14"));
    QCOMPARE(s.working(ControlKey::speed_z), std::string("0.20"));

    w.control_senior_sbox_speed_z->setValue(0.0);
    w.control_senior_cbbox_dir->setCurrentIndex(3);
    w.control_senior_dial->setValue(76);
    QCOMPARE(s.command(w.control_senior_btn_adjust), QString("1,0.0,0.06280000000000001"));
    QCOMPARE(s.working(ControlKey::lyaw1), std::string("3.14"));
    w.control_senior_cbbox_rotate->setCurrentIndex(0);
    QCOMPARE(s.command(w.control_senior_btn_run),
             QString("2,0.00,0,1.57,6.28,4.71,0.06280000000000001,3.14"));

    QTest::mouseClick(w.control_btn_save, Qt::LeftButton);
    QCOMPARE(s.f.read("config.ini"),
             s.config_with({{"speed_z = 0.20", "speed_z = 0.00"},
                            {"fyaw = 1.5708", "fyaw = 1.57"},
                            {"ryaw = 0.0", "ryaw = 6.28"},
                            {"byaw = -1.5708", "byaw = 4.71"},
                            {"lyaw0 = 3.1416", "lyaw0 = 0.06280000000000001"},
                            {"lyaw1 = -3.1416", "lyaw1 = 3.14"}}));
}

void ControlPanelWindowTest::save_after_reload_without_section() {
    PanelStation s;
    Mydemo& w = *s.w;
    QByteArray config = s.f.original_config;
    config.truncate(config.indexOf("[threshold]"));
    config += "[system]\nflag = 0\n";
    s.f.write("config.ini", config);
    w.file_action_reloadconfig->trigger();
    QTest::mouseClick(w.control_btn_save, Qt::LeftButton);
    QCOMPARE(s.f.read("config.ini"), config);  // not written
    QVERIFY(w.isVisible());
    // Said in a box that does not wait for the user.
    QCOMPARE(s.f.notices.size(), std::size_t(1));
    QCOMPARE(s.f.notices[0].title, QString("参数保存失败"));
    QVERIFY(s.f.notices[0].text.contains("threshold"));
    QVERIFY(s.f.info_boxes.empty());
}

// config.ini cannot be written (a file-size limit): one notice that does not wait, and the
// file as it was.
void ControlPanelWindowTest::failed_write_is_one_notice() {
    PanelStation s;
    Mydemo& w = *s.w;
    rlimit before{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &before) == 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{16, before.rlim_max};
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    QTest::mouseClick(w.control_btn_save, Qt::LeftButton);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &before) == 0);
    std::signal(SIGXFSZ, old_handler);
    QCOMPARE(s.f.read("config.ini"), s.f.original_config);
    QCOMPARE(s.f.notices.size(), std::size_t(1));
    QCOMPARE(s.f.notices[0].title, QString("参数保存失败"));
    // In the station's words; the system's reason may follow.
    QVERIFY2(s.f.notices[0].text.startsWith("无法写入设置文件./config.ini(") &&
                 s.f.notices[0].text.contains("文件保持原样") &&
                 !s.f.notices[0].text.contains("cannot"),
             qPrintable(s.f.notices[0].text));
    QVERIFY2(s.f.info_boxes.empty(),
             qPrintable(s.f.info_boxes.empty() ? QString() : s.f.info_boxes.front().title));
}

void ControlPanelWindowTest::hand_edit_is_kept_until_reload_data() {
    QTest::addColumn<QByteArray>("comment");
    // The address alone keeps the file's size; its time stamp is put back as well.
    QTest::newRow("same size and time") << QByteArray();
    QTest::newRow("with a comment") << QByteArray("# measured on the contest floor\n");
}

// config.ini edited by hand while the station runs, without a reload: Save is refused, says
// why and what to do, and the file keeps the edit. After 重载配置, Save writes the panel's values
// with the edit taken in, and the refused save's box closes.
void ControlPanelWindowTest::hand_edit_is_kept_until_reload() {
    QFETCH(QByteArray, comment);
    PanelStation s;
    Mydemo& w = *s.w;
    station::set_notice_box(nullptr);  // the real box, to see it close
    w.control_junior_sbox_kp->setValue(7);
    QCOMPARE(s.command(w.control_junior_btn_run),
             QString("0,0.085,0.12,0.075,0.12,0.085,1,0.175,0.10,7"));

    const QDateTime stamp = QFileInfo(s.f.path("config.ini")).lastModified();
    QByteArray edited = s.f.original_config;
    edited.replace("base_server = http://127.0.0.1:8000", "base_server = http://127.0.0.1:8001");
    edited.replace("[threshold]\n", "[threshold]\n" + comment);
    s.f.write("config.ini", edited);
    {
        QFile file(s.f.path("config.ini"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    const auto open_box = [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (box && box->isVisible() && box->windowTitle() == "参数保存失败") return box;
        }
        return static_cast<QMessageBox*>(nullptr);
    };
    QTest::mouseClick(w.control_btn_save, Qt::LeftButton);
    QCOMPARE(s.f.read("config.ini"), edited);
    QMessageBox* box = open_box();
    QVERIFY(box);
    QVERIFY2(box->text().contains("被修改过") && box->text().contains("重载配置") &&
                 box->text().contains("然后再保存") && !box->text().contains("cannot"),
             qPrintable(box->text()));
    QCOMPARE(w.base_server(), QString("http://127.0.0.1:8000"));  // not taken in yet

    w.file_action_reloadconfig->trigger();
    QCOMPARE(w.base_server(), QString("http://127.0.0.1:8001"));
    QTest::mouseClick(w.control_btn_save, Qt::LeftButton);
    QCOMPARE(s.f.read("config.ini"), s.config_with({{"base_server = http://127.0.0.1:8000",
                                                     "base_server = http://127.0.0.1:8001"},
                                                    {"kp = 10", "kp = 7"}}));
    QTRY_VERIFY(!open_box());
    // And the next save, on the file that this one wrote.
    w.control_junior_sbox_kp->setValue(8);
    QCOMPARE(s.command(w.control_junior_btn_run),
             QString("0,0.085,0.12,0.075,0.12,0.085,1,0.175,0.10,8"));
    QTest::mouseClick(w.control_btn_save, Qt::LeftButton);
    QVERIFY(s.f.read("config.ini").contains("kp = 8\n"));
    QVERIFY(!open_box());
}

namespace {

// The opens of one file of a folder while it is watched (inotify).
class OpenCount {
public:
    OpenCount(const QString& folder, const QString& name) : name_(name.toUtf8()) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~OpenCount() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool watching() const { return fd_ >= 0; }
    int opens() {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) return opens_;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0 && name_ == e->name) ++opens_;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }

private:
    QByteArray name_;
    int fd_ = -1;
    int opens_ = 0;
};

QByteArray hand_edited(const QByteArray& config) {
    return QByteArray(config)
        .replace("threshold_f = 0.075", "threshold_f = 0.080")
        .replace("speed_x = 0.10", "speed_x = 0.12")
        .replace("[threshold]\n", "[threshold]\n# measured on the contest floor\n");
}

}  // namespace

void ControlPanelWindowTest::reload_takes_hand_edits_into_the_panel_data() {
    QTest::addColumn<bool>("during_save");  // the edit lands while a save writes
    QTest::addColumn<QString>("notice");
    QTest::newRow("edited before the save") << false << "其中的修改随之生效";
    // After the new file is written and flushed, just before it would take the old one's place.
    QTest::newRow("edited during the save") << true << "被修改过";
}

// config.ini edited by hand (two values and a comment) while the station runs, before a save or
// while one writes: Save is refused and the file keeps the edit. After 重载配置 the panel shows
// the edited values, and Save keeps them with what was sent before the edit (kp) and after the
// reload (threshold_l). The comment goes, as every write drops comments. Each save reads
// config.ini once.
void ControlPanelWindowTest::reload_takes_hand_edits_into_the_panel() {
    QFETCH(bool, during_save);
    QFETCH(QString, notice);
    PanelStation s;
    Mydemo& w = *s.w;
    w.control_junior_sbox_kp->setValue(7);
    QCOMPARE(s.command(w.control_junior_btn_run),
             QString("0,0.085,0.12,0.075,0.12,0.085,1,0.175,0.10,7"));
    const QByteArray edited = hand_edited(s.f.original_config);
    const auto beside = [&] {
        return QDir(s.f.path(".")).entryList({".config.ini.tmp-*"}, QDir::Files | QDir::Hidden);
    };
    bool edit_made = !during_save;
    if (during_save) {
        w.config_file.set_before_check([&] {
            if (edit_made) return;
            edit_made = true;
            QCOMPARE(beside().size(), 1);  // the new file is on disk beside config.ini by now
            s.f.write("config.ini", edited);
        });
    } else {
        s.f.write("config.ini", edited);
    }
    QTest::mouseClick(w.control_btn_save, Qt::LeftButton);
    QVERIFY(edit_made);
    QCOMPARE(s.f.read("config.ini"), edited);
    QCOMPARE(s.f.notices.size(), std::size_t(1));
    QVERIFY2(s.f.notices[0].text.contains(notice), qPrintable(s.f.notices[0].text));
    QVERIFY(beside().isEmpty());
    QCOMPARE(s.working(ControlKey::kp), std::string("7"));
    QCOMPARE(w.control_values.saved(ControlKey::kp), std::string("10"));  // as on disk

    w.file_action_reloadconfig->trigger();
    QVERIFY(s.f.info_boxes.empty());
    QCOMPARE(w.control_junior_sbox_threshold_f->value(), 0.080);
    QCOMPARE(w.control_junior_sbox_speed_x->text(), QString("0.12"));
    QCOMPARE(w.control_junior_sbox_kp->value(), 7);  // sent, not yet saved: stays
    QCOMPARE(s.working(ControlKey::threshold_f), std::string("0.080"));

    // A save straight after the reload, then one after a value changed in the window.
    const QByteArray kept = s.config_with({{"threshold_f = 0.075", "threshold_f = 0.080"},
                                           {"speed_x = 0.10", "speed_x = 0.12"},
                                           {"kp = 10", "kp = 7"}});
    {
        OpenCount reads(s.f.path("."), "config.ini");
        QVERIFY(reads.watching());
        QTest::mouseClick(w.control_btn_save, Qt::LeftButton);
        QCOMPARE(reads.opens(), 1);
    }
    QCOMPARE(s.f.read("config.ini"), kept);
    QTest::mouseClick(w.control_junior_btn_reset, Qt::LeftButton);
    QCOMPARE(w.control_junior_sbox_threshold_f->value(), 0.080);
    QCOMPARE(w.control_junior_sbox_kp->value(), 7);
    w.control_junior_sbox_threshold_l->setValue(0.09);
    QCOMPARE(s.command(w.control_junior_btn_run),
             QString("0,0.09,0.12,0.08,0.12,0.085,1,0.175,0.12,7"));
    QTest::mouseClick(w.control_btn_save, Qt::LeftButton);
    QCOMPARE(s.f.read("config.ini"), QByteArray(kept)
                                         .replace("threshold_l = 0.085", "threshold_l = 0.09")
                                         .replace("threshold_f = 0.080", "threshold_f = 0.08"));
    QCOMPARE(s.f.notices.size(), std::size_t(1));

    // A hand edit that the panel cannot show fails the reload, and the panel stays as it was.
    s.f.write("config.ini", QByteArray(kept).replace("speed_x = 0.12", "speed_x = fast"));
    w.file_action_reloadconfig->trigger();
    QCOMPARE(s.f.info_boxes.size(), std::size_t(1));
    QCOMPARE(s.f.info_boxes[0].title, QString("重载配置失败"));
    QVERIFY2(s.f.info_boxes[0].text.contains("speed_x"), qPrintable(s.f.info_boxes[0].text));
    QCOMPARE(w.control_junior_sbox_speed_x->text(), QString("0.12"));
    QCOMPARE(s.working(ControlKey::speed_x), std::string("0.12"));
}

// While the debug tabs are disabled (contest mode), the senior page's two buttons keep their
// blue and the dial its red, as they show them on the enabled page: their own style sheets
// win over the window's rule for disabled widgets.
void ControlPanelWindowTest::senior_page_keeps_its_colours_in_contest_mode() {
    StationFixture f;
    Mydemo& w = f.start();
    QVERIFY(w.set_action_model_contest->isChecked());
    QVERIFY(!w.debug_tab_2->isEnabled());
    w.tabWidget->setCurrentIndex(1);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString dir = qEnvironmentVariable("ARENA_ARTIFACTS_DIR", ".");
    for (const bool enabled : {false, true}) {
        w.debug_tab_2->setEnabled(enabled);
        const QString state = enabled ? "enabled" : "disabled";
        // Grabbed with the page, as the screen shows it: a grab of the dial alone would fill
        // its background with its own palette.
        const QImage page = w.debug_tab_2->grab().toImage();
        QVERIFY(page.save(dir + "/station_senior_page_" + state + ".png"));
        // The dial's face: its middle, and halfway out towards its left edge.
        const QDial* dial = w.control_senior_dial;
        const QPoint middle = dial->mapTo(w.debug_tab_2, dial->rect().center());
        const int radius = std::min(dial->width(), dial->height()) / 2;
        for (const QPoint& at : {middle, middle - QPoint(radius / 2, 0)}) {
            const QColor c = page.pixelColor(at);
            QVERIFY2(c.hsvSaturation() > 100 && (c.hsvHue() <= 10 || c.hsvHue() >= 350),
                     qPrintable(QString("%1 page: the dial at (%2, %3) is %4, not red")
                                    .arg(state)
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(c.name())));
        }
        for (QPushButton* b : {w.control_senior_btn_adjust, w.control_senior_btn_run}) {
            const QColor c = page.pixelColor(b->mapTo(w.debug_tab_2, QPoint(6, b->height() / 2)));
            QVERIFY2(
                c.hsvSaturation() > 30 && c.hsvHue() >= 195 && c.hsvHue() <= 225,
                qPrintable(state + " page: " + b->objectName() + " is " + c.name() + ", not blue"));
        }
    }
}

QTEST_MAIN(ControlPanelWindowTest)
#include "control_panel_window_test.moc"
