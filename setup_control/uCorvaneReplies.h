#pragma once

// The reply table of uCorvane: its set-up replies, heartbeats and the replies of the
// service and memory commands it carries; read by its receive path and by the tests.

#include <span>

#include "protocol/ReplyTable.h"

namespace corvane {

std::span<const replies::ReplyRow> replyTable();

} // namespace corvane
