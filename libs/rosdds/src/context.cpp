/*
 * Keeps the library-wide state behind one mutex: whether init() ran, whether shutdown() followed
 * it, the domain id, and the guard conditions of running spins. init() can be called again after
 * shutdown(), which clears `down`. shutdown() sets every registered guard so that waiting spins
 * wake, and require_ok and require_initialized throw Error with a hint when calls come in the
 * wrong order.
 */
#include "context.h"

#include <rosdds/rosdds.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

namespace rosdds {
namespace {

// The highest domain id accepted, both from ROS_DOMAIN_ID and by init(int).
constexpr int kMaxDomainId = 232;

struct Context {
    std::mutex mutex;
    bool initialized = false;
    bool down = false;
    int domain = 0;
    std::set<dds_entity_t> wakers;
};

Context& context() {
    // A function-local static, built on first use, so there is no order-of-initialization problem
    // across files.
    static Context c;
    return c;
}

}  // namespace

int environment_domain_id() {
    const char* text = std::getenv("ROS_DOMAIN_ID");
    if (text == nullptr || *text == '\0') return 0;
    std::string value(text);
    // At most three digits keeps stoi from overflowing: "42" gives 42, while "233", "-1" and " 7"
    // throw.
    bool digits = value.size() <= 3 && value.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || std::stoi(value) > kMaxDomainId)
        throw Error("ROS_DOMAIN_ID \"" + value + "\" is not a whole number from 0 to " +
                    std::to_string(kMaxDomainId) +
                    ": set it to the domain of the robot, or unset it for domain 0");
    return std::stoi(value);
}

void init() { init(environment_domain_id()); }

void init(int domain) {
    if (domain < 0 || domain > kMaxDomainId)
        throw Error("DDS domain id " + std::to_string(domain) + " is out of range 0 to " +
                    std::to_string(kMaxDomainId));
    Context& c = context();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.initialized = true;
    c.down = false;
    c.domain = domain;
}

void shutdown() {
    Context& c = context();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.down = true;
    // This runs under the lock, so a spin that registers at the same moment is either in the set
    // or sees `down` in add_waker.
    for (dds_entity_t guard : c.wakers) dds_set_guardcondition(guard, true);
}

bool ok() {
    Context& c = context();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.initialized && !c.down;
}

int domain_id() {
    Context& c = context();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.domain;
}

namespace detail {

void require_ok(const std::string& what) {
    Context& c = context();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (!c.initialized) throw Error(what + ": call rosdds::init() first");
    if (c.down) throw Error(what + ": rosdds was shut down; call rosdds::init() again");
}

void require_initialized(const std::string& what) {
    Context& c = context();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (!c.initialized) throw Error(what + ": call rosdds::init() first");
}

void add_waker(dds_entity_t guard) {
    Context& c = context();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.wakers.insert(guard);
    // A spin that starts after shutdown() is woken at once instead of waiting.
    if (c.down) dds_set_guardcondition(guard, true);
}

void remove_waker(dds_entity_t guard) {
    Context& c = context();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.wakers.erase(guard);
}

}  // namespace detail
}  // namespace rosdds
