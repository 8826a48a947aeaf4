// fastdds_peer: a test peer that meets our layer on the wire as a ROS 2 Humble node on Fast DDS
// does: topics "rt/...", the ROS 2 DDS type names, plain CDR, rclcpp's default QoS (reliable,
// volatile, keep last), Fast DDS's own transports (UDPv4 and shared memory), and under
// ROS_LOCALHOST_ONLY=1 a single UDPv4 transport that only uses 127.0.0.1. The domain is
// ROS_DOMAIN_ID; an XML profile in FASTRTPS_DEFAULT_PROFILES_FILE applies first, as in ROS 2.
//
//   fastdds_peer pub TOPIC TYPE [--count N] [--rate HZ] [--after-match-ms MS] [--size WxH]
//                    [--go-on-input]
//     waits for a subscription (and with --go-on-input then for a line on its standard
//     input), sends messages 0 .. N-1 of peer_content.h, waits for their acknowledgement;
//     prints "matched", "sent K" for each, then "acked" or "not acked".
//   fastdds_peer echo TOPIC TYPE [--count N] [--timeout-s S]
//     prints "matched" once a publisher matched, then for each message
//     "got K ok|bad WHAT delay_us=D" (D: from the message's stamp to its arrival), and ends
//     after N messages or S seconds without one (status 1 then).

#include "peer_messages.h"

#include <fastdds/rtps/transport/UDPv4TransportDescriptor.h>
#include <fastdds/dds/domain/DomainParticipant.hpp>
#include <fastdds/dds/domain/DomainParticipantFactory.hpp>
#include <fastdds/dds/publisher/DataWriter.hpp>
#include <fastdds/dds/publisher/Publisher.hpp>
#include <fastdds/dds/subscriber/DataReader.hpp>
#include <fastdds/dds/subscriber/SampleInfo.hpp>
#include <fastdds/dds/subscriber/Subscriber.hpp>
#include <fastdds/dds/topic/TopicDataType.hpp>
#include <fastdds/dds/topic/TypeSupport.hpp>

#include <signal.h>
#include <sys/prctl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace dds = eprosima::fastdds::dds;
using eprosima::fastrtps::rtps::SerializedPayload_t;
using Clock = std::chrono::steady_clock;

// The bytes start with the 4-byte encapsulation header that peer_cdr::Out writes, so they go on
// the wire exactly as stored.
struct Sample {
    std::vector<std::uint8_t> bytes;  // with the encapsulation header
};

