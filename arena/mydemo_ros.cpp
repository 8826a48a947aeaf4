// ROS 2 link of the simulation.
#include "mydemo.h"

// Nothing yet: the ROS 2 node, its subscriptions and publisher and the spin thread come
// with the robot telemetry.
void Mydemo::ros_init() {}
