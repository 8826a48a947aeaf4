#include "domain.h"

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

// Loopback has no MULTICAST flag on Linux; without multicast Cyclone finds peers on a few
// participant-index ports only. So participants are announced by multicast on loopback
// (forced), and also sent to the index ports of 127.0.0.1 for peers that only listen there;
// all else goes by unicast, in datagrams of up to 64 kB, with socket buffers for a few camera
// frames (as in platform/cyclonedds-loopback.xml). A participant index port of its own lets
// peers that announce themselves to the index ports of 127.0.0.1 first (Fast DDS) find the
// participant at once; they are answered up to 250 ms later, so that their writers are known
// here before they hear of our readers (a writer's first heartbeat to a reader that does not
// know it yet is lost, and without one the first large sample is taken for old data).
constexpr const char* kLocalhostOnly =
    "<CycloneDDS><Domain Id=\"any\"><General>"
    "<Interfaces><NetworkInterface address=\"127.0.0.1\" multicast=\"true\"/></Interfaces>"
    "<AllowMulticast>spdp</AllowMulticast>"
    "<MaxMessageSize>65500B</MaxMessageSize><FragmentSize>62000B</FragmentSize></General>"
    "<Internal><SocketReceiveBufferSize min=\"default\" max=\"16MB\"/>"
    "<SocketSendBufferSize min=\"default\" max=\"8MB\"/>"
    "<SPDPResponseMaxDelay>250ms</SPDPResponseMaxDelay></Internal>"
    "<Discovery><ParticipantIndex>auto</ParticipantIndex>"
    "<MaxAutoParticipantIndex>119</MaxAutoParticipantIndex>"
    "<Peers><Peer address=\"127.0.0.1\"/></Peers></Discovery>"
    "</Domain></CycloneDDS>";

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

std::shared_ptr<Domain> acquire_domain(int domain_id, bool without_index) {
    const bool ours = localhost_only();
    const char* user = std::getenv("CYCLONEDDS_URI");
    const bool has_user = user != nullptr && *user != '\0';
    // Interfaces that the user chose are the only ones: Cyclone's own domain from the URI.
    const bool user_alone = !ours || (has_user && selects_interfaces(user, domain_id));
    if (user_alone && !without_index) return nullptr;
    std::lock_guard<std::mutex> lock(domains_mutex);
    if (auto shared = domains[domain_id].lock()) return shared;

    std::string config = user_alone ? "" : kLocalhostOnly;
    if (has_user) config += (config.empty() ? "" : ",") + std::string(user);
    const std::string no_index = (config.empty() ? "" : config + ",") + kWithoutIndex;
    const auto create = [&](const std::string& text) {
        return dds_create_domain(static_cast<dds_domainid_t>(domain_id), text.c_str());
    };
    dds_entity_t domain = create(without_index ? no_index : config);
    // Every participant index port of the domain taken: made again without one.
    if (domain < 0 && domain != DDS_RETCODE_PRECONDITION_NOT_MET && !without_index)
        domain = create(no_index);
    // A domain that this process made otherwise already runs: the participant joins it.
    if (domain == DDS_RETCODE_PRECONDITION_NOT_MET) return nullptr;
    if (domain < 0)
        throw Error("cannot start DDS domain " + std::to_string(domain_id) +
                    (ours ? " on the loopback interface for ROS_LOCALHOST_ONLY=1 (" : " (") +
                    dds_strretcode(domain) + "): check CYCLONEDDS_URI" +
                    (ours ? ", or unset ROS_LOCALHOST_ONLY" : ""));
    auto shared = std::make_shared<Domain>(domain);
    domains[domain_id] = shared;
    return shared;
}

}  // namespace detail
}  // namespace rosdds
