#pragma once

#include <httplib.h>

#include "data_store.h"

namespace evalserver {

// Replies the station relies on:
//   GET  /mzhub/upload/?username=U       "1" an archive is stored, "0" none
//   POST /mzhub/upload/ (multipart: username, file)   "1" stored, an error text otherwise
//   GET  /mzhub/download/?username=U     the archive's bytes, or "0" when none is stored
//   POST /mzhub/uploadscore/ (username=U&score=RECORD, not encoded)   "1" appended
// Every refusal has a 4xx/5xx status and says why; a refused download still answers "0",
// so that the station never saves an error text as the archive.
void add_routes(httplib::Server& server, DataStore& store);

}  // namespace evalserver
