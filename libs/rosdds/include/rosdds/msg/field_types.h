#pragma once

// The message structs made from the field lists in rosdds/msg/*_fields.h, which the IDL of the
// wire types is made from too. A list entry is X(name, type, initial value), the type one of
// int32, uint32, uint8, float32, float64, string, bounded_string(N), msg(PKG, NAME), seq(T) and
// array(T, N); an empty initial value is zero or empty.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#define ROSDDS_CXX_int32 std::int32_t
#define ROSDDS_CXX_uint32 std::uint32_t
#define ROSDDS_CXX_uint8 std::uint8_t
#define ROSDDS_CXX_float32 float
#define ROSDDS_CXX_float64 double
#define ROSDDS_CXX_string std::string
#define ROSDDS_CXX_bounded_string(N) std::string
#define ROSDDS_CXX_msg(PKG, NAME) PKG::msg::NAME
#define ROSDDS_CXX_seq(T) std::vector<ROSDDS_CXX_##T>
#define ROSDDS_CXX_array(T, N) std::array<ROSDDS_CXX_##T, N>

#define ROSDDS_CXX_MEMBER(name, type, init) ROSDDS_CXX_##type name{init};

// struct NAME of namespace PKG::msg with the fields of ROSDDS_FIELDS_PKG_NAME.
#define ROSDDS_MESSAGE(PKG, NAME)                           \
    struct NAME {                                           \
        using SharedPtr = std::shared_ptr<NAME>;            \
        using ConstSharedPtr = std::shared_ptr<const NAME>; \
        ROSDDS_FIELDS_##PKG##_##NAME(ROSDDS_CXX_MEMBER)     \
    };

namespace rosdds {

// The field types that are seq(T) and array(T, N).
template <class T>
struct is_sequence_field : std::false_type {};
template <class T>
struct is_sequence_field<std::vector<T>> : std::true_type {};
template <class T>
struct is_array_field : std::false_type {};
template <class T, std::size_t N>
struct is_array_field<std::array<T, N>> : std::true_type {};

}  // namespace rosdds
