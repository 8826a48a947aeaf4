#pragma once

#include <atomic>
#include <cstdint>

#include "telemetry/cell.h"

namespace telemetry {

// The robot's cell as one value that the spin thread writes and the GUI thread reads: both
// coordinates are always written and read together.
class LatestCell {
public:
    explicit LatestCell(Cell start = start_cell) : packed_(pack(start)) {}

    Cell load() const { return unpack(packed_.load()); }
    void store(const Cell& cell) { packed_.store(pack(cell)); }

    // Stores `cell` when it differs from the stored one; true then (a cell change).
    bool change_to(const Cell& cell) {
        const std::uint64_t next = pack(cell);
        return packed_.exchange(next) != next;
    }

private:
    static std::uint64_t pack(const Cell& c) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.x)) << 32) |
               static_cast<std::uint32_t>(c.y);
    }
    static Cell unpack(std::uint64_t p) {
        return {static_cast<int>(static_cast<std::uint32_t>(p >> 32)),
                static_cast<int>(static_cast<std::uint32_t>(p))};
    }

    std::atomic<std::uint64_t> packed_;
};

}  // namespace telemetry
