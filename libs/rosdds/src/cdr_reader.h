#pragma once

// Reading one serialized sample into a message, every read checked against the bytes that the
// sample has: plain CDR of final types, XCDR1 or XCDR2, either byte order. Nothing is read
// past the end; a sample that does not hold a whole message gives a reason instead.

#include <rosdds/messages.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace rosdds {
namespace detail {

class CdrReader {
public:
    // `bytes` is the sample with its 4-byte encapsulation header. False (with a problem) for an
    // encapsulation other than plain CDR version 1 or 2.
    bool open(const std::uint8_t* bytes, std::size_t size) {
        if (size < 4)
            return fail("the sample has " + std::to_string(size) +
                        " bytes, fewer than its encapsulation header");
        bool little;
        switch (bytes[0] == 0 ? bytes[1] : 0xff) {
            case 0x00:  // CDR, big-endian
                little = false;
                break;
            case 0x01:  // CDR, little-endian
                little = true;
                break;
            case 0x06:  // XCDR2 plain, big-endian
                little = false;
                xcdr2_ = true;
                break;
            case 0x07:
                little = true;
                xcdr2_ = true;
                break;
            default:
                return fail("its encapsulation " + hex(bytes[0]) + " " + hex(bytes[1]) +
                            " is not plain CDR");
        }
        swap_ = little != (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
        body_ = bytes + 4;
        end_ = size - 4;
        return true;
    }

    template <class T>
    bool number(T& v) {
        return numbers(&v, 1);
    }

    // `n` numbers in a row, as a sequence of them holds its elements: aligned as the first.
    template <class T>
    bool numbers(T* v, std::size_t n) {
        static_assert(std::is_arithmetic_v<T>, "numbers");
        if (n == 0) return true;
        if (!take(n * sizeof(T), sizeof(T))) return false;
        auto* raw = reinterpret_cast<unsigned char*>(v);
        std::memcpy(raw, body_ + pos_ - n * sizeof(T), n * sizeof(T));
        if (swap_ && sizeof(T) > 1)
            for (unsigned char* e = raw; e != raw + n * sizeof(T); e += sizeof(T))
                std::reverse(e, e + sizeof(T));
        return true;
    }

    // Length with the NUL, the characters, the NUL; at most `bound` characters (0: any).
    bool text(std::string& s, std::size_t bound) {
        std::uint32_t n;
        if (!number(n)) return false;
        if (n == 0) {
            s.clear();
            return true;
        }
        if (!take(n, 1)) return false;
        const char* chars = reinterpret_cast<const char*>(body_ + pos_ - n);
        if (chars[n - 1] != '\0')
            return fail("field " + field() + " holds a string without its NUL");
        s.assign(chars, ::strnlen(chars, n - 1));
        if (bound != 0 && n - 1 > bound)
            return fail("field " + field() + " is longer than " + std::to_string(bound) +
                        " characters");
        return true;
    }

    // A sequence's element count, each element taking at least `min_size` bytes: a count that
    // the bytes left cannot hold fails before anything is made for it.
    bool count(std::uint32_t& n, std::size_t min_size) {
        if (!number(n)) return false;
        if (n > (end_ - pos_) / min_size) return fail(ends_inside());
        return true;
    }

    // `n` bytes where they are.
    bool bytes(const std::uint8_t*& data, std::size_t n) {
        if (!take(n, 1)) return false;
        data = body_ + pos_ - n;
        return true;
    }

    // XCDR2 puts a length (DHEADER) before a sequence of non-primitive elements; its elements
    // are then read within it. `end` is what end_delimited() needs.
    bool begin_delimited(std::size_t& outer_end) {
        outer_end = end_;
        if (!xcdr2_) return true;
        std::uint32_t length;
        if (!number(length)) return false;
        if (length > end_ - pos_) return fail(ends_inside());
        end_ = pos_ + length;
        return true;
    }
    bool end_delimited(std::size_t outer_end) {
        if (xcdr2_) pos_ = end_;
        end_ = outer_end;
        return true;
    }

    // The path of the field being read, for the reason of a failure.
    bool enter(const char* name) {
        path_.push_back(name);
        return true;
    }
    bool leave() {
        path_.pop_back();
        return true;
    }

    const std::string& problem() const { return problem_; }

private:
    // Aligns for a value of `align` bytes (XCDR2 aligns to 4 at most) and takes `n` bytes.
    bool take(std::size_t n, std::size_t align) {
        if (xcdr2_ && align > 4) align = 4;
        const std::size_t at = (pos_ + align - 1) & ~(align - 1);
        if (at > end_ || end_ - at < n) return fail(ends_inside());
        pos_ = at + n;
        return true;
    }

    std::string ends_inside() const {
        return "the sample ends inside field " + field() + " (" + std::to_string(end_) +
               " bytes after its header)";
    }

    std::string field() const {
        std::string text;
        for (const char* name : path_) text += (text.empty() ? "" : ".") + std::string(name);
        return text.empty() ? "?" : text;
    }

    static std::string hex(std::uint8_t b) {
        const char digits[] = "0123456789abcdef";
        return {digits[b >> 4], digits[b & 15]};
    }

    bool fail(std::string why) {
        if (problem_.empty()) problem_ = std::move(why);
        return false;
    }

    const std::uint8_t* body_ = nullptr;
    std::size_t end_ = 0;
    std::size_t pos_ = 0;
    bool swap_ = false;
    bool xcdr2_ = false;
    std::vector<const char*> path_;
    std::string problem_;
};

// The bound of a field type of the field lists: N for bounded_string(N), else 0.
#define ROSDDS_CDR_BOUND_int32 0
#define ROSDDS_CDR_BOUND_uint32 0
#define ROSDDS_CDR_BOUND_uint8 0
#define ROSDDS_CDR_BOUND_float32 0
#define ROSDDS_CDR_BOUND_float64 0
#define ROSDDS_CDR_BOUND_string 0
#define ROSDDS_CDR_BOUND_bounded_string(N) N
#define ROSDDS_CDR_BOUND_msg(PKG, NAME) 0
#define ROSDDS_CDR_BOUND_seq(T) 0
#define ROSDDS_CDR_BOUND_array(T, N) 0

// The fewest bytes that a value of type T takes on the wire, padding aside: a sequence's count
// is bounded by it, so that a count costs no more than what its elements' bytes can fill.
template <class M>
struct MessageWireMin;  // of a message: its fields' sum, defined below for every message

template <class T>
constexpr std::size_t wire_min() {
    if constexpr (std::is_arithmetic_v<T>) {
        return sizeof(T);
    } else if constexpr (std::is_same_v<T, std::string> || is_sequence_field<T>::value) {
        return 4;  // the length or the count
    } else if constexpr (is_array_field<T>::value) {
        return std::tuple_size_v<T> * wire_min<typename T::value_type>();
    } else {
        return MessageWireMin<T>::value;
    }
}

#define ROSDDS_WIRE_MIN_FIELD(name, type, init) +wire_min<decltype(M::name)>()
#define ROSDDS_DEFINE_WIRE_MIN(PKG, NAME)                          \
    template <>                                                    \
    struct MessageWireMin<PKG::msg::NAME> {                        \
        using M = PKG::msg::NAME;                                  \
        static constexpr std::size_t value =                       \
            0 ROSDDS_FIELDS_##PKG##_##NAME(ROSDDS_WIRE_MIN_FIELD); \
    };
ROSDDS_MESSAGES(ROSDDS_DEFINE_WIRE_MIN)
#undef ROSDDS_DEFINE_WIRE_MIN
#undef ROSDDS_WIRE_MIN_FIELD

#define ROSDDS_DECLARE_READ(PKG, NAME) bool read_field(CdrReader& in, PKG::msg::NAME& m);
ROSDDS_MESSAGES(ROSDDS_DECLARE_READ)
#undef ROSDDS_DECLARE_READ

template <class T>
bool read_field(CdrReader& in, T& v, std::size_t bound = 0) {
    if constexpr (std::is_arithmetic_v<T>) {
        return in.number(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return in.text(v, bound);
    } else if constexpr (is_array_field<T>::value) {
        for (auto& e : v)
            if (!read_field(in, e)) return false;
        return true;
    } else if constexpr (is_sequence_field<T>::value) {
        using E = typename T::value_type;
        constexpr bool primitive = std::is_arithmetic_v<E>;
        std::size_t outer_end = 0;
        std::uint32_t n;
        if (!primitive && !in.begin_delimited(outer_end)) return false;
        if (!in.count(n, wire_min<E>())) return false;
        v.assign(n, E{});
        if constexpr (primitive) {
            return in.numbers(v.data(), n);
        } else {
            for (auto& e : v)
                if (!read_field(in, e)) return false;
            return in.end_delimited(outer_end);
        }
    } else {
        return read_field(in, v);
    }
}

// The fields of a message in the order of its field list.
#define ROSDDS_READ_FIELD(name, type, init) \
    &&in.enter(#name) && read_field(in, m.name, ROSDDS_CDR_BOUND_##type) && in.leave()

// Reads a whole message from one sample (with its encapsulation header); false, with the
// reason in `problem`, when the sample does not hold one.
template <class M>
bool message_from_cdr(const std::uint8_t* bytes, std::size_t size, M& m, std::string& problem) {
    CdrReader in;
    const bool whole = in.open(bytes, size) && read_field(in, m);
    if (!whole) problem = in.problem();
    return whole;
}

}  // namespace detail
}  // namespace rosdds
