#pragma once

#include "server/database/data_folder.h"

#include <QString>

namespace lumo::server::app {

// Walks the journal of every account set the system database lists (read only, the server may
// run meanwhile) and writes one line per account set to `report`. False when an entry does not
// verify or a journal cannot be read.
bool verifyJournals(const database::DataFolder& folder, QString* report);

} // namespace lumo::server::app
