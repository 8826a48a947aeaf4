#pragma once

// Ending a child process: asked to end (SIGTERM) so that it can clean up, killed
// (SIGKILL) when it has not ended within the grace, then waited for.

class QProcess;

namespace common {

enum class EndTarget {
    process,  // the child alone
    group,    // the child's process group (a child that leads a group of its own)
};

// Does nothing when `process` does not run. Blocks for at most `grace_ms` + `kill_wait_ms`.
// Returns true when the process has ended.
bool end_process(QProcess& process, int grace_ms, int kill_wait_ms,
                 EndTarget target = EndTarget::process);

}  // namespace common
