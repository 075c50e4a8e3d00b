#pragma once
#include <QString>
#include <QStringList>

namespace tavrel::datadirs {

// Where the files shipped with the programs are. An installed program finds
// them beside itself (<prefix>/bin/../share/tavrel); a program run from the
// build tree it was built in finds them in that build tree; otherwise they
// are looked for in the XDG data folders (tavrel under $XDG_DATA_HOME and
// $XDG_DATA_DIRS). Nothing else compiled in is ever read.

// True when the running program lies inside the build tree it was built in.
bool runsFromBuildTree();

// The share/tavrel folders an installed program looks in, in order.
QStringList installedRoots();

// The first folder among "<root>/<relative>" (beside the program, then the
// XDG data folders) that holds `marker` (a file or folder name; empty: the
// folder itself). When the program runs from its build tree, `buildTreeDir`
// comes right after the folder beside the program. Empty when none is there.
QString find(const QString& relative, const QString& marker, const QString& buildTreeDir);

}  // namespace tavrel::datadirs
