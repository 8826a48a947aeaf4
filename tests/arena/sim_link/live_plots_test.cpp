// The live plots' part without the main window: its check boxes found by the channel table's
// names, its steps from the latest values into the histories and curves, and its read-out.
#include <qcustomplot.h>

#include <QCheckBox>
#include <QTest>

#include <limits>
#include <memory>
#include <stdexcept>

#include "sim_link/live_plots.h"

namespace {
// A form with the six boxes of the table, or all but `missing`.
std::unique_ptr<QWidget> form_with_boxes(const char* missing = nullptr) {
    // The form owns every box as a child. Each box is named by the table's box entry, labelled by
    // its channel name and checked, so every channel starts as shown.
    auto form = std::make_unique<QWidget>();
    for (const telemetry::PlotChannelInfo& c : telemetry::plot_channels) {
        if (missing && QByteArray(c.box) == missing) continue;
        auto* box = new QCheckBox(QString::fromLatin1(c.name), form.get());
        box->setObjectName(QString::fromLatin1(c.box));
        box->setChecked(true);
    }
    return form;
}
}  // namespace

class LivePlotsTest : public QObject {
    Q_OBJECT

private slots:
    void boxes_found_by_the_tables_names();
    void steps_and_readout();
};

void LivePlotsTest::boxes_found_by_the_tables_names() {
    station::LivePlots plots;
    const auto form = form_with_boxes();
    // find_boxes maps channel indexes to boxes; channel_of_box is the reverse lookup and gives
    // nothing for the form itself or for null.
    plots.find_boxes(*form);
    for (std::size_t c = 0; c < telemetry::plot_channel_count; ++c) {
        QCOMPARE(plots.box(c)->objectName(), QString(telemetry::plot_channels[c].box));
        QCOMPARE(plots.channel_of_box(plots.box(c)), std::optional<std::size_t>(c));
    }
    QCOMPARE(plots.channel_of_box(form.get()), std::optional<std::size_t>());
    QCOMPARE(plots.channel_of_box(nullptr), std::optional<std::size_t>());

    // A form without one of them is said at once, by the box's name.
    station::LivePlots short_one;
    const auto incomplete = form_with_boxes("plot_cbox_rf");
    // A missing box makes find_boxes throw std::runtime_error carrying that box's name.
    try {
        short_one.find_boxes(*incomplete);
        QFAIL("a missing box was not said");
    } catch (const std::runtime_error& e) {
        QVERIFY2(QString(e.what()).contains("plot_cbox_rf"), e.what());
    }
}

void LivePlotsTest::steps_and_readout() {
    station::LivePlots plots;
    const auto form = form_with_boxes();
    plots.find_boxes(*form);
    QCustomPlot plot;
    plots.make_curves(*plot.axisRect());
    const double inf = std::numeric_limits<double>::infinity();
    // Channel c gets 10c+1, then 10c+2, except plot_f, whose second value is infinity, so a
    // non-finite value is checked on its way into history, curve and read-out.
    for (int n = 1; n <= 2; ++n) {
        for (std::size_t c = 0; c < telemetry::plot_channel_count; ++c)
            plots.latest(c) = c == telemetry::plot_f && n == 2 ? inf : 10.0 * c + n;
        plots.step();
    }
    // A history has 50 points, newest at index 49. After two steps, 48 and 49 hold the values, 47
    // keeps its starting zero, and each curve mirrors its history point by point.
    for (std::size_t c = 0; c < telemetry::plot_channel_count; ++c) {
        const telemetry::PlotHistory& h = plots.history(c);
        QCOMPARE(h[47], 0.0);
        QCOMPARE(h[48], 10.0 * c + 1);
        QCOMPARE(h[49], c == telemetry::plot_f ? inf : 10.0 * c + 2);
        QCOMPARE(plots.curve(c)->name(), QString(telemetry::plot_channels[c].name));
        for (int i = 0; i < 50; ++i) QCOMPARE(plots.curve(c)->data()->at(i)->value, h[i]);
    }
    // Unchecking plot_lf puts false at its place in the read-out's flags. The values at index 49
    // are 2, 12, inf, 32, 42, 52.
    plots.box(telemetry::plot_lf)->setChecked(false);
    QCOMPARE(QString::fromStdString(plots.readout(49)),
             QString::fromStdString(telemetry::readout_text(
                 {2, 12, inf, 32, 42, 52}, {true, false, true, true, true, true})));
    // Index 50 is past the 50 points, so readout throws std::out_of_range.
    QVERIFY_EXCEPTION_THROWN(plots.readout(50), std::out_of_range);
    // After clearing, the newest point of a history is back to zero.
    plots.clear_histories();
    QCOMPARE(plots.history(telemetry::plot_yaw)[49], 0.0);
}

QTEST_MAIN(LivePlotsTest)
#include "live_plots_test.moc"
