// The station program: arena USERNAME, run in the project folder.
#include "station_main.h"
#include "common/guard.h"

int main(int argc, char** argv) {
    return common::run_main("arena", [&] { return station::run_station(argc, argv); });
}
