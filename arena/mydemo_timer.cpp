// Contest timing.
#include "mydemo.h"

// Only the contest program's process for now (the mode switch reads its state); the
// contest clock, the values and the contest buttons' wiring come with the contest timing.
void Mydemo::timer_init() { timer_concurrent_init(); }

void Mydemo::timer_concurrent_init() { process_script = std::make_unique<QProcess>(); }
