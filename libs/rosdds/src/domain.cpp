#include "domain.h"

#include "dds_log.h"
#include "loopback_config.h"
#include "user_config.h"

#include <rosdds/rosdds.h>

#include <dds/dds.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace rosdds {
namespace detail {
namespace {

// The settings of platform/cyclonedds-loopback.xml (see there why they are so), for
// ROS_LOCALHOST_ONLY=1; in every other setup its answer delay alone: a new participant is
// answered up to 250 ms later, so that its writers are known here before it hears of our
// readers (a Fast DDS writer's first heartbeat to a reader that does not know it yet is lost,
// and without one the first large sample is taken for old data). A user's CYCLONEDDS_URI is
// laid over either, so that its own settings win (loopback_config.h).

// Laid over the others when every participant index port of the domain is taken: the process
// then takes none, and is still found by the multicast announcements.
constexpr const char* kWithoutIndex =
    "<CycloneDDS><Domain Id=\"any\"><Discovery><ParticipantIndex>none</ParticipantIndex>"
    "</Discovery></Domain></CycloneDDS>";

std::mutex domains_mutex;
std::map<int, std::weak_ptr<Domain>> domains;

bool localhost_only() {
    const char* value = std::getenv("ROS_LOCALHOST_ONLY");
    return value != nullptr && std::string(value) == "1";
}

}  // namespace

class Domain {
public:
    explicit Domain(dds_entity_t handle) : handle_(handle) {}
    ~Domain() {
        std::lock_guard<std::mutex> lock(domains_mutex);  // not while it is made again
        dds_delete(handle_);
    }
    Domain(const Domain&) = delete;
    Domain& operator=(const Domain&) = delete;

private:
    dds_entity_t handle_;
};

std::shared_ptr<Domain> acquire_domain(int domain_id) {
    const bool ours = localhost_only();
    const char* user = std::getenv("CYCLONEDDS_URI");
    const bool has_user = user != nullptr && *user != '\0';
    // Interfaces that the user chose are the only ones.
    const bool loopback = ours && !(has_user && selects_interfaces(user, domain_id));
    std::lock_guard<std::mutex> lock(domains_mutex);
    if (auto shared = domains[domain_id].lock()) return shared;
    limit_dds_log();

    std::string config = loopback ? kLoopbackConfig : kAnswerDelayConfig;
    if (has_user) config += "," + std::string(user);
    const std::string no_index = config + "," + kWithoutIndex;
    const auto create = [&](const std::string& text) {
        return dds_create_domain(static_cast<dds_domainid_t>(domain_id), text.c_str());
    };
    dds_entity_t domain = create(config);
    // Every participant index port of the domain taken: made again without one.
    if (domain < 0 && domain != DDS_RETCODE_PRECONDITION_NOT_MET) domain = create(no_index);
    // A domain that this process made otherwise already runs: the participant joins it.
    if (domain == DDS_RETCODE_PRECONDITION_NOT_MET) return nullptr;
    if (domain < 0)
        throw Error("cannot start DDS domain " + std::to_string(domain_id) +
                    (loopback ? " on the loopback interface for ROS_LOCALHOST_ONLY=1 (" : " (") +
                    dds_strretcode(domain) + "): check CYCLONEDDS_URI" +
                    (loopback ? ", or unset ROS_LOCALHOST_ONLY" : "") +
                    " and the network interfaces");
    auto shared = std::make_shared<Domain>(domain);
    domains[domain_id] = shared;
    return shared;
}

}  // namespace detail
}  // namespace rosdds
