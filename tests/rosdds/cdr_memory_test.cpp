// What reading one sample costs in memory, for every kind of sequence that a message holds:
// a count that claims one element per byte left, or as many as the bytes left could hold,
// never makes the reader allocate more than a small multiple of the sample's size. Every
// allocation of this program is counted (operator new is replaced here).

#include "cdr_reader.h"

#include <rosdds/image.h>
#include <rosdds/messages.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};

// Each block starts with its size, in a header that keeps the alignment of operator new.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* counted_alloc(std::size_t n) {
    void* raw = std::malloc(n + kHeader);
    if (!raw) throw std::bad_alloc();
    std::memcpy(raw, &n, sizeof n);
    const std::size_t now = live_bytes += n;
    std::size_t peak = peak_bytes.load();
    while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(raw) + kHeader;
}

void counted_free(void* p) noexcept {
    if (!p) return;
    void* raw = static_cast<char*>(p) - kHeader;
    std::size_t n;
    std::memcpy(&n, raw, sizeof n);
    live_bytes -= n;
    std::free(raw);
}

}  // namespace

void* operator new(std::size_t n) { return counted_alloc(n); }
void* operator new[](std::size_t n) { return counted_alloc(n); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }

namespace {

using Bytes = std::vector<std::uint8_t>;
using rosdds::detail::message_from_cdr;

constexpr std::size_t kSampleSize = 1 << 20;
// The most that a sample may cost: its size times this, and a little for the message itself.
constexpr std::size_t kMostPerByte = 8;
constexpr std::size_t kOverhead = 4096;

void put_u32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// Little-endian XCDR1: `prefix` (every field before the sequence's count), the count, then
// zeros up to kSampleSize. The count is the bytes left, or the bytes left over
// `element_wire_size`.
Bytes sample(const Bytes& prefix, bool one_per_byte, std::size_t element_wire_size) {
    Bytes b = {0x00, 0x01, 0x00, 0x00};
    b.insert(b.end(), prefix.begin(), prefix.end());
    const std::size_t left = kSampleSize - b.size() - 4;
    put_u32(b, std::uint32_t(one_per_byte ? left : left / element_wire_size));
    b.resize(kSampleSize, 0);
    return b;
}

// The bytes that the read of `bytes` holds at most, beyond those held before it.
std::size_t peak_of(const std::function<void()>& read) {
    const std::size_t before = live_bytes.load();
    peak_bytes = before;
    read();
    return peak_bytes.load() - before;
}

template <class M>
std::function<void(const Bytes&)> reads() {
    return [](const Bytes& b) {
        M m;
        std::string problem;
        message_from_cdr(b.data(), b.size(), m, problem);
    };
}

struct Row {
    const char* sequence;
    Bytes prefix;
    std::size_t element_wire_size;
    std::function<void(const Bytes&)> read;
};

Bytes zeros(std::size_t n) { return Bytes(n, 0); }

std::vector<Row> rows() {
    // Header: stamp (8), an empty frame_id (4).
    const Bytes header = zeros(12);
    Bytes scan = header;
    scan.resize(header.size() + 7 * 4);  // angle_min .. range_max
    Bytes image = header;
    image.resize(header.size() + 4 + 4 + 4 + 1 + 3 + 4);  // height .. step
    const Bytes gid = zeros(24);
    Bytes one_node = gid;
    put_u32(one_node, 1);
    one_node.resize(one_node.size() + 4 + 4);  // empty namespace and name
    return {
        {"LaserScan.ranges (float32)", scan, 4, reads<sensor_msgs::msg::LaserScan>()},
        {"Image.data (uint8)", image, 1, reads<sensor_msgs::msg::Image>()},
        {"ParticipantEntitiesInfo.node_entities_info_seq (NodeEntitiesInfo)", gid, 16,
         reads<rmw_dds_common::msg::ParticipantEntitiesInfo>()},
        {"NodeEntitiesInfo.reader_gid_seq (Gid)", one_node, 24,
         reads<rmw_dds_common::msg::ParticipantEntitiesInfo>()},
        {"Image.data of a frame read in place", image, 1,
         [](const Bytes& b) {
             rosdds::ImageFrame f;
             rosdds::detail::image_frame_from_cdr(b.data(), b.size(), f, nullptr);
         }},
    };
}

TEST(CdrMemory, NoSequenceCostsMoreThanASmallMultipleOfTheSample) {
    for (const Row& row : rows()) {
        for (const bool one_per_byte : {true, false}) {
            SCOPED_TRACE(std::string(row.sequence) +
                         (one_per_byte ? ", one element per byte left"
                                       : ", as many elements as the bytes left hold"));
            const Bytes b = sample(row.prefix, one_per_byte, row.element_wire_size);
            const std::size_t used = peak_of([&] { row.read(b); });
            EXPECT_LE(used, kMostPerByte * b.size() + kOverhead)
                << used / b.size() << " bytes for each byte of the sample";
        }
    }
}

// The bound is the least size of one element: a sequence of as many elements as the bytes
// hold is read whole, and one element more is not.
TEST(CdrMemory, TheFullestSequenceIsReadAndOneMoreIsNot) {
    Bytes b = {0x00, 0x01, 0x00, 0x00};
    b.resize(b.size() + 24);  // gid
    put_u32(b, 100);          // nodes, 16 bytes each when empty
    b.resize(b.size() + 100 * 16, 0);
    rmw_dds_common::msg::ParticipantEntitiesInfo m;
    std::string problem;
    EXPECT_TRUE(message_from_cdr(b.data(), b.size(), m, problem)) << problem;
    EXPECT_EQ(m.node_entities_info_seq.size(), 100u);
    b[28] = 101;
    EXPECT_FALSE(message_from_cdr(b.data(), b.size(), m, problem));
    EXPECT_NE(problem.find("node_entities_info_seq"), std::string::npos) << problem;
}

}  // namespace
