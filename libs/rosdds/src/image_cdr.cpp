// Reading a serialized Image in place: the layout is decoded, the pixels stay where they are.

#include <rosdds/image.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace rosdds {
namespace detail {
namespace {

// Plain CDR, either byte order, of a final type: XCDR1 and XCDR2 lay an Image out alike, as it
// holds nothing wider than 4 bytes.
class CdrReader {
public:
    CdrReader(const std::uint8_t* body, std::size_t size, bool swap)
        : body_(body), size_(size), swap_(swap) {}

    bool u32(std::uint32_t& v) {
        pos_ = (pos_ + 3) & ~std::size_t(3);
        if (pos_ > size_ || size_ - pos_ < 4) return false;
        std::memcpy(&v, body_ + pos_, 4);
        if (swap_) v = __builtin_bswap32(v);
        pos_ += 4;
        return true;
    }
    bool i32(std::int32_t& v) {
        std::uint32_t u;
        if (!u32(u)) return false;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool u8(std::uint8_t& v) {
        if (pos_ >= size_) return false;
        v = body_[pos_++];
        return true;
    }
    // Length with the NUL, the characters, the NUL.
    bool text(std::string& s) {
        std::uint32_t n;
        if (!u32(n) || n > size_ - pos_) return false;
        if (n == 0) {
            s.clear();
            return true;
        }
        if (body_[pos_ + n - 1] != 0) return false;
        s.assign(reinterpret_cast<const char*>(body_ + pos_), n - 1);
        pos_ += n;
        return true;
    }
    bool bytes(const std::uint8_t*& data, std::size_t& n) {
        std::uint32_t count;
        if (!u32(count) || count > size_ - pos_) return false;
        data = body_ + pos_;
        n = count;
        pos_ += count;
        return true;
    }

private:
    const std::uint8_t* body_;
    std::size_t size_;
    bool swap_;
    std::size_t pos_ = 0;
};

bool read_field(CdrReader& in, std::int32_t& v) { return in.i32(v); }
bool read_field(CdrReader& in, std::uint32_t& v) { return in.u32(v); }
bool read_field(CdrReader& in, std::uint8_t& v) { return in.u8(v); }
bool read_field(CdrReader& in, std::string& v) { return in.text(v); }

// The fields in the order of the lists that the wire type is made from.
#define ROSDDS_READ_FIELD(name, type, init) &&read_field(in, m.name)

bool read_field(CdrReader& in, builtin_interfaces::msg::Time& m) {
    return true ROSDDS_FIELDS_builtin_interfaces_Time(ROSDDS_READ_FIELD);
}
bool read_field(CdrReader& in, std_msgs::msg::Header& m) {
    return true ROSDDS_FIELDS_std_msgs_Header(ROSDDS_READ_FIELD);
}

}  // namespace

bool image_frame_from_cdr(const std::uint8_t* bytes, std::size_t size, ImageFrame& f) {
    if (size < 4 || bytes[0] != 0) return false;
    bool little;
    switch (bytes[1]) {
        case 0x00:  // CDR, big-endian
        case 0x06:  // XCDR2, big-endian
            little = false;
            break;
        case 0x01:
        case 0x07:
            little = true;
            break;
        default:
            return false;
    }
    constexpr bool native_little = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    CdrReader in(bytes + 4, size - 4, little != native_little);
    ImageFrame& m = f;
    return (true ROSDDS_FIELDS_sensor_msgs_ImageLayout(ROSDDS_READ_FIELD)) &&
           in.bytes(f.data, f.size);
}

}  // namespace detail
}  // namespace rosdds