// A type whose samples are their serialized bytes, under a ROS 2 DDS type name.
class BytesType : public dds::TopicDataType {
public:
    // Registers under the DDS name from kTypes so the topic's type matches a ROS 2 node's. 512 is
    // only a starting size; the reallocating history policies set in Peer let larger samples, such
    // as a 3 MB image, grow past it. The type has no key, and it fills no type object or type
    // information.
    explicit BytesType(const char* dds_name) {
        setName(dds_name);
        m_typeSize = 512;  // grown for larger samples (history of PREALLOCATED_WITH_REALLOC)
        m_isGetKeyDefined = false;
        auto_fill_type_object(false);
        auto_fill_type_information(false);
    }
    // Copies the sample verbatim, header included. Byte 1 of the header is the encapsulation kind
    // (0x01, little-endian plain CDR, from Out); a sample of one byte or less gets 0.
    bool serialize(void* data, SerializedPayload_t* payload) override {
        const auto& bytes = static_cast<Sample*>(data)->bytes;
        payload->reserve(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(payload->data, bytes.data(), bytes.size());
        payload->length = static_cast<std::uint32_t>(bytes.size());
        payload->encapsulation = bytes.size() > 1 ? bytes[1] : 0;
        return true;
    }
    // Keeps the encapsulation header, because peer_cdr::In checks it and starts reading at offset
    // 4.
    bool deserialize(SerializedPayload_t* payload, void* data) override {
        static_cast<Sample*>(data)->bytes.assign(payload->data, payload->data + payload->length);
        return true;
    }
    // Reports the exact byte count, so the payload that serialize fills is sized to this sample
    // and not to m_typeSize.
    std::function<std::uint32_t()> getSerializedSizeProvider(void* data) override {
        const auto size = static_cast<std::uint32_t>(static_cast<Sample*>(data)->bytes.size());
        return [size] { return size; };
    }
    void* createData() override { return new Sample; }
    void deleteData(void* data) override { delete static_cast<Sample*>(data); }
    // A keyless topic, so there is no key to compute.
    bool getKey(void*, eprosima::fastrtps::rtps::InstanceHandle_t*, bool) override { return false; }
};

struct Options {
    std::string command, topic;
    const peer_messages::MessageType* type = nullptr;
    int count = 1;
    double rate_hz = 10;
    int after_match_ms = 0;
    bool go_on_input = false;
    int timeout_s = 30;
    peer_messages::ImageSize size;
};

// Throws instead of exiting; main catches the exception, prints the text and returns status 2.
[[noreturn]] void usage(const std::string& why) {
    throw std::invalid_argument(why +
                                "\nusage: fastdds_peer pub|echo TOPIC TYPE [--count N] "
                                "[--rate HZ] [--after-match-ms MS] [--size WxH] "
                                "[--go-on-input] [--timeout-s S]");
}

// Options may come before, between or after the three positional words. Numbers go through
// std::stoi, std::stod or std::stoul, which throw on text that is not a number, so a bad value
// also ends in status 2.
Options parse(int argc, char** argv) {
    Options o;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Consumes the next argument as this option's value by advancing i. For example, "--count"
        // as the last argument leads to usage().
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--count")
            o.count = std::stoi(value());
        else if (a == "--rate")
            o.rate_hz = std::stod(value());
        else if (a == "--after-match-ms")
            o.after_match_ms = std::stoi(value());
        else if (a == "--go-on-input")
            o.go_on_input = true;
        else if (a == "--timeout-s")
            o.timeout_s = std::stoi(value());
        else if (a == "--size") {
            // For example, "640x480" gives width 640 and height 480. Only the first 'x' splits the
            // text.
            const std::string v = value();
            const auto x = v.find('x');
            if (x == std::string::npos) usage("--size needs WIDTHxHEIGHT, not " + v);
            o.size.width = static_cast<std::uint32_t>(std::stoul(v.substr(0, x)));
            o.size.height = static_cast<std::uint32_t>(std::stoul(v.substr(x + 1)));
        } else if (!a.empty() && a[0] == '-')
            usage("unknown option " + a);
        else
            positional.push_back(a);
    }
    if (positional.size() != 3 || (positional[0] != "pub" && positional[0] != "echo"))
        usage("pub or echo, TOPIC and TYPE are needed");
    o.command = positional[0];
    o.topic = positional[1];
    o.type = peer_messages::find_type(positional[2]);
    if (!o.type) usage("unknown type " + positional[2]);
    // The rate must be above 0 because pub divides by it to get the send period.
    if (o.count < 1 || o.rate_hz <= 0) usage("--count and --rate must be above 0");
    return o;
}

// Maps a ROS topic to its DDS name with the "rt" prefix. Both "chatter" and "/chatter" give
// "rt/chatter".
std::string dds_topic(const std::string& ros_topic) {
    return "rt" + (ros_topic.empty() || ros_topic[0] != '/' ? "/" + ros_topic : ros_topic);
}

// An unset or empty variable gives domain 0, and so does text that atoi cannot read.
int domain_id() {
    const char* text = std::getenv("ROS_DOMAIN_ID");
    return text && *text ? std::atoi(text) : 0;
}

// Only the exact value "1" counts; "true" or "01" do not.
bool localhost_only() {
    const char* value = std::getenv("ROS_LOCALHOST_ONLY");
    return value && std::string(value) == "1";
}

