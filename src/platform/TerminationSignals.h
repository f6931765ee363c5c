#pragma once

// A desktop session ends the program with SIGTERM (log-out, shutdown) and a
// terminal with SIGINT. The embedded database engine takes these signals for
// itself when it is loaded and then leaves the program running with its
// connection gone, so the program takes them back once it has connected:
// each signal quits the event loop, and the normal end of the run closes the
// connection and commits what the transactions hold.
//
// Call after connecting; calling again is harmless.
void QuitOnTerminationSignals();
