#pragma once

#include <QStringList>

// An installed program cannot write beside itself, while users design
// report templates and produce contracts. At every start it copies into the
// user's data folder each shipped template and contract template that is
// missing there, never replacing one: templates a later version ships
// arrive, the user's own edits stay. Run from the build folder it does
// nothing. Answers the files copied (paths relative to the data folder).
QStringList CopyMissingUserFiles();
