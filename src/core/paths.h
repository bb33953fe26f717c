#pragma once

#include <QString>

namespace Paths {
// The user's documents folder, or the folder named by QUORVAN_DOCUMENTS_DIR; throws AppError when there is none.
QString documentsDir();
// The program's own folder under the documents folder ("Quorvan"): the database, backups and exports live there.
QString dataDir();
// The folder that holds the running executable.
QString applicationDir();
} // namespace Paths
