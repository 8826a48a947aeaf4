// Writing copies the C++ messages into the C samples that idlc generates for them, field by
// field from the lists that both are made from (rosdds/msg/*_fields.h), pointing the C sample
// into the C++ message (no copy). Reading takes the serialized sample and decodes it with the
// bounded readers of cdr_reader.h.

#include "cdr_reader.h"
#include "type_support.h"

#include <rosdds/image.h>

#include <builtin_interfaces.h>
#include <geometry_msgs.h>
#include <nav_msgs.h>
#include <rmw_dds_common.h>
#include <sensor_msgs.h>
#include <std_msgs.h>

#include <dds/ddsi/ddsi_serdata.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace rosdds {
namespace detail {
namespace {

// The C sample type of a message: std_msgs_msg_dds__Header_ for std_msgs::msg::Header.
#define ROSDDS_C_TYPE(PKG, NAME) PKG##_msg_dds__##NAME##_

// A field's name in errors: "frame_id" of "header" is "header.frame_id". The fields of a
// message in a sequence are named as at the top.
struct FieldName {
    const FieldName* outer;
    const char* name;
    std::string text() const { return outer ? outer->text() + "." + name : std::string(name); }
};

// The arrays that a sample being written points into: its sequences of messages.
using Kept = std::vector<std::shared_ptr<void>>;

#define ROSDDS_DECLARE_CODEC(PKG, NAME)                                           \
    void to_c(const PKG::msg::NAME& m, ROSDDS_C_TYPE(PKG, NAME) & c, Kept & kept, \
              const FieldName* outer);
ROSDDS_MESSAGES(ROSDDS_DECLARE_CODEC)

// C++ -> C

char* c_string(const std::string& s, const FieldName& field) {
    if (s.find('\0') != std::string::npos)
        throw Error("field " + field.text() +
                    " holds a NUL character, which a ROS 2 string cannot carry");
    return const_cast<char*>(s.c_str());
}

template <std::size_t N>
void c_bounded_string(const std::string& s, char (&c)[N], const FieldName& field) {
    c_string(s, field);
    if (s.size() >= N)
        throw Error("field " + field.text() + " is longer than " + std::to_string(N - 1) +
                    " characters");
    std::memcpy(c, s.c_str(), s.size() + 1);
}

// Numbers are lent from the vector; messages are converted into an array that `kept` holds.
template <class T, class Seq>
void c_sequence(const std::vector<T>& v, Seq& seq, const FieldName& field, Kept& kept) {
    if (v.size() > std::numeric_limits<std::uint32_t>::max())
        throw Error("field " + field.text() + " has more than 2^32-1 elements");
    using E = std::remove_pointer_t<decltype(seq._buffer)>;
    seq._maximum = seq._length = static_cast<std::uint32_t>(v.size());
    seq._release = false;
    if constexpr (std::is_arithmetic_v<T>) {
        static_assert(std::is_same_v<E, T>, "sequence elements of another type on the wire");
        seq._buffer = const_cast<T*>(v.data());
    } else {
        auto out = std::make_shared<std::vector<E>>(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) to_c(v[i], (*out)[i], kept, nullptr);
        seq._buffer = out->data();
        kept.push_back(std::move(out));
    }
}

template <class T, class C>
void field_to_c(const T& m, C& c, const FieldName& field, Kept& kept) {
    if constexpr (std::is_arithmetic_v<T>) {
        static_assert(std::is_same_v<T, C>, "a field of another type on the wire");
        c = m;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if constexpr (std::is_array_v<C>)
            c_bounded_string(m, c, field);
        else
            c = c_string(m, field);
    } else if constexpr (is_array_field<T>::value) {
        static_assert(std::extent_v<C> == std::tuple_size_v<T>, "an array of another length");
        for (std::size_t i = 0; i < m.size(); ++i) field_to_c(m[i], c[i], field, kept);
    } else if constexpr (is_sequence_field<T>::value) {
        c_sequence(m, c, field, kept);
    } else {
        to_c(m, c, kept, &field);
    }
}

#define ROSDDS_FIELD_TO_C(name, type, init) \
    field_to_c(m.name, c.name, FieldName{outer, #name}, kept);

#define ROSDDS_DEFINE_CODEC(PKG, NAME)                                            \
    void to_c(const PKG::msg::NAME& m, ROSDDS_C_TYPE(PKG, NAME) & c, Kept & kept, \
              const FieldName* outer) {                                           \
        ROSDDS_FIELDS_##PKG##_##NAME(ROSDDS_FIELD_TO_C)                           \
    }
ROSDDS_MESSAGES(ROSDDS_DEFINE_CODEC)

// Everything of an image but its pixels; M is an Image message or an ImageFrame.
template <class M>
void to_c_image_layout(const M& m, sensor_msgs_msg_dds__Image_& c) {
    Kept kept;
    const FieldName* const outer = nullptr;
    ROSDDS_FIELDS_sensor_msgs_ImageLayout(ROSDDS_FIELD_TO_C)
}

template <class M, class C>
dds_return_t write_message(dds_entity_t writer, const void* msg) {
    C sample{};
    Kept kept;
    to_c(*static_cast<const M*>(msg), sample, kept, nullptr);
    return dds_write(writer, &sample);
}

// A sample taken serialized, with a reference to its bytes where DDS keeps them. Both
// references that it holds, the sample's and that of its bytes, go with it: the sample of an
// instance that lost its writers is the instance's key, which DDS keeps until they are gone.
class SerializedSample {
public:
    explicit SerializedSample(ddsi_serdata* d) : data_(d) {
        const std::uint32_t size = ddsi_serdata_size(d);
        if (size > 0) bytes_ = ddsi_serdata_to_ser_ref(d, 0, size, &ref_);
        in_one_piece_ = size == 0 || (ref_.iov_base && ref_.iov_len == size);
        if (in_one_piece_) size_ = size;
    }
    ~SerializedSample() {
        if (bytes_) ddsi_serdata_to_ser_unref(bytes_, &ref_);
        ddsi_serdata_unref(data_);
    }
    SerializedSample(const SerializedSample&) = delete;
    SerializedSample& operator=(const SerializedSample&) = delete;

    // False when DDS does not hold the bytes in one piece.
    bool in_one_piece() const { return in_one_piece_; }
    const std::uint8_t* bytes() const { return static_cast<const std::uint8_t*>(ref_.iov_base); }
    std::size_t size() const { return size_; }

private:
    ddsi_serdata* data_;
    ddsi_serdata* bytes_ = nullptr;  // what holds the reference to the bytes, if any
    ddsrt_iovec_t ref_{};
    std::size_t size_ = 0;
    bool in_one_piece_ = false;
};

const char kNotInOnePiece[] = "its bytes are not held in one piece";

// Takes one sample serialized: null when none was taken, it has no data, or its bytes are not
// in one piece (then said in `taken`).
dds_return_t take_serialized(dds_entity_t reader, std::shared_ptr<SerializedSample>& sample,
                             Taken& taken) {
    ddsi_serdata* got[1] = {nullptr};
    dds_sample_info_t info;
    const dds_return_t n = dds_takecdr(reader, got, 1, &info, DDS_ANY_STATE);
    if (n <= 0) return n;
    auto held = std::make_shared<SerializedSample>(got[0]);
    if (!info.valid_data) return n;
    if (held->in_one_piece())
        sample = std::move(held);
    else
        taken.dropped = kNotInOnePiece;
    return n;
}

// Messages are decoded from the sample's bytes by readers of our own, which check every read
// against its size: Cyclone's own decoding trusts a sample's lengths.
template <class M>
dds_return_t take_message(dds_entity_t reader, Taken& taken) {
    std::shared_ptr<SerializedSample> sample;
    const dds_return_t n = take_serialized(reader, sample, taken);
    if (!sample) return n;
    auto m = std::make_shared<M>();
    if (message_from_cdr(sample->bytes(), sample->size(), *m, taken.dropped))
        taken.msg = std::move(m);
    return n;
}

// Image frames: their pixels read where DDS keeps them, the frame holding a reference to them.
dds_return_t take_image_frame(dds_entity_t reader, Taken& taken) {
    std::shared_ptr<SerializedSample> sample;
    const dds_return_t n = take_serialized(reader, sample, taken);
    if (!sample) return n;
    auto f = std::make_shared<ImageFrame>();
    if (image_frame_from_cdr(sample->bytes(), sample->size(), *f, &taken.dropped)) {
        f->pixels = std::move(sample);
        taken.msg = std::move(f);
    }
    return n;
}

// A frame is written with its borrowed pixels lent to the sample, as a message's would be.
dds_return_t write_image_frame(dds_entity_t writer, const void* msg) {
    const ImageFrame& f = *static_cast<const ImageFrame*>(msg);
    if (f.size > std::numeric_limits<std::uint32_t>::max())
        throw Error("field data has more than 2^32-1 elements");
    sensor_msgs_msg_dds__Image_ c{};
    to_c_image_layout(f, c);
    c.data._maximum = c.data._length = static_cast<std::uint32_t>(f.size);
    c.data._buffer = const_cast<std::uint8_t*>(f.data);
    c.data._release = false;
    return dds_write(writer, &c);
}

template <class M, class C>
TypeSupport make_type_support(const char* ros_name, const dds_topic_descriptor_t& desc) {
    return TypeSupport{ros_name, &desc, &write_message<M, C>, &take_message<M>};
}

}  // namespace

#define ROSDDS_TYPE_SUPPORT(PKG, NAME)                                                             \
    template <>                                                                                    \
    const TypeSupport& type_support<PKG::msg::NAME>() {                                            \
        static const TypeSupport ts = make_type_support<PKG::msg::NAME, PKG##_msg_dds__##NAME##_>( \
            #PKG "/msg/" #NAME, PKG##_msg_dds__##NAME##__desc);                                    \
        return ts;                                                                                 \
    }

ROSDDS_MESSAGES(ROSDDS_TYPE_SUPPORT)

template <>
const TypeSupport& type_support<ImageFrame>() {
    static const TypeSupport ts{"sensor_msgs/msg/Image", &sensor_msgs_msg_dds__Image__desc,
                                &write_image_frame, &take_image_frame};
    return ts;
}

}  // namespace detail
}  // namespace rosdds
