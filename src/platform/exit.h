// The exit-procedure chain and the end of the program. Units that must tidy
// up (close files, give the terminal back) add a procedure; the chain runs
// newest first at the normal end, at a halt on error, and when SIGHUP,
// SIGINT, SIGQUIT or SIGTERM arrives. A signal only sets a flag: the chain
// runs from the next key wait, never inside the handler.
#ifndef KORVELT_PLATFORM_EXIT_H_
#define KORVELT_PLATFORM_EXIT_H_

#include <string>
#include <string_view>

namespace korvelt::platform {

using ExitProc = void (*)();

// Adds proc to the chain; a proc already on it is not added twice.
void AddExitProc(ExitProc proc);
// Runs the chain, newest first, each procedure at most once: a procedure
// that itself ends the program does not run the ones before it again.
void RunExitProcs();
// Empties the chain without running it (test set-up).
void ClearExitProcs();

// The one way the program ends other than returning from main: runs the
// chain (the terminal is given back, every file closed), then writes report
// to standard output, flushes it and ends the process with code. A halt
// asked for while one runs (a procedure of the chain that fails and halts)
// finishes the chain and ends with the first halt's code and report.
[[noreturn]] void Halt(int code, std::string_view report = {});
// True once a halt has begun (the process is ending).
bool Halting();

// SIGHUP, SIGINT, SIGQUIT and SIGTERM set the pending flag; nothing else
// happens in the handler. (Typed Ctrl-C and Ctrl-\ are keys: the terminal
// runs raw; these come from outside, e.g. kill.)
void InstallSignalHandlers();
// 0, or the number of a signal that arrived and has not been acted on.
int PendingSignal();
// When a signal is pending: Halt(128 + signal number).
void ServicePendingSignal();
// The file descriptor that becomes readable when a signal arrives (for a
// back end that waits with poll()).
int SignalWakeFd();

// SIGWINCH (the terminal was resized) sets its own flag and wakes a key
// wait the same way. TakeResize answers whether one arrived since the last
// call, and clears the flag.
void InstallResizeHandler();
bool TakeResize();

// Job control: SIGTSTP (the shell's Ctrl-Z sent from outside, kill -TSTP)
// and SIGTTIN and SIGTTOU (the terminal used from the background) set
// their own flag and wake a key wait the same way; the terminal back end
// gives the terminal back and stops (StopProcess). TakeStop answers whether
// one arrived since the last call, and clears the flag.
void InstallStopHandler();
bool TakeStop();
// Stops the process as SIGTSTP's default action does; returns once it is
// continued (SIGCONT), with the handler in place again.
void StopProcess();

}  // namespace korvelt::platform

#endif  // KORVELT_PLATFORM_EXIT_H_
