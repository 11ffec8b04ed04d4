// Compiled into every test executable (pellix_add_test): the process ends only after the
// threads that ended just before its end (the test library's watchdog, the painting
// code's pool workers) have finished exiting, so that the leak check at its end does not
// report the thread data they free as they exit.

#include "platform/ThreadsEnd.h"

namespace {

const threadsend::WaitAtExit waitAtExit;

} // namespace
