#pragma once
// One request through the runtime's own HTTP service, with the wire bytes,
// retries and download rules a device has.

#include "GetOptions.h"

namespace qoget {

// Sends the request, waits for it on this thread, shows a download's
// progress, reports "qoget: status S, NAME (CODE), N bytes" on standard error
// and writes the body to standard output unless it went to -o FILE. Answers
// the tool's exit status: kExitOk for ERR_SUCC with a 2xx status, or a 416
// when --resume found FILE already complete; kExitFailed otherwise. Creates
// and releases the service, so nothing else may run one.
int Fetch(const Options& options);

} // namespace qoget
