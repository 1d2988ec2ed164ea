#pragma once

// SIGTERM and SIGINT end the unattended run within seconds, even while a call
// waits for a server that went silent: the Firebird links are cut at once (the
// servers roll back their open work) and no new one is made. The client
// library chains its own handler in front of these when it loads.
void installStopSignals();
