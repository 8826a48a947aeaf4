// The spin: waits on the node's subscriptions and runs their callbacks on the calling thread.

#include "context.h"
#include "node_core.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <vector>

namespace rosdds {
namespace detail {
namespace {

// Owns a DDS entity for the length of one spin.
struct Owned {
    dds_entity_t entity;
    explicit Owned(dds_entity_t e) : entity(e) {}
    ~Owned() {
        // Only a positive handle is deleted, so a failed create, which returns a negative code, is
        // left alone.
        if (entity > 0) dds_delete(entity);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};

// Clears the node's spinning flag on every way out of spin, throws included, so another thread can
// spin the node afterwards.
struct SpinningFlag {
    std::atomic<bool>& flag;
    ~SpinningFlag() { flag = false; }
};

struct Waker {
    dds_entity_t guard;
    // Registers the guard with add_waker for as long as the spin runs and removes it on every
    // exit.
    explicit Waker(dds_entity_t g) : guard(g) { add_waker(guard); }
    ~Waker() { remove_waker(guard); }
};

class Attachments {
public:
    Attachments(NodeCore& node, dds_entity_t waitset) : node_(node), waitset_(waitset) {}

    // Follows the node's subscriptions that came or went since the last call.
    void update() {
        std::lock_guard<std::mutex> lock(node_.mutex);
        // generation_ starts at the largest value, unlike a node's starting 0, so the first call
        // scans; later calls scan only after the node's generation moves.
        if (node_.generation == generation_) return;
        generation_ = node_.generation;
        for (auto it = attached_.begin(); it != attached_.end();) {
            if (node_.readers.count(it->first) == 0) {
                dds_waitset_detach(waitset_, it->first);  // fails harmlessly once deleted
                it = attached_.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto& [condition, reader] : node_.readers) {
            if (attached_.count(condition) || reader.expired()) continue;
            // The read condition is its own attach argument, which is how find maps a triggered
            // entry back to its reader; a reader already gone is not attached.
            if (dds_waitset_attach(waitset_, condition, condition) == DDS_RETCODE_OK)
                attached_[condition] = reader;
        }
    }

    // How long a wait may last: until the first line of held-back drops is due.
    dds_duration_t wait_time(DropReport::Clock::time_point now) const {
        // Takes the earliest due time among live readers: none gives an infinite wait, a time
        // already past gives 0, and one due in 30 ms gives 30000000 ns.
        std::optional<DropReport::Clock::time_point> first;
        for (const auto& entry : attached_)
            if (const auto reader = entry.second.lock())
                if (const auto at = reader->drops_due_at(); at && (!first || *at < *first))
                    first = at;
        if (!first) return DDS_INFINITY;
        if (*first <= now) return 0;
        return std::chrono::duration_cast<std::chrono::nanoseconds>(*first - now).count();
    }

    // The lines of held-back drops: those that are due, or all of them.
    void report_drops(bool all, DropReport::Clock::time_point now) const {
        for (const auto& entry : attached_)
            if (const auto reader = entry.second.lock())
                all ? reader->report_held_drops() : reader->report_due_drops(now);
    }

    std::shared_ptr<ReaderCore> find(dds_attach_t condition) const {
        auto it = attached_.find(static_cast<dds_entity_t>(condition));
        // Null both for an argument that is not attached and for a reader destroyed since.
        return it == attached_.end() ? nullptr : it->second.lock();
    }

private:
    NodeCore& node_;
    dds_entity_t waitset_;
    std::uint64_t generation_ = ~std::uint64_t(0);
    std::map<dds_entity_t, std::weak_ptr<ReaderCore>> attached_;
};

}  // namespace

void spin(const std::shared_ptr<NodeCore>& node_ptr, bool only_waiting) {
    const std::shared_ptr<NodeCore> keep = node_ptr;  // the node may be dropped meanwhile
    NodeCore& node = *keep;
    require_initialized("cannot spin node " + node.name);
    if (!ok()) return;
    bool idle = false;
    // Only one thread at a time may spin a node: the exchange succeeds only while the flag is
    // false.
    if (!node.spinning.compare_exchange_strong(idle, true))
        throw Error("node " + node.name + " is already spinning on another thread");
    SpinningFlag spinning{node.spinning};
    const std::function<bool()> keep_going = [] { return ok(); };

    if (only_waiting) {
        // Readers are copied out under the lock and served after it is released, so callbacks do
        // not run while node.mutex is held.
        std::vector<std::shared_ptr<ReaderCore>> readers;
        {
            std::lock_guard<std::mutex> lock(node.mutex);
            for (const auto& entry : node.readers)
                if (auto r = entry.second.lock()) readers.push_back(std::move(r));
        }
        for (const auto& reader : readers) {
            reader->deliver_waiting(keep_going);
            reader->report_due_drops(DropReport::Clock::now());
        }
        return;
    }

    Owned waitset(dds_create_waitset(node.participant));
    if (waitset.entity < 0)
        throw Error("cannot spin node " + node.name + ": " + dds_strretcode(waitset.entity));
    Owned guard(dds_create_guardcondition(node.participant));
    if (guard.entity < 0)
        throw Error("cannot spin node " + node.name + ": " + dds_strretcode(guard.entity));
    Waker waker(guard.entity);
    // The guard and the node's changed condition are attached with their own handles as arguments,
    // which the loop compares against to tell them from readers.
    dds_waitset_attach(waitset.entity, guard.entity, guard.entity);
    dds_waitset_attach(waitset.entity, node.changed, node.changed);

    Attachments attachments(node, waitset.entity);
    // The drops held back when the spin ends, however it ends, are written then.
    struct HeldDrops {
        const Attachments& attachments;
        ~HeldDrops() { attachments.report_drops(true, DropReport::Clock::now()); }
    } held_drops{attachments};

    // At most 64 triggers are read per wait; the count returned can be larger, so it is clamped
    // below.
    std::vector<dds_attach_t> triggered(64);
    while (ok()) {
        // Runs before each wait, so a subscription added or removed, which sets node.changed and
        // ends the wait, is picked up on the next turn.
        attachments.update();
        dds_return_t n = dds_waitset_wait(waitset.entity, triggered.data(), triggered.size(),
                                          attachments.wait_time(DropReport::Clock::now()));
        if (n < 0) throw Error("spin of node " + node.name + " failed: " + dds_strretcode(n));
        std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(n), triggered.size());
        for (std::size_t i = 0; i < count && ok(); ++i) {
            dds_attach_t arg = triggered[i];
            if (arg == guard.entity || arg == node.changed) {
                bool was_set;
                // Taking the condition resets it; left set, it would end every later wait at once.
                dds_take_guardcondition(static_cast<dds_entity_t>(arg), &was_set);
                continue;
            }
            if (auto reader = attachments.find(arg)) reader->deliver_waiting(keep_going);
        }
        // Due drops are reported after every wait, even when nothing triggered, which is why
        // wait_time bounds the wait.
        attachments.report_drops(false, DropReport::Clock::now());
    }
}

}  // namespace detail
}  // namespace rosdds
