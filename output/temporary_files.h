#pragma once

namespace kelvoran {

// The temporary output file being written, removed if SIGINT, SIGTERM or
// SIGHUP arrives; the signal is then raised again with its default action,
// so the shell sees the process killed by it. One file at a time.
void registerTemporaryFile(const char* path);
void unregisterTemporaryFile();

}  // namespace kelvoran
