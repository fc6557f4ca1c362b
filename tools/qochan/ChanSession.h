#pragma once
// qochan's conversation: the runtime's message channel (CNetMgr) on its
// network, connected to the server, driven by the commands of standard input,
// its events written to standard output. The game thread's part runs on the
// calling thread; the network thread is the runtime's.

#include "ChanOptions.h"

namespace qochan {

// Connects to options.host:options.port and serves standard input until it
// ends, "close" is given or the server closes. Answers the exit status:
// kExitOk then, kExitFailed when the connect cannot be started or fails.
int RunSession(const Options& options);

} // namespace qochan
