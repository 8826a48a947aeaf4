/*
 * Supplies make_transport with a NullTransport for gzserver to publish through.
 */
#include "transport_factory.h"

namespace sim {

std::unique_ptr<Transport> make_transport() { return std::make_unique<NullTransport>(); }

}  // namespace sim
