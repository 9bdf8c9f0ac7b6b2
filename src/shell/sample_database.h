// Which sample database "Load Sample/Example Database" loads. A run writes its new table into
// the database and keeps a journal and a lock file beside it, so a sample that cannot be
// written where the program lies (an installed copy under /usr/lib) is of no use; such a
// user gets a copy of their own in their data folder, made the first time and kept after.
#pragma once
#include <QString>
#include <functional>

namespace shell {

// Whether a database at `path` can be written: the file and the folder it is in.
bool databaseWritable(const QString& path);

// The sample beside the program when it can be written there (or is not there at all);
// otherwise `userDataFolder` + "/Samples/sample.mdb", copied from it unless a copy is already
// there. When the copy cannot be made, the sample beside the program.
QString sampleDatabaseToLoad(const QString& besideProgram, const QString& userDataFolder,
                             const std::function<bool(const QString&)>& writable = databaseWritable);

}  // namespace shell
