/*
 * Converts simulated seconds to message stamps and provides a Transport whose outlets are never
 * wanted and whose subscriptions never deliver.
 */
#include "transport.h"

#include <cmath>

namespace sim {

Stamp stamp_of(double seconds) {
    Stamp s;
    // floor keeps nanosec non-negative, so -0.25 s gives sec -1 and nanosec 750000000; the clamp
    // stops 0.9999999999 from rounding up to a full second.
    const double whole = std::floor(seconds);
    s.sec = static_cast<std::int32_t>(whole);
    s.nanosec =
        static_cast<std::uint32_t>(std::min(999999999.0, std::round((seconds - whole) * 1e9)));
    return s;
}

namespace {
template <class T>
class NullOutlet : public Outlet<T> {
public:
    bool wanted() const override { return false; }
    void send(const T&) override {}
};
}  // namespace

std::unique_ptr<Outlet<OdomData>> NullTransport::odom(const std::string&) {
    return std::make_unique<NullOutlet<OdomData>>();
}
std::unique_ptr<Outlet<ScanData>> NullTransport::scan(const std::string&) {
    return std::make_unique<NullOutlet<ScanData>>();
}
std::unique_ptr<Outlet<ImageData>> NullTransport::image(const std::string&) {
    return std::make_unique<NullOutlet<ImageData>>();
}
std::unique_ptr<Inlet> NullTransport::twist(const std::string&, TwistHandler) {
    return std::make_unique<Inlet>();
}

}  // namespace sim
