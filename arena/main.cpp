// The station program: arena USERNAME, run in the project folder.
#include "common/guard.h"
#include "station_life/station_main.h"

int main(int argc, char** argv) {
    return common::run_main("arena", [&] { return station::run_station(argc, argv); });
}
