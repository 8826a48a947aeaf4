/*
 * Gives Cyclone a keyless sertype whose samples are only their serialized bytes, written with
 * dds_writecdr and taken with dds_takecdr without Cyclone decoding them. Incoming data enters
 * through from_ser or from_ser_iov, which copy fragments or iovecs into a RawSample and yield null
 * when the bytes fall short of the stated size. Outgoing data is served by to_ser and to_ser_ref
 * straight from that buffer. create_raw_topic registers the sertype with both op tables, and
 * raw_sample builds a writable sample for a type it returned.
 */
#include "raw_sertype.h"

#include <dds/ddsi/ddsi_serdata.h>
#include <dds/ddsi/ddsi_sertype.h>
#include <dds/ddsi/q_radmin.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace rosdds {
namespace detail {
namespace {

// Adds nothing to ddsi_sertype; it exists so free_type can delete what create_raw_topic allocated
// with new.
struct RawType : ddsi_sertype {};

// The bytes, zero-padded to a multiple of 4 (DDS may ask for the bytes up to there).
struct RawSample : ddsi_serdata {
    RawSample(const ddsi_sertype* type, ddsi_serdata_kind kind, std::size_t n)
        : ddsi_serdata{}, size(n), bytes((n + 3) & ~std::size_t(3), 0) {
        ddsi_serdata_init(this, type, kind);
    }
    std::size_t size;
    std::vector<std::uint8_t> bytes;
};

const RawSample& raw(const ddsi_serdata* d) { return *static_cast<const RawSample*>(d); }

// Keyless: every sample is of the one instance.
bool eqkey(const ddsi_serdata*, const ddsi_serdata*) { return true; }

std::uint32_t get_size(const ddsi_serdata* d) { return static_cast<std::uint32_t>(raw(d).size); }

ddsi_serdata* from_ser(const ddsi_sertype* type, ddsi_serdata_kind kind, const nn_rdata* fragchain,
                       std::size_t size) {
    auto* d = new RawSample(type, kind, size);
    // Fragments as byte ranges of the sample, in order; they may overlap.
    std::uint32_t at = 0;
    for (; fragchain != nullptr; fragchain = fragchain->nextfrag) {
        // Skips a fragment that adds nothing past `at`, that starts beyond `at` (leaving a hole),
        // or that runs past the sample. For size 10 with fragments [0,6) and [4,10): the first
        // copies bytes 0..5 and sets at to 6; the second starts at 4, so it is read from payload
        // offset 2 and copies bytes 6..9, leaving at at 10.
        if (fragchain->maxp1 <= at || fragchain->min > at || fragchain->maxp1 > size) continue;
        const unsigned char* payload =
            NN_RMSG_PAYLOADOFF(fragchain->rmsg, NN_RDATA_PAYLOAD_OFF(fragchain));
        std::memcpy(d->bytes.data() + at, payload + (at - fragchain->min), fragchain->maxp1 - at);
        at = fragchain->maxp1;
    }
    if (at != size) {  // a gap: not a sample
        delete d;
        return nullptr;
    }
    return d;
}

ddsi_serdata* from_ser_iov(const ddsi_sertype* type, ddsi_serdata_kind kind,
                           ddsrt_msg_iovlen_t niov, const ddsrt_iovec_t* iov, std::size_t size) {
    auto* d = new RawSample(type, kind, size);
    std::size_t at = 0;
    // Stops once size bytes are in; an iovec longer than what remains is cut to fit.
    for (ddsrt_msg_iovlen_t i = 0; i < niov && at < size; ++i) {
        const std::size_t n = std::min<std::size_t>(iov[i].iov_len, size - at);
        std::memcpy(d->bytes.data() + at, iov[i].iov_base, n);
        at += n;
    }
    if (at != size) {  // fewer bytes than the sample's size: not a sample
        delete d;
        return nullptr;
    }
    return d;
}

ddsi_serdata* from_keyhash(const ddsi_sertype* type, const ddsi_keyhash*) {
    return new RawSample(type, SDK_KEY, 0);
}

// Only serialized samples are written (dds_writecdr) and taken (dds_takecdr).
ddsi_serdata* from_sample(const ddsi_sertype*, ddsi_serdata_kind, const void*) { return nullptr; }
bool to_sample(const ddsi_serdata*, void*, void**, void*) { return false; }

void to_ser(const ddsi_serdata* d, std::size_t off, std::size_t sz, void* buf) {
    const auto& bytes = raw(d).bytes;
    // Reads from the padded vector, so a request for the pad bytes is served; an offset past the
    // end copies nothing.
    if (off < bytes.size()) std::memcpy(buf, bytes.data() + off, std::min(sz, bytes.size() - off));
}

ddsi_serdata* to_ser_ref(const ddsi_serdata* d, std::size_t off, std::size_t sz,
                         ddsrt_iovec_t* ref) {
    const auto& bytes = raw(d).bytes;
    // Offset and length are clamped to the vector, so the reference never points past it; the
    // reference taken below keeps the bytes alive until to_ser_unref.
    off = std::min(off, bytes.size());
    ref->iov_base = const_cast<std::uint8_t*>(bytes.data()) + off;
    ref->iov_len = static_cast<ddsrt_iov_len_t>(std::min(sz, bytes.size() - off));
    return ddsi_serdata_ref(d);
}

void to_ser_unref(ddsi_serdata* d, const ddsrt_iovec_t*) { ddsi_serdata_unref(d); }

ddsi_serdata* to_untyped(const ddsi_serdata* d) {
    // The untyped form carries no data: a zero-byte key sample with its type pointer cleared.
    auto* key = new RawSample(d->type, SDK_KEY, 0);
    key->type = nullptr;
    return key;
}

bool untyped_to_sample(const ddsi_sertype*, const ddsi_serdata*, void*, void**, void*) {
    return true;
}

void free_sample(ddsi_serdata* d) { delete static_cast<RawSample*>(d); }

std::size_t print(const ddsi_sertype*, const ddsi_serdata* d, char* buf, std::size_t size) {
    // Shows only the length, such as "(12 bytes)", never the content; a snprintf error gives 0.
    const int n = std::snprintf(buf, size, "(%zu bytes)", raw(d).size);
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

void get_keyhash(const ddsi_serdata*, ddsi_keyhash* buf, bool) {
    // Every sample gets the same keyhash, in line with eqkey treating all samples as one instance.
    std::memset(buf->value, 0, sizeof buf->value);
}

// Positional: the entries must follow the field order of ddsi_serdata_ops; builds with DDS_HAS_SHM
// have two more, left null.
const ddsi_serdata_ops kSampleOps = {
    &eqkey,       &get_size,   &from_ser,     &from_ser_iov, &from_keyhash, &from_sample,
    &to_ser,      &to_ser_ref, &to_ser_unref, &to_sample,    &to_untyped,   &untyped_to_sample,
    &free_sample, &print,      &get_keyhash,
#ifdef DDS_HAS_SHM
    nullptr,      nullptr,
#endif
};

void free_type(ddsi_sertype* tp) {
    // Runs when the last reference to the sertype goes, undoing ddsi_sertype_init_flags before
    // freeing the RawType.
    ddsi_sertype_fini(tp);
    delete static_cast<RawType*>(tp);
}
void zero_samples(const ddsi_sertype*, void*, std::size_t) {}
// No samples are made of this type: loans of samples are never asked for.
void realloc_samples(void** ptrs, const ddsi_sertype*, void*, std::size_t, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) ptrs[i] = nullptr;
}
void free_samples(const ddsi_sertype*, void**, std::size_t, dds_free_op_t) {}
// Every raw sertype compares equal and hashes alike, so Cyclone may treat any two of them as one
// type.
bool equal(const ddsi_sertype*, const ddsi_sertype*) { return true; }
std::uint32_t hash(const ddsi_sertype*) { return 0; }
std::size_t serialized_size(const ddsi_sertype*, const void*) { return SIZE_MAX; }
bool serialize_into(const ddsi_sertype*, const void*, void*, std::size_t) { return false; }

const ddsi_sertype_ops kTypeOps = {
    ddsi_sertype_v0,  nullptr,         &free_type, &zero_samples, &realloc_samples, &free_samples,
    &equal,           &hash,           nullptr,    nullptr,       nullptr,          nullptr,
    &serialized_size, &serialize_into,
};

}  // namespace

dds_entity_t create_raw_topic(dds_entity_t participant, const char* topic_name,
                              const char* type_name, const ddsi_sertype** type) {
    auto* made = new RawType{};
    ddsi_sertype_init_flags(made, type_name, &kTypeOps, &kSampleOps,
                            DDSI_SERTYPE_FLAG_TOPICKIND_NO_KEY);
    // Accepts either encoding from remote writers; the bytes are never decoded here.
    made->allowed_data_representation =
        DDS_DATA_REPRESENTATION_FLAG_XCDR1 | DDS_DATA_REPRESENTATION_FLAG_XCDR2;
    // Passed by address because the call may swap in a sertype it already holds; `used` then names
    // the one the topic uses.
    ddsi_sertype* used = made;
    const dds_entity_t topic =
        dds_create_topic_sertype(participant, topic_name, &used, nullptr, nullptr, nullptr);
    if (topic < 0) {
        ddsi_sertype_unref(made);
        return topic;
    }
    if (type) *type = used;
    return topic;
}

ddsi_serdata* raw_sample(const ddsi_sertype* type, const std::uint8_t* bytes, std::size_t size) {
    auto* d = new RawSample(type, SDK_DATA, size);
    // The copy is skipped for an empty sample, whose vector may have no storage.
    if (size) std::memcpy(d->bytes.data(), bytes, size);
    return d;
}

}  // namespace detail
}  // namespace rosdds
