#pragma once

namespace station {

// The station program: checks the argument (the user name), makes the application,
// builds the main window and runs the event loop. Returns the exit status: 2 after the
// usage line for a wrong argument, 1 after a failed start-up (told on standard error and
// in a message box), else the event loop's status.
int run_station(int argc, char** argv);

}  // namespace station
