// Live sensor plots.
#include "mydemo.h"

// Nothing yet: the plot items, their histories and the 20 ms plot timer come with the
// robot telemetry.
void Mydemo::plot_init() {}
