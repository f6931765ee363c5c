#pragma once

// A desktop session ends the program with SIGTERM (log-out, shutdown) and a
// terminal with SIGINT. The embedded database engine takes these signals for
// itself when it first attaches: its handler shuts the engine down and leaves
// the program running with its connection gone. So the program takes them
// back once it has connected: a signal ends the event loops (the main one and
// any dialog's, without questions), and the normal end of the run commits
// what the transactions hold and detaches. Edits not yet posted are dropped.
//
// The engine's handler is not chained: its shutdown would race the commit.
// Call after connecting (before that the engine would keep its own handler
// and merely add this one after it); calling again is harmless.
void QuitOnTerminationSignals();

// True once SIGTERM or SIGINT arrived after QuitOnTerminationSignals: code
// that would go on after a dialog (which the signal ended) stops instead.
bool TerminationRequested();