// Uses the wall clock, not the steady Clock, because the stamp is compared with an arrival time
// taken in another process.
std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class Peer {
public:
    // The order matters here. Profiles are loaded first so the XML file shapes the default QoS,
    // and the overrides below are laid over it. The participant is then created, the type
    // registered, and the single topic made, which writer() and reader() share.
    explicit Peer(const Options& o) : type_(new BytesType(o.type->dds_name)) {
        auto* factory = dds::DomainParticipantFactory::get_instance();
        factory->load_profiles();
        dds::DomainParticipantQos qos = factory->get_default_participant_qos();
        // Replaces the built-in UDPv4 and shared-memory transports with one UDPv4 transport
        // limited to 127.0.0.1.
        if (localhost_only()) {
            auto udp = std::make_shared<eprosima::fastdds::rtps::UDPv4TransportDescriptor>();
            udp->interfaceWhiteList.emplace_back("127.0.0.1");
            qos.transport().user_transports.push_back(udp);
            qos.transport().use_builtin_transports = false;
        }
        // Puts the enclave entry a ROS 2 participant carries in its user data.
        const std::string enclave = "enclave=/;";
        qos.user_data().data_vec(
            std::vector<eprosima::fastrtps::rtps::octet>(enclave.begin(), enclave.end()));
        using eprosima::fastrtps::rtps::PREALLOCATED_WITH_REALLOC_MEMORY_MODE;
        // Lets the built-in discovery histories reallocate instead of staying at a fixed
        // preallocated size.
        qos.wire_protocol().builtin.readerHistoryMemoryPolicy =
            PREALLOCATED_WITH_REALLOC_MEMORY_MODE;
        qos.wire_protocol().builtin.writerHistoryMemoryPolicy =
            PREALLOCATED_WITH_REALLOC_MEMORY_MODE;
        participant_ = factory->create_participant(domain_id(), qos);
        if (!participant_) throw std::runtime_error("cannot make the Fast DDS participant");
        if (type_.register_type(participant_) != ReturnCode_t::RETCODE_OK)
            throw std::runtime_error("cannot register type " + std::string(o.type->dds_name));
        topic_ = participant_->create_topic(dds_topic(o.topic), o.type->dds_name,
                                            dds::TOPIC_QOS_DEFAULT);
        if (!topic_) throw std::runtime_error("cannot make topic " + dds_topic(o.topic));
    }
    // Contained entities are deleted before the participant, since Fast DDS refuses to delete a
    // participant that still owns entities.
    ~Peer() {
        participant_->delete_contained_entities();
        dds::DomainParticipantFactory::get_instance()->delete_participant(participant_);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Each call makes a fresh publisher owned by the participant and freed by the destructor. The
    // QoS is reliable, volatile and keep last 10, like rclcpp's default. Asynchronous mode lets
    // write() return before the data is sent. With data sharing off, samples go through the
    // transports only.
    dds::DataWriter* writer() {
        auto* publisher = participant_->create_publisher(dds::PUBLISHER_QOS_DEFAULT);
        dds::DataWriterQos qos = publisher->get_default_datawriter_qos();
        qos.reliability().kind = dds::RELIABLE_RELIABILITY_QOS;
        qos.durability().kind = dds::VOLATILE_DURABILITY_QOS;
        qos.history().kind = dds::KEEP_LAST_HISTORY_QOS;
        qos.history().depth = 10;
        qos.publish_mode().kind = dds::ASYNCHRONOUS_PUBLISH_MODE;
        qos.endpoint().history_memory_policy =
            eprosima::fastrtps::rtps::PREALLOCATED_WITH_REALLOC_MEMORY_MODE;
        qos.data_sharing().off();
        auto* w = publisher->create_datawriter(topic_, qos);
        if (!w) throw std::runtime_error("cannot make the Fast DDS writer");
        return w;
    }
    // Mirrors writer(): reliable, volatile, keep last 10, data sharing off. The reader belongs to
    // the participant and is freed in the destructor.
    dds::DataReader* reader() {
        auto* subscriber = participant_->create_subscriber(dds::SUBSCRIBER_QOS_DEFAULT);
        dds::DataReaderQos qos = subscriber->get_default_datareader_qos();
        qos.reliability().kind = dds::RELIABLE_RELIABILITY_QOS;
        qos.durability().kind = dds::VOLATILE_DURABILITY_QOS;
        qos.history().kind = dds::KEEP_LAST_HISTORY_QOS;
        qos.history().depth = 10;
        qos.endpoint().history_memory_policy =
            eprosima::fastrtps::rtps::PREALLOCATED_WITH_REALLOC_MEMORY_MODE;
        qos.data_sharing().off();
        auto* r = subscriber->create_datareader(topic_, qos);
        if (!r) throw std::runtime_error("cannot make the Fast DDS reader");
        return r;
    }

private:
    dds::TypeSupport type_;
    dds::DomainParticipant* participant_ = nullptr;
    dds::Topic* topic_ = nullptr;
};

int pub(const Options& o) {
    Peer peer(o);
    dds::DataWriter* writer = peer.writer();
    dds::PublicationMatchedStatus matched;
    // Polls every 5 ms until a reader matches. The loop also ends if reading the status fails, and
    // "matched" is printed either way.
    while (writer->get_publication_matched_status(matched) == ReturnCode_t::RETCODE_OK &&
           matched.current_count < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::cout << "matched" << std::endl;
    if (o.go_on_input) {
        std::string line;
        // End of input without a line means the test never gave the go, so nothing is sent.
        if (!std::getline(std::cin, line)) {
            std::cout << "no go on standard input" << std::endl;
            return 1;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(o.after_match_ms));
    // For example, 10 Hz gives a 100 ms period. Sleeping until an advancing absolute time keeps
    // the send times from drifting when a write is slow.
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / o.rate_hz));
    auto next = Clock::now();
    for (int k = 0; k < o.count; ++k) {
        std::this_thread::sleep_until(next);
        next += period;
        // Built with stamp 0, then stamped just before write(), so a large image's build time does
        // not count in the receiver's delay.
        Sample sample{peer_messages::make(o.type->kind, k, 0, o.size)};
        peer_messages::stamp(o.type->kind, sample.bytes, now_ns());
        if (!writer->write(&sample)) {
            std::cout << "cannot send " << k << std::endl;
            return 1;
        }
        std::cout << "sent " << k << std::endl;
    }
    // Waits up to 20 s for every matched reader to acknowledge all samples; a timeout prints "not
    // acked" and gives status 1.
    const bool acked = writer->wait_for_acknowledgments({20, 0}) == ReturnCode_t::RETCODE_OK;
    std::cout << (acked ? "acked" : "not acked") << std::endl;
    return acked ? 0 : 1;
}

// The loop runs until count messages are taken. Each pass checks for a match until one is seen,
// checks the timeout, then waits up to 100 ms for data, so both checks run at least every 100 ms.
int echo(const Options& o) {
    Peer peer(o);
    dds::DataReader* reader = peer.reader();
    bool matched = false;
    int got = 0;
    auto last = Clock::now();
    while (got < o.count) {
        if (!matched) {
            dds::SubscriptionMatchedStatus status;
            reader->get_subscription_matched_status(status);
            if (status.current_count > 0) {
                matched = true;
                std::cout << "matched" << std::endl;
            }
        }
        // last starts at launch, so the timeout also covers waiting for a publisher or for the
        // first message, not only the gaps between messages.
        if (Clock::now() - last > std::chrono::seconds(o.timeout_s)) {
            std::cout << "timed out after " << got << " messages" << std::endl;
            return 1;
        }
        if (!reader->wait_for_unread_message({0, 100000000})) continue;
        Sample sample;
        dds::SampleInfo info;
        while (reader->take_next_sample(&sample, &info) == ReturnCode_t::RETCODE_OK) {
            // A sample without valid data carries only a state change, so it is not counted as a
            // message.
            if (!info.valid_data) continue;
            const auto arrived = now_ns();
            last = Clock::now();
            ++got;
            const auto c =
                peer_messages::check(o.type->kind, sample.bytes.data(), sample.bytes.size());
            std::cout << "got " << c.k << (c.ok ? " ok " : " bad ") << c.what;
            // String and Twist have no header, so their stamp stays 0 and no delay is printed.
            if (c.stamp_ns) std::cout << " delay_us=" << (arrived - c.stamp_ns) / 1000;
            std::cout << std::endl;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Has the kernel kill this peer when its parent process dies, so a test that crashes leaves no
    // peer on the domain.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    try {
        const Options o = parse(argc, argv);
        // Both commands build their own Peer, and its destructor tears the participant down before
        // main returns.
        return o.command == "pub" ? pub(o) : echo(o);
    } catch (const std::exception& e) {
        std::cerr << "fastdds_peer: " << e.what() << '\n';
        return 2;
    }
}
