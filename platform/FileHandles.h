#pragma once

#include <QtGlobal>

// The process's open-file limit. Every terminal's control holds a socket, and a site can
// register more terminals than a desktop session's soft limit (often 1,024) allows.
namespace fhandles {

// Raises the soft open-file limit to the hard one, or as far towards it as the system
// allows. Returns the soft limit then in force.
qint64 raiseSoftLimit();

// The soft limit in force (a very large number when there is none).
qint64 softLimit();

// Handles this process holds open now.
int openCount();

// How many more the process may open now: the soft limit less those open.
qint64 available();

} // namespace fhandles
