/*
 * Tells the placing code where this program's windows lie, where the windows of the processes it
 * started lie, which parts of a window must stay clear, and when any of this changes. Marks are
 * dynamic properties on widgets: a rank on parts to keep clear, and a flag on boxes that
 * own_windows and the watcher skip. program_windows finds this process's descendants in /proc and
 * matches them against _NET_WM_PID on the X server's top-level windows. One WindowWatch, made by
 * the first watch_windows call and parented to the application, filters both toolkit and xcb
 * events and restarts a single-shot timer whose timeout calls every registered watcher.
 */
#include "screens/on_screen.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <map>
#include <memory>
#include <set>

#include <unistd.h>
#include <xcb/xcb.h>

namespace screens {

namespace {

const char rank_property[] = "keep_clear_rank";
const char box_property[] = "keep_clear_box";

// The widget's origin mapped to global coordinates, with the widget's own size, so a child part
// can be compared with frame geometries; no frame is added.
QRect frame_on_screen(const QWidget& w) { return QRect(w.mapToGlobal(QPoint(0, 0)), w.size()); }

// Popups and tooltips come and go; own_windows skips them and the watcher ignores their events.
bool pops_up(const QWidget& w) {
    return w.windowType() == Qt::Popup || w.windowType() == Qt::ToolTip;
}

// The processes that this one started, and theirs (from /proc).
std::set<unsigned> started_processes() {
    // Parent pid to child pid for every numeric /proc entry; a parent may have many children,
    // hence a multimap.
    std::multimap<unsigned, unsigned> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const unsigned pid = entry.toUInt(&number);
        // Entries that are not pids, such as "self", are skipped.
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // A process that ended between the listing and the open is skipped.
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        // The command name in parentheses may hold blanks or ')', so splitting starts two
        // characters after the last ')'; fields[0] is then the state and fields[1] the parent pid,
        // e.g. "42 (a b) S 7 ..." records 7 -> 42.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1) children.emplace(fields[1].toUInt(), pid);
    }
    std::set<unsigned> started;
    // Depth-first from this process; the result holds its descendants only, never this process
    // itself.
    std::vector<unsigned> next = {unsigned(getpid())};
    while (!next.empty()) {
        const unsigned parent = next.back();
        next.pop_back();
        const auto range = children.equal_range(parent);
        // insert() reports a pid already seen, so such a pid is not walked twice.
        for (auto it = range.first; it != range.second; ++it)
            if (started.insert(it->second).second) next.push_back(it->second);
    }
    return started;
}

// Null without an application or off the X11 platform; every X query below is then skipped.
xcb_connection_t* x_connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

template <class Reply>
std::unique_ptr<Reply, void (*)(void*)> owned(Reply* reply) {
    return {reply, std::free};
}

// The process that owns `window`'s _NET_WM_PID, or 0.
unsigned window_pid(xcb_connection_t* x, xcb_window_t window, xcb_atom_t pid_atom) {
    // Asks for one 32-bit CARDINAL at offset 0 without deleting the property.
    auto reply = owned(xcb_get_property_reply(
        x, xcb_get_property(x, 0, window, pid_atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    // A missing property or one that is not exactly one 32-bit value gives 0; started_processes
    // holds only /proc pids, so 0 matches none of them.
    if (!reply || xcb_get_property_value_length(reply.get()) != 4) return 0;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

std::vector<xcb_window_t> children_of(xcb_connection_t* x, xcb_window_t window) {
    // A failed query, such as for a window destroyed meanwhile, gives no children.
    auto tree = owned(xcb_query_tree_reply(x, xcb_query_tree(x, window), nullptr));
    if (!tree) return {};
    const xcb_window_t* first = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(tree.get()));
}

xcb_atom_t pid_atom(xcb_connection_t* x) {
    static const char name[] = "_NET_WM_PID";
    auto reply =
        owned(xcb_intern_atom_reply(x, xcb_intern_atom(x, 1, sizeof name - 1, name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The parent window of the window that an event of the structure's kind tells of, and that
// window in `window`.
template <class Event>
xcb_window_t told(xcb_generic_event_t* event, xcb_window_t& window) {
    // Each notify type names the window that received the event in `event` and the window that
    // changed in `window`; with substructure notification on a root, `event` is that root.
    auto* told = reinterpret_cast<Event*>(event);
    window = told->window;
    return told->event;
}

// Calls the watchers a moment after the window system or this program told of a change.
class WindowWatch : public QObject, public QAbstractNativeEventFilter {
public:
    // Parented to the application so it dies with it; the QPointer in watch_windows then reads
    // null.
    WindowWatch() : QObject(qApp) {
        timer_.setSingleShot(true);
        // Each change restarts the timer, so watchers run once, 50 ms after the last change of a
        // burst.
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            for (auto& [context, changed] : watchers_) changed();
        });
        // An application-wide filter sees the events of every widget.
        qApp->installEventFilter(this);
        qApp->installNativeEventFilter(this);
        if (xcb_connection_t* x = x_connection()) {
            // Told of the windows that are mapped, moved or unmapped on every root window,
            // with the events that the toolkit asked of the root windows kept.
            for (auto it = xcb_setup_roots_iterator(xcb_get_setup(x)); it.rem;
                 xcb_screen_next(&it)) {
                auto attributes = owned(xcb_get_window_attributes_reply(
                    x, xcb_get_window_attributes(x, it.data->root), nullptr));
                // Setting the event mask replaces this client's whole selection on the root, so
                // the toolkit's current mask is kept and SUBSTRUCTURE_NOTIFY is added to it.
                const std::uint32_t mask = (attributes ? attributes->your_event_mask : 0) |
                                           XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
                xcb_change_window_attributes(x, it.data->root, XCB_CW_EVENT_MASK, &mask);
                roots_.insert(it.data->root);
            }
            // Sends the requests now instead of at the next flush.
            xcb_flush(x);
        }
    }

    void add(QObject& context, std::function<void()> changed) {
        // One callback per context; adding again for the same context replaces it.
        watchers_[&context] = std::move(changed);
        // Erased when the context is destroyed, so the timer never calls a watcher of a gone
        // object.
        QObject::connect(&context, &QObject::destroyed, this,
                         [this](QObject* gone) { watchers_.erase(gone); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (t != QEvent::Show && t != QEvent::Hide && t != QEvent::Move && t != QEvent::Resize)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // Boxes are left out, so moving or showing a box while placing it does not restart the
        // timer.
        if (w && w->isWindow() && !is_box(*w) && !pops_up(*w)) timer_.start();
        return false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        xcb_window_t parent = XCB_WINDOW_NONE, window = XCB_WINDOW_NONE;
        // The top bit marks events sent by another client; it is masked off so that those count
        // too.
        switch (event->response_type & 0x7f) {
            case XCB_MAP_NOTIFY:
                parent = told<xcb_map_notify_event_t>(event, window);
                break;
            case XCB_UNMAP_NOTIFY:
                parent = told<xcb_unmap_notify_event_t>(event, window);
                break;
            case XCB_CONFIGURE_NOTIFY:
                parent = told<xcb_configure_notify_event_t>(event, window);
                break;
            case XCB_DESTROY_NOTIFY:
                parent = told<xcb_destroy_notify_event_t>(event, window);
                break;
            default:
                return false;
        }
        // This program's own windows are told by the toolkit's events (above).
        if (QWidget::find(window)) return false;
        // Only changes reported on a watched root, i.e. to top-level windows, count.
        if (roots_.count(parent)) timer_.start();
        return false;
    }

private:
    QTimer timer_;
    std::map<QObject*, std::function<void()>> watchers_;
    std::set<xcb_window_t> roots_;
};

}  // namespace

// marked_parts merges the parts that share a rank.
void mark_keep_clear(QWidget& part, int rank) { part.setProperty(rank_property, rank); }

std::vector<QRect> marked_parts(const QWidget& window) {
    std::map<int, QRect> ranks;
    for (QWidget* part : window.findChildren<QWidget*>()) {
        const QVariant rank = part->property(rank_property);
        // Parts without a rank, hidden parts, and parts inside another top-level widget found
        // among the descendants are skipped.
        if (!rank.isValid() || !part->isVisible() || part->window() != &window) continue;
        // Parts of equal rank become one bounding rectangle; the map's empty default rectangle
        // does not widen it. E.g. (0,0,10,10) and (20,0,10,10) give (0,0,30,10).
        ranks[rank.toInt()] |= frame_on_screen(*part);
    }
    std::vector<QRect> parts;
    // Map order gives ascending rank, and place_clear_of weighs earlier rectangles first.
    for (const auto& [rank, rect] : ranks) parts.push_back(rect);
    return parts;
}

std::vector<QRect> own_windows(const QWidget& except) {
    std::vector<QRect> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == &except || !w->isVisible() || is_box(*w) || pops_up(*w)) continue;
        windows.push_back(w->frameGeometry());
    }
    return windows;
}

std::vector<QRect> program_windows(const QWidget& window) {
    xcb_connection_t* x = x_connection();
    // winId() is asked for only once the native window exists.
    if (!x || !window.testAttribute(Qt::WA_WState_Created)) return {};
    const std::set<unsigned> started = started_processes();
    // Without descendants there are no program windows, and the X round trips are skipped.
    if (started.empty()) return {};
    // Queried only to learn the root of the window's screen.
    auto tree = owned(xcb_query_tree_reply(x, xcb_query_tree(x, window.winId()), nullptr));
    if (!tree) return {};
    const xcb_atom_t pid = pid_atom(x);
    std::vector<QRect> windows;
    for (xcb_window_t top : children_of(x, tree->root)) {
        auto attributes =
            owned(xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, top), nullptr));
        // Only viewable windows count.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        // The window itself, or the one that a window manager's frame holds.
        bool theirs = started.count(window_pid(x, top, pid)) > 0;
        if (!theirs)
            for (xcb_window_t inner : children_of(x, top))
                if (started.count(window_pid(x, inner, pid))) theirs = true;
        if (!theirs) continue;
        // x and y are relative to the parent, here the root; the border lies on both sides, so
        // width 100 with border 2 gives 104.
        auto geometry = owned(xcb_get_geometry_reply(x, xcb_get_geometry(x, top), nullptr));
        if (geometry)
            windows.emplace_back(geometry->x, geometry->y,
                                 geometry->width + 2 * geometry->border_width,
                                 geometry->height + 2 * geometry->border_width);
    }
    return windows;
}

void watch_windows(QObject& context, std::function<void()> changed) {
    // One watch shared by all callers, made again if it was destroyed.
    static QPointer<WindowWatch> watch;
    if (!watch) watch = new WindowWatch;
    watch->add(context, std::move(changed));
}

void mark_box(QWidget& box) { box.setProperty(box_property, true); }
bool is_box(const QWidget& window) { return window.property(box_property).toBool(); }

}  // namespace screens
