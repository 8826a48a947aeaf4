// The station program: arena USERNAME, run in the project folder.
#include "station_main.h"

int main(int argc, char** argv) { return station::run_station(argc, argv); }
