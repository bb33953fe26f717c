#pragma once

#include <QString>

namespace Paths {
// The user's documents folder, or the folder named by QUORVAN_DOCUMENTS_DIR; throws AppError when there is none.
QString documentsDir();
// The folder that holds the running executable.
QString applicationDir();
} // namespace Paths
