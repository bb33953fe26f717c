#pragma once

#include <QString>

namespace Paths {
// The user's documents folder, or the folder named by QUORVAN_DOCUMENTS_DIR; throws AppError when there is none.
QString documentsDir();
// The program's own folder under the documents folder ("Quorvan"): the database, backups and exports live there.
QString dataDir();
// The folder that holds the running executable.
QString applicationDir();
// Where the chosen logo and seal images are copied: "images" beside the executable, as a build tree has always
// kept them, unless that folder may not be written or belongs to an installed copy (its data folder
// "../share/quorvan" exists: /usr/bin is no place for a user's files, even for root); then "images" under
// dataDir(). Throws AppError when it needs dataDir() and there is no documents folder.
QString imagesDir();
QString imagesDirFor(const QString& appDir);
} // namespace Paths
